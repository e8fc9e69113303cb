-- A shop as a real one looks after a month of trade, for the layout walks
-- (scripts/layout-window-test in the window, e2e/layout.test.ts in Chromium):
-- long shop, user, product, customer and vendor names, amounts in lakhs,
-- bills within and across state lines, valid and invalid GSTINs, and enough
-- lines that every list and report tab has rows with its widest cells.
-- An Admin, Ravi Shankar Venkataraman, signs in with the PIN 1234 (the
-- Cashier with 5678).
-- Each statement ends with a semicolon at the end of its line (the
-- Chromium walk sends them one at a time).

INSERT OR REPLACE INTO settings ([key], value) VALUES ('businessName', 'Shree Mahalaxmi Medical & General Stores'), ('phone', '98200 11111'), ('state', 'Maharashtra'), ('gstin', '27ABCDE1234F1Z0'), ('address', 'Shop No. 14, Ground Floor, Laxmi Narayan Complex, Station Road, Dombivli East, Thane 421201');

INSERT INTO users (email, name, business_name, phone, pin_hash, role, is_active, created_at)
VALUES ('', 'Ravi Shankar Venkataraman', 'Shree Mahalaxmi Medical & General Stores', '', '503bec287870ebdef506d7bf68e2893325d9b9e7ce68646742d083b05ac344b6', 'Admin', 1, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('', 'Lakshmi Narasimhan Subramanian', 'Shree Mahalaxmi Medical & General Stores', '', 'c60042f951412a8f1d103c860551b6443169e38d44677feffc153c34a5a15393', 'Cashier', 1, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));

INSERT INTO products (name, sku, barcode, hsn, category, unit, purchase_price, selling_price, mrp, stock, low_stock_alert, gst_rate, purity, item_type, is_service, created_at)
VALUES ('Amoxicillin & Potassium Clavulanate Tablets IP 625mg (10 Tabs)', 'PHARMA-AMX-625-STRIP', '8901234567890', '3004', 'Pharmacy', 'STRIP', 135, 210, 225, 40, 10, 12, 'Batch: AMX-442 • Exp: 06/27 • Rx: Schedule H1 • Salt: Amoxicillin 500mg + Potassium Clavulanate 125mg', 'pharmacy', 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Parle-G Original Glucose Biscuits Family Pack 800g', 'FMCG-PARLEG-800', '8901719101038', '1905', 'General', 'PCS', 70, 90, 100, 300, 10, 18, '', 'standard', 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Samsung Galaxy M35 5G Smartphone 8GB RAM 256GB Storage Moonlight Blue', 'ELEC-SAM-M35-8-256', '8806095467214', '8517', 'Electronics', 'PCS', 17800, 19999, 24999, 6, 2, 18, '', 'standard', 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Tata Sampann Unpolished Toor Dal (Arhar Dal) Premium Quality 5kg', 'FMCG-TATA-TOOR-5KG', '8904043901015', '0713', 'Grocery', 'PCS', 720, 845, 899, 55, 10, 0, '', 'standard', 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Fortune Sunlite Refined Sunflower Oil Jar 15 Litre', 'FMCG-FORT-SUN-15L', '8906007280012', '1512', 'Grocery', 'PCS', 1980, 2240, 2450, 18, 5, 5, '', 'standard', 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Dettol Original Germ Protection Liquid Handwash Refill Pouch 1500ml', 'FMCG-DETT-HW-1500', '8901396393102', '3401', 'Personal Care', 'PCS', 210, 249, 275, 64, 10, 18, '', 'standard', 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Himalaya Wellness Liv.52 DS Tablets Liver Care Bottle of 60', 'PHARMA-HIM-LIV52-60', '8901138511524', '3004', 'Pharmacy', 'BOTTLE', 165, 190, 210, 8, 10, 12, 'Batch: LV-2291 • Exp: 11/27', 'pharmacy', 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('22K Gold Lakshmi Coin Pendant with Antique Finish Chain Set', 'JWL-22K-LAKSHMI-SET', '2000000012458', '7113', 'Jewellery', 'PCS', 118500, 126750, 129999, 3, 1, 3, '22K (916)', 'jewelry', 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Raymond Premium Cotton Formal Shirt Slim Fit Sky Blue Size 42', 'APP-RAY-SHIRT-42-SB', '8907658123456', '6205', 'Clothing', 'PCS', 1150, 1499, 1899, 22, 5, 12, '', 'standard', 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Bajaj Majesty Dry Iron 1000 Watt with Non-Stick Coated Soleplate', 'ELEC-BAJ-IRON-1000', '8901807512347', '8516', 'Electronics', 'PCS', 640, 799, 990, 14, 3, 18, '', 'standard', 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Home Delivery & Installation Charges (Within Municipal Limits)', 'SRV-DELIVERY-INSTALL', '', '9968', 'Services', 'NOS', 0, 350, 0, 0, 0, 18, '', 'standard', 1, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Cadbury Dairy Milk Silk Roast Almond Chocolate Bar 143g', 'FMCG-CDM-SILK-143', '7622202213652', '1806', 'General', 'PCS', 160, 185, 199, 0, 10, 18, '', 'standard', 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));

