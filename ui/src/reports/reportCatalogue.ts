// The eight reports in tab order with their guide strips, the search box's
// hint, and each report's filter group.

export interface ReportInfo {
  code: string;
  tab: string;
  guideTitle: string;
  guide: string;
  tip: string;
  placeholder: string;
}

export const REPORTS: readonly ReportInfo[] = [
  {
    code: 'SALES',
    tab: 'Sales Report',
    guideTitle: 'Sales & Revenue Register',
    guide: 'Tracks every bill created, cash collected, discounts granted, and pending payments from customers.',
    tip: 'Useful for daily counter reconciliation and revenue tracking.',
    placeholder: 'Search invoice #, customer, billed by...',
  },
  {
    code: 'GST',
    tab: 'GST Collection',
    guideTitle: 'GST Tax Collection Report (GSTR-1 & 3B)',
    guide: 'Official summary for submitting GSTR-1 and GSTR-3B filings. Breaks down taxable turnover, CGST, SGST, and total GST tax collected.',
    tip: 'Share this report with your CA or accountant at month-end.',
    placeholder: 'Search invoice #, customer name, GSTIN...',
  },
  {
    code: 'P&L',
    tab: 'Profit & Loss',
    guideTitle: 'Profit & Loss Statement',
    guide: 'Calculates real earnings: Net Sales minus Cost of Goods Sold minus Shop Running Expenses = Real Take-Home Profit.',
    tip: 'If purchase prices are entered for products, COGS shows your actual margins.',
    placeholder: 'Search in table records...',
  },
  {
    code: 'EXPENSES',
    tab: 'Expenses',
    guideTitle: 'Operating Expense Tracker',
    guide: 'Records all operational payments like store rent, electricity bills, staff salary, tea, and maintenance.',
    tip: 'Categorizing expenses helps identify where store overheads can be cut.',
    placeholder: 'Search category, description, mode...',
  },
  {
    code: 'CUSTOMERS',
    tab: 'Customer Balances',
    guideTitle: 'Customer Ledger & Due Balances',
    guide: 'Lists parties who owe money to your store (Debit) as well as customer advance prepayments (Credit).',
    tip: 'Review customer balances to issue timely payment reminders.',
    placeholder: 'Search customer name, phone, GSTIN...',
  },
  {
    code: 'STOCK',
    tab: 'Stock / Inventory',
    guideTitle: 'Inventory & Stock Valuation',
    guide: 'Monitors current on-hand quantities, total wholesale purchase cost, and highlights items that need restocking.',
    tip: 'Keep stock thresholds updated to prevent running out of fast-moving items.',
    placeholder: 'Search product name, SKU, category...',
  },
  {
    code: 'DAYBOOK',
    tab: 'Day Book',
    guideTitle: 'Daily Cash / Bank Day Book',
    guide: 'Chronological ledger of all daily cash/bank inflows (Receipts) and outflows (Payments).',
    tip: 'Matches your cash drawer and daily counter tally.',
    placeholder: 'Search reference, party, type...',
  },
  {
    code: 'CASHFLOW',
    tab: 'Cash Flow',
    guideTitle: 'Cash Flow Analysis',
    guide: 'Actual liquidity movement: real cash received into your business versus actual cash disbursed out.',
    tip: 'Ensures your business always maintains sufficient working capital.',
    placeholder: 'Search in table records...',
  },
];

export const reportInfo = (code: string): ReportInfo | undefined => REPORTS.find((r) => r.code === code);

/** Reports that show every record whatever the period: only "All Time" stays enabled. */
export const PERIODLESS_REPORTS: ReadonlySet<string> = new Set(['CUSTOMERS', 'STOCK']);

export type FilterKey = 'statusFilter' | 'taxTypeFilter' | 'stockFilter' | 'balanceFilter';

export interface FilterGroup {
  key: FilterKey;
  title: string;
  options: readonly { value: string; label: string }[];
}

export const FILTER_GROUPS: Readonly<Record<string, FilterGroup>> = {
  SALES: {
    key: 'statusFilter',
    title: 'Status:',
    options: [
      { value: 'ALL', label: 'All' },
      { value: 'Paid', label: 'Paid' },
      { value: 'Unpaid', label: 'Unpaid' },
    ],
  },
  GST: {
    key: 'taxTypeFilter',
    title: 'Tax Type:',
    options: [
      { value: 'ALL', label: 'All' },
      { value: 'B2B', label: 'B2B Registered' },
      { value: 'B2C', label: 'B2C Retail' },
    ],
  },
  STOCK: {
    key: 'stockFilter',
    title: 'Stock:',
    options: [
      { value: 'ALL', label: 'All' },
      { value: 'LOW', label: 'Low Stock' },
      { value: 'OUT', label: 'Out of Stock' },
      { value: 'IN_STOCK', label: 'In Stock' },
    ],
  },
  CUSTOMERS: {
    key: 'balanceFilter',
    title: 'Balances:',
    options: [
      { value: 'ALL', label: 'All' },
      { value: 'DEBTORS', label: 'Receivables (Dr)' },
      { value: 'CREDITORS', label: 'Advance (Cr)' },
    ],
  },
};
