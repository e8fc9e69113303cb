// The business database's tables as a new file gets them. The text is run
// statement by statement after splitting at ";", so it holds no ";" other
// than the one after each statement, comments included. Columns added since
// the first release are also in the migration list (migrations.ts), which
// brings older files to the same set of columns.

export const SCHEMA_TABLES = [
  'users',
  'settings',
  'customers',
  'vendors',
  'products',
  'invoices',
  'invoice_items',
  'expenses',
  'activity_logs',
  'udhar_ledger',
  'stock_movements',
  'stock_adjustments',
  'purchases',
  'purchase_items',
] as const;

export const SCHEMA_SQL = `
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  email TEXT,
  name TEXT NOT NULL,
  business_name TEXT,
  phone TEXT,
  pin_hash TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT 'Owner', -- Owner, Admin, Staff, Accountant or Cashier
  profile_pic TEXT,
  is_active INTEGER DEFAULT 1,
  created_at TEXT
);

CREATE TABLE IF NOT EXISTS settings (
  [key] TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS customers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  email TEXT,
  phone TEXT,
  gstin TEXT,
  pan TEXT,
  address TEXT,
  shipping_address TEXT,
  state TEXT,
  credit_limit REAL DEFAULT 0.0,
  balance REAL DEFAULT 0.0, -- outstanding credit
  notes TEXT,
  created_at TEXT
);

CREATE TABLE IF NOT EXISTS vendors (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  email TEXT,
  phone TEXT,
  gstin TEXT,
  state TEXT,
  address TEXT,
  balance REAL DEFAULT 0.0,
  created_at TEXT
);

CREATE TABLE IF NOT EXISTS products (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  sku TEXT,
  barcode TEXT,
  hsn TEXT,
  category TEXT,
  brand TEXT,
  unit TEXT DEFAULT 'PCS',
  purchase_price REAL NOT NULL,
  selling_price REAL NOT NULL,
  mrp REAL,
  stock INTEGER DEFAULT 0,
  low_stock_alert INTEGER DEFAULT 10,
  gst_rate REAL DEFAULT 0.0, -- percent
  gross_weight REAL DEFAULT 0.0,
  net_weight REAL DEFAULT 0.0,
  stone_weight REAL DEFAULT 0.0,
  purity TEXT,
  huid TEXT,
  making_charge REAL DEFAULT 0.0,
  item_type TEXT DEFAULT 'standard',
  is_service INTEGER DEFAULT 0,
  reorder_level REAL DEFAULT 10,
  default_vendor_id INTEGER,
  created_at TEXT
);

CREATE TABLE IF NOT EXISTS invoices (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  invoice_number TEXT NOT NULL, -- unique through idx_invoice_number
  customer_id INTEGER, -- 0 for a walk-in sale
  type TEXT NOT NULL, -- GST, NON_GST, ESTIMATE or QUOTATION
  subtotal REAL NOT NULL,
  tax_total REAL NOT NULL,
  discount REAL DEFAULT 0.0,
  round_off REAL DEFAULT 0.0,
  total REAL NOT NULL,
  paid_amount REAL DEFAULT 0.0,
  status TEXT DEFAULT 'Unpaid', -- Unpaid, Paid or Cancelled
  notes TEXT,
  created_by TEXT,
  created_at TEXT,
  customer_name TEXT, -- the customer as billed
  customer_phone TEXT,
  customer_gstin TEXT,
  customer_state TEXT,
  customer_address TEXT,
  place_of_supply TEXT, -- two-digit state code
  is_interstate INTEGER DEFAULT 0,
  payment_method TEXT
);

CREATE TABLE IF NOT EXISTS invoice_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  invoice_id INTEGER NOT NULL,
  product_id INTEGER,
  name TEXT NOT NULL,
  quantity INTEGER NOT NULL,
  price REAL NOT NULL,
  cost_price REAL DEFAULT 0.0,
  mrp REAL DEFAULT 0.0,
  hsn TEXT,
  discount REAL DEFAULT 0.0,
  discount_type TEXT DEFAULT '₹', -- a rupee amount, or '%'
  unit TEXT DEFAULT 'PCS',
  tax_rate REAL DEFAULT 0.0,
  tax_amount REAL DEFAULT 0.0,
  total REAL NOT NULL
);

CREATE TABLE IF NOT EXISTS expenses (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  category TEXT NOT NULL,
  description TEXT,
  amount REAL NOT NULL,
  payment_mode TEXT DEFAULT 'Cash',
  reference TEXT,
  expense_date TEXT,
  created_at TEXT
);

CREATE TABLE IF NOT EXISTS activity_logs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  action TEXT NOT NULL,
  details TEXT,
  created_at TEXT
);

CREATE TABLE IF NOT EXISTS udhar_ledger (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  customer_id INTEGER NOT NULL,
  type TEXT NOT NULL, -- 'CREDIT' credit given, 'PAYMENT' payment received
  amount REAL NOT NULL,
  notes TEXT,
  date TEXT NOT NULL,
  created_by TEXT,
  created_at TEXT,
  settled_bills TEXT -- for a payment, JSON [{invoice_id, amount}] of what it settled on each bill
);

CREATE TABLE IF NOT EXISTS stock_movements (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  product_id INTEGER NOT NULL,
  movement_type TEXT NOT NULL, -- 'OPENING', 'PURCHASE', 'SALE', 'SALE_CANCEL', 'RETURN', 'ADJUSTMENT_IN', 'ADJUSTMENT_OUT', 'DAMAGE', 'EXPIRY'
  quantity REAL NOT NULL,
  previous_stock REAL NOT NULL,
  new_stock REAL NOT NULL,
  unit_cost REAL DEFAULT 0.0,
  reference_type TEXT, -- 'INVOICE', 'PURCHASE', 'PHYSICAL_AUDIT', 'MANUAL'
  reference_id TEXT,
  batch_no TEXT,
  expiry_date TEXT,
  reason TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS stock_adjustments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  product_id INTEGER NOT NULL,
  adjusted_quantity REAL NOT NULL,
  adjustment_type TEXT NOT NULL, -- 'ADD', 'SUBTRACT', 'RECONCILE'
  reason TEXT NOT NULL, -- 'Physical Count Discrepancy', 'Damaged Goods', 'Expired Stock', 'Theft/Loss', 'Internal Use', 'Correction'
  notes TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS purchases (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  purchase_number TEXT NOT NULL,
  vendor_id INTEGER,
  vendor_invoice_no TEXT,
  subtotal REAL NOT NULL,
  tax_total REAL NOT NULL,
  discount REAL DEFAULT 0.0,
  total REAL NOT NULL,
  paid_amount REAL DEFAULT 0.0,
  payment_status TEXT DEFAULT 'Unpaid',
  notes TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS purchase_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  purchase_id INTEGER NOT NULL,
  product_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  quantity REAL NOT NULL,
  purchase_price REAL NOT NULL,
  tax_rate REAL DEFAULT 0.0,
  tax_amount REAL DEFAULT 0.0,
  total REAL NOT NULL,
  batch_no TEXT,
  expiry_date TEXT
);
`;