INSERT INTO customers (name, phone, email, gstin, address, state, credit_limit, balance, created_at)
VALUES ('Venkatalakshmi Subramaniam Iyer Textiles & Sons', '98450 12345', 'accounts@venkatalakshmitextiles.in', '27AAPFS9876K1Z0', 'Plot 22, MIDC Industrial Area, Phase II, Dombivli East, Thane', 'Maharashtra', 500000, 123456.78, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Mohammed Abdul Rahman Siddiqui', '98670 54321', '', '', 'Flat 1203, Sai Darshan Heights, Kalyan West', 'Maharashtra', 0, 7090, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Sri Venkateshwara Hospital & Diagnostic Centre Pvt Ltd', '080 4567 8901', 'purchase@svhdc.co.in', '29AABCV5432M1ZX', 'No. 45, 2nd Cross, Jayanagar 4th Block, Bengaluru', 'Karnataka', 1000000, 245678.9, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Chettinad Kalyana Mandapam & Caterers', '044 2345 6789', '', '33AADCS1122P1ZG', 'Anna Salai, Teynampet, Chennai', 'Tamil Nadu', 0, -15250.5, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Mahesh Kumar Agarwal (Agarwal Sweets & Namkeen)', '98201 98765', '', '24AAKFM4455Q1Z1', 'Station Road, Surat', 'Gujarat', 25000, 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Priyadarshini Raghavendra Rao', '99001 22334', '', '', '', 'Maharashtra', 0, 1850, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));

INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by, created_at)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 14)
SELECT 1 + (i % 3), CASE WHEN i % 4 = 0 THEN 'PAYMENT' ELSE 'CREDIT' END, 12345.67 * (1 + i % 5),
       CASE i % 3 WHEN 0 THEN 'Wedding season bulk order, balance to follow after the festival collections' WHEN 1 THEN 'Monthly medicine supply for the hospital pharmacy counter' ELSE 'Part payment by NEFT, UTR SBIN0001234567890123' END,
       strftime('%Y-%m-%dT%H:%M:%fZ', 'now', printf('-%d hours', i)), 'Ravi Shankar Venkataraman', strftime('%Y-%m-%dT%H:%M:%fZ', 'now', printf('-%d hours', i))
FROM n;

INSERT INTO vendors (name, phone, email, gstin, state, address, balance, created_at)
VALUES ('Sri Venkateshwara Pharmaceutical Distributors Pvt Ltd', '98000 22222', 'orders@svpharmadistributors.co.in', '27AAPFS9876K1Z0', 'Maharashtra', 'Gala No. 7, Bhiwandi Logistics Park, Mumbai Nashik Highway, Bhiwandi', 842500.75, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Hindustan Consumer Goods Wholesale Trading Company', '022 2678 9012', 'billing@hcgwholesale.com', '07AACCT7788R1Z7', 'Delhi', 'Khasra No. 112, Naraina Industrial Area Phase I, New Delhi', -12500, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Zaveri Bazaar Bullion & Ornaments Manufacturers LLP', '022 2342 1100', '', '27AAPFS9876K1Z0', 'Maharashtra', '3rd Floor, Dhanji Street, Zaveri Bazaar, Mumbai', 1265000, strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Kumar Electronics', '', '', '', '', '', 0, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));

INSERT INTO purchases (purchase_number, vendor_id, vendor_invoice_no, subtotal, tax_total, discount, total, paid_amount, payment_status, notes, created_by, created_at)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9)
SELECT printf('PUR-%s-%04d', strftime('%Y', 'now', 'localtime'), i), 1 + (i % 3), printf('SVPD/INV/2026-27/%06d', 4500 + i * 37),
       112345.5 * i, 13481.46 * i, 0, 125826.96 * i, CASE (i + i / 3) % 3 WHEN 0 THEN 125826.96 * i WHEN 1 THEN 0 ELSE 50000 END,
       CASE (i + i / 3) % 3 WHEN 0 THEN 'Paid' WHEN 1 THEN 'Unpaid' ELSE 'Partial' END, 'Delivered by road transport, LR No. 4471', 'Ravi Shankar Venkataraman',
       strftime('%Y-%m-%dT%H:%M:%fZ', 'now', printf('-%d hours', i * 5))
FROM n;

INSERT INTO purchase_items (purchase_id, product_id, name, quantity, purchase_price, tax_rate, tax_amount, total, batch_no, expiry_date)
SELECT id, 1, 'Amoxicillin & Potassium Clavulanate Tablets IP 625mg (10 Tabs)', 832.2, 135, 12, 13481.46 * id, 125826.96 * id, 'AMX-442', '2027-06-30' FROM purchases;

