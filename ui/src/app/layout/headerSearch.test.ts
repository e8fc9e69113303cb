import { describe, expect, it, vi } from 'vitest';
import type { Row } from '../../shell/dbService';
import { searchEverything } from './headerSearch';

function reader(tables: Record<string, Row[]>, failing?: string) {
  return {
    select: vi.fn(async (query: string, _values?: unknown[]): Promise<Row[]> => {
      const table = /FROM (\w+)/.exec(query)![1];
      if (table === failing) throw 'no such table: ' + table;
      return tables[table] ?? [];
    }),
  };
}

const customers = [
  { id: 2, name: 'Shah Traders', phone: '', email: 'shah@traders.in' },
  { id: 1, name: 'Shanti Devi', phone: '98200 11111', email: '' },
];
const products = Array.from({ length: 15 }, (_, i) => ({ id: 40 - i, name: `Shampoo ${40 - i}`, selling_price: 12.5, sku: i === 0 ? 'SH-40' : null }));
const invoices = [{ id: 9, invoice_number: 'INV-202604-0009', total: null, status: null }];

describe('searchEverything', () => {
  it.each(['', 'S', '  S  '])('does not search for %j', async (text) => {
    const db = reader({});
    expect(await searchEverything(db, text)).toEqual([]);
    expect(db.select).not.toHaveBeenCalled();
  });

  it('binds the trimmed pattern to every placeholder of the three queries', async () => {
    const db = reader({});
    await searchEverything(db, '  Sh ');
    expect(db.select.mock.calls.map(([, values]) => values)).toEqual([['%Sh%', '%Sh%', '%Sh%'], Array(4).fill('%Sh%'), Array(3).fill('%Sh%')]);
  });

  it('lists customers first and stops at twelve results', async () => {
    const results = await searchEverything(reader({ customers, products, invoices }), 'Sh');
    expect(results).toHaveLength(12);
    expect(results.slice(0, 3)).toEqual([
      { type: 'customer', id: 2, title: 'Shah Traders', subtitle: 'shah@traders.in', path: '/customers' },
      { type: 'customer', id: 1, title: 'Shanti Devi', subtitle: '98200 11111', path: '/customers' },
      { type: 'product', id: 40, title: 'Shampoo 40', subtitle: '₹12.50 • SH-40', path: '/products' },
    ]);
    expect(results[3].subtitle).toBe('₹12.50 • No SKU');
  });

  it('describes an invoice by number, total and status, and opens it in the register', async () => {
    expect(await searchEverything(reader({ invoices }), 'INV')).toEqual([
      { type: 'invoice', id: 9, title: 'INV-202604-0009', subtitle: '₹0.00 • Unknown', path: '/invoices', state: { openInvoice: 'INV-202604-0009' } },
    ]);
  });

  it('keeps what was found before a failing query and runs no further query', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const db = reader({ customers, invoices }, 'products');
    const results = await searchEverything(db, 'Sh');
    expect(results.map((r) => r.type)).toEqual(['customer', 'customer']);
    expect(db.select).toHaveBeenCalledTimes(2);
  });
});
