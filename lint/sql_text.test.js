// The SQL-text rule on statements as the page writes them, in any case and
// split across "+", and on the screens' own English, which must pass.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { RuleTester } from 'eslint';
import tseslint from 'typescript-eslint';
import { isSqlText, sqlTextRule } from './sql_text.js';

RuleTester.describe = describe;
RuleTester.it = it;

describe('isSqlText', () => {
  const sql = [
    'SELECT id FROM products',
    'select id, name from products where id = ?',
    'select * from invoices',
    'select count(*) as n from invoices i where i.status = ?',
    "select coalesce(sum(total - coalesce(paid_amount, 0)), 0) from invoices where status != 'Paid'",
    'select value from settings where [key] = ?',
    'Select Name From Products Order By name',
    'select i.id from invoices i join customers c on c.id = i.customer_id',
    'insert into customers (name) values (?)',
    'insert or ignore into settings ([key], value) values (?, ?)',
    'replace into settings values (?, ?)',
    'update products set stock = ? where id = ?',
    'Update Invoices Set status = ?',
    'delete from products where id = ?',
    'delete from stock_movements;',
    'CREATE INDEX idx_invoices_status ON invoices(status)',
    'create unique index if not exists idx_users_name on users (name)',
    'create table if not exists notes (id integer primary key)',
    'drop index idx_invoices_status',
    'alter table products add column mrp real',
    'pragma table_info(products)',
  ];
  const english = [
    'Select a customer from the list',
    'Select products from the catalogue to print their labels',
    'Select size',
    'Select format for items or shelf edges',
    'Please select the existing customer or enter a unique mobile number.',
    'Update available',
    'Update Qty',
    'Update the stock from the counted quantity, then save.',
    'Step 3 of 3: Installing Update & Restarting...',
    'Delete Product (Owner/Admin Only)',
    'Delete this entry? It cannot be undone.',
    'Delete from the register only bills you made by mistake.',
    'Insert the roll into the printer',
    'Create Invoice',
    'Create an index of your HSN codes',
    'Drop the file here to restore',
    'Created, updated and deleted rows',
  ];
  for (const text of sql) it(`reads ${JSON.stringify(text)} as SQL`, () => assert.equal(isSqlText(text), true));
  for (const text of english) it(`reads ${JSON.stringify(text)} as English`, () => assert.equal(isSqlText(text), false));
});

describe('sql-text rule', () => {
  const tester = new RuleTester({ languageOptions: { parser: tseslint.parser, ecmaVersion: 'latest', sourceType: 'module' } });
  const refused = [{ messageId: 'sql' }];
  tester.run('sql-text', sqlTextRule, {
    valid: [
      "const title = 'Select a customer from the list';",
      'const note = `Update ${count} bills`;',
      "const label = 'Delete ' + name + ' from the cart?';",
      'const n = 1 + 2;',
    ],
    invalid: [
      { code: "const q = 'select id from products where id = ?';", errors: refused },
      { code: "const q = 'select id, name ' + 'from products where id = ?';", errors: refused },
      { code: "const q = 'update products ' + 'set stock = ' + next + ' where id = ?';", errors: refused },
      { code: 'const q = `select ${columns} from ${table} where id = ?`;', errors: refused },
      { code: "const q = 'CREATE INDEX IF NOT EXISTS idx_a ' + 'ON invoices(created_at)';", errors: refused },
      { code: 'db.select(`SELECT id FROM products`);', errors: refused },
    ],
  });
});