INSERT INTO expenses (category, description, amount, payment_mode, reference, expense_date, created_at)
VALUES ('Rent', 'Shop rent for the month, paid to the landlord by cheque after the society maintenance deduction', 28350.5, 'Bank Transfer', 'CHQ 004512 / HDFC Bank Dombivli', date('now', 'localtime'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Salary', 'Salaries of counter staff, delivery boy and the pharmacist on duty for the month', 186500, 'Bank Transfer', 'NEFT batch 2291', date('now', 'localtime'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Electricity', 'MSEDCL electricity bill including the air conditioners and the medicine refrigerator', 14872.35, 'UPI', 'UPI 4122 8890 1177', date('now', 'localtime'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Tea / Snacks', 'Tea and biscuits for the staff and customers waiting for home delivery', 1240, 'Cash', '', date('now', 'localtime'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Maintenance', 'Annual maintenance of the billing computer, thermal printer and barcode scanners', 12499, 'Card', 'AMC/2026/118', date('now', 'localtime'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
       ('Transport', 'Tempo hire for bringing the Diwali stock from the Bhiwandi godown', 4850, 'Cash', '', date('now', 'localtime'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));

INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, discount, round_off, total, paid_amount, status, created_by, created_at, customer_name, customer_phone, customer_gstin, customer_state, place_of_supply, is_interstate, payment_method)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 36)
SELECT printf('INV-%s%04d', strftime('%Y%m', 'now', 'localtime'), i), CASE WHEN i % 6 = 5 THEN NULL ELSE 1 + (i % 6) END,
       CASE WHEN i % 9 = 4 THEN 'NON_GST' ELSE 'GST' END, 104567.75 + i * 1111, 18822.2 + i * 200, CASE WHEN i % 4 = 0 THEN 2345.5 ELSE 0 END, 0,
       121044.45 + i * 1311 - CASE WHEN i % 4 = 0 THEN 2345.5 ELSE 0 END, CASE WHEN i % 3 = 0 THEN 0 ELSE 121044.45 + i * 1311 - CASE WHEN i % 4 = 0 THEN 2345.5 ELSE 0 END END,
       CASE WHEN i % 3 = 0 THEN 'Unpaid' ELSE 'Paid' END, CASE WHEN i % 2 = 0 THEN 'Lakshmi Narasimhan Subramanian' ELSE 'Ravi Shankar Venkataraman' END,
       strftime('%Y-%m-%dT%H:%M:%fZ', 'now', printf('-%d minutes', i * 17)),
       CASE i % 6 WHEN 1 THEN 'Mohammed Abdul Rahman Siddiqui' WHEN 2 THEN 'Sri Venkateshwara Hospital & Diagnostic Centre Pvt Ltd' WHEN 3 THEN 'Chettinad Kalyana Mandapam & Caterers'
                  WHEN 4 THEN 'Mahesh Kumar Agarwal (Agarwal Sweets & Namkeen)' WHEN 5 THEN '' ELSE 'Venkatalakshmi Subramaniam Iyer Textiles & Sons' END,
       CASE WHEN i % 6 = 5 THEN '' ELSE '98450 12345' END,
       CASE i % 6 WHEN 0 THEN '27AAPFS9876K1Z0' WHEN 2 THEN '29AABCV5432M1ZX' WHEN 3 THEN '33AADCS1122P1ZG' WHEN 4 THEN '24AAKFM4455Q1Z1' ELSE '' END,
       CASE i % 6 WHEN 2 THEN 'Karnataka' WHEN 3 THEN 'Tamil Nadu' WHEN 4 THEN 'Gujarat' ELSE 'Maharashtra' END,
       CASE i % 6 WHEN 2 THEN '29' WHEN 3 THEN '33' WHEN 4 THEN '24' ELSE '27' END, CASE WHEN i % 6 IN (2, 3, 4) THEN 1 ELSE 0 END,
       CASE i % 4 WHEN 0 THEN 'Credit' WHEN 1 THEN 'Cash' WHEN 2 THEN 'UPI' ELSE 'Card' END
FROM n;

INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, cost_price, mrp, hsn, discount, unit, tax_rate, tax_amount, total)
SELECT id, 8, '22K Gold Lakshmi Coin Pendant with Antique Finish Chain Set', 1, subtotal - 9999, 118500, 129999, '7113', 0, 'PCS', 3, (subtotal - 9999) * 0.03, (subtotal - 9999) * 1.03 FROM invoices;

INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, cost_price, mrp, hsn, discount, unit, tax_rate, tax_amount, total)
SELECT id, 3, 'Samsung Galaxy M35 5G Smartphone 8GB RAM 256GB Storage Moonlight Blue', 1, 9999, 8900, 24999, '8517', 0, 'PCS', 18, 1799.82, 11798.82 FROM invoices;
