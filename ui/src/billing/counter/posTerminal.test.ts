import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { TransactionStep } from '../../shell/dbService';
import { compactRows, type RowCursor } from '../../shell/rowCursor';
import { compactTextOf } from '../../shell/testing/compactText';
import type { SessionUser } from '../../shell/store';
import { PRINT_UNREPORTED_TEXT } from '../../shell/thermalPrint';
import type { CustomerRow } from './customerPicker';
import { createPosTerminal, type PosTerminal, type TerminalDeps } from './posTerminal';
import { SELECT_PRODUCTS } from './terminalData';

const PRODUCTS = [
  { id: 1, name: 'Parle-G Biscuit', barcode: '12345', sku: 'PG-100', selling_price: 50, mrp: 60, gst_rate: 18, stock: 3, unit: 'PCS', is_service: 0 },
  { id: 2, name: 'Gift Wrapping', barcode: '', sku: 'SRV-WRAP', selling_price: 20, gst_rate: 0, stock: 0, unit: 'JOB', is_service: 1 },
];
const CUSTOMER: CustomerRow = { id: 7, name: 'Meera Joshi', phone: '9822012345', state: 'Karnataka', balance: 0 };

let terminal: PosTerminal;
let deps: TerminalDeps & { notices: string[]; tones: string[]; transactions: TransactionStep[][]; dialogs: string[] };
let role = 'Cashier';

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2026-09-05T10:00:00+05:30') });
  role = 'Cashier';
  const notices: string[] = [];
  const tones: string[] = [];
  const transactions: TransactionStep[][] = [];
  const dialogs: string[] = [];
  deps = {
    notices,
    tones,
    transactions,
    dialogs,
    db: {
      async selectRows(query: string) {
        return compactRows(compactTextOf(query === SELECT_PRODUCTS ? PRODUCTS : []));
      },
      async select<T>(query: string): Promise<T[]> {
        if (query === 'SELECT * FROM settings') return [{ key: 'state', value: 'Maharashtra' }] as T[];
        if (query.startsWith('SELECT stock')) return [{ stock: 3, name: 'Parle-G Biscuit' }] as T[];
        return [];
      },
      async execute() {
        return { rowsAffected: 0, lastInsertId: 0 };
      },
      async executeTransaction(steps) {
        transactions.push([...steps]);
        return { results: [], savedIds: { invoiceId: 1 } };
      },
    },
    notify: (type, message) => notices.push(`${type}: ${message}`),
    tone: (tone) => tones.push(tone),
    confirm: async (message) => (dialogs.push(message), true),
    alert: async (message, title) => void dialogs.push(`${title}: ${message}`),
    error: async (message, title) => void dialogs.push(`${title}: ${message}`),
    user: () => ({ id: 1, name: 'Asha Mehta', role }) as SessionUser,
    printReceipt: vi.fn(async () => ({ ok: true })),
  };
  terminal = createPosTerminal(deps, { focusSearch() {}, focusDiscount() {}, focusCustomer() {}, back: vi.fn() });
});

afterEach(() => {
  terminal.dispose();
  vi.useRealTimers();
});

const state = () => terminal.store.getState();
const lines = () => state().cart.map((l) => [l.product.name, l.quantity]);

async function opened() {
  terminal.start();
  await vi.runOnlyPendingTimersAsync();
}

describe('the terminal', () => {
  it('opens with the catalogue, the shop and the coming number', async () => {
    await opened();
    expect(state()).toMatchObject({ number: 'INV-2026090001', shop: { state: 'Maharashtra' } });
    expect(state().products.map((p) => p.name)).toEqual(['Parle-G Biscuit', 'Gift Wrapping']);
  });

  it('adds a scan with the chime, warns of an unknown code with the buzz', async () => {
    await opened();
    // Whether the scan was taken: one not taken goes back into the field it was typed into.
    expect(terminal.scan('00012345', 'usb')).toBe(true);
    expect(terminal.scan('Item: Nothing\nTag: none', 'companion')).toBe(false);
    expect(lines()).toEqual([['Parle-G Biscuit', 1]]);
    expect(deps.tones).toEqual(['scan', 'error']);
    expect(deps.notices).toEqual(['warning: Product "Item: Nothing\nTag: none" not found in catalog.']);
    expect(state().scanner).toBe('companion');
    await vi.advanceTimersByTimeAsync(3000);
    expect(state().scanner).toBe('idle');
  });

  it('looks up scans made before the catalogue is read once it is, in their order', async () => {
    let answer: (rows: RowCursor) => void = () => {};
    deps.db.selectRows = () => new Promise<RowCursor>((resolve) => (answer = resolve));
    terminal.start();
    const taken = [terminal.scan('SRV-WRAP', 'usb'), terminal.scan('12345', 'usb'), terminal.scan('NONE-1', 'usb')];
    await vi.advanceTimersByTimeAsync(0);
    expect(lines()).toEqual([]);
    expect(deps.notices).toEqual([]);
    answer(compactRows(compactTextOf(PRODUCTS)));
    await vi.runOnlyPendingTimersAsync();
    expect(lines()).toEqual([
      ['Gift Wrapping', 1],
      ['Parle-G Biscuit', 1],
    ]);
    expect(deps.tones).toEqual(['scan', 'scan', 'error']);
    await expect(Promise.all(taken)).resolves.toEqual([true, true, false]);
  });

  it('parks, refuses a recall onto a filled cart, and recalls', async () => {
    await opened();
    terminal.hold();
    terminal.scan('12345', 'usb');
    terminal.pickCustomer(CUSTOMER);
    terminal.setManualPos('29');
    terminal.setPaymentMode('UPI');
    terminal.hold();
    expect(state()).toMatchObject({ cart: [], customer: null, manualPos: '', paymentMode: 'UPI' });
    terminal.scan('SRV-WRAP', 'usb');
    terminal.recall();
    terminal.removeLine(2);
    terminal.recall();
    terminal.recall();
    expect(deps.notices.filter((n) => !n.startsWith('info: Selected'))).toEqual([
      'warning: Nothing to hold: cart is empty.',
      'info: Bill parked (#1). Serve next customer!',
      'warning: Clear current bill first (F2) before recalling a held bill.',
      'success: Bill #1 recalled!',
      'warning: No held bills to recall.',
    ]);
    expect(lines()).toEqual([['Parle-G Biscuit', 1]]);
    expect(state()).toMatchObject({ customer: CUSTOMER, manualPos: '29', held: [] });
  });

  it('refuses a credit sale without a customer with the notice and the dialog, and writes nothing', async () => {
    await opened();
    terminal.scan('12345', 'usb');
    terminal.runKey({ kind: 'payment', mode: 'Credit' });
    await expect(terminal.save()).resolves.toBe(false);
    expect(deps.notices.at(-1)).toBe('warning: Please select or add a customer to issue a Credit (Udhar) bill.');
    expect(deps.dialogs).toEqual([
      'Customer Required for Credit Billing: Credit bills (Udhar) require a customer to track ledger balance. Please select or quick-add a customer before saving.',
    ]);
    expect(deps.transactions).toEqual([]);
  });

  it('saves once, then holds the bill as stored: no edits, no second save, print asks first', async () => {
    await opened();
    terminal.scan('12345', 'usb');
    const saving = terminal.save();
    await expect(terminal.save()).resolves.toBe(false); // a second save while the first runs
    await expect(saving).resolves.toBe(true);
    expect(deps.transactions).toHaveLength(1);
    expect(deps.notices.at(-1)).toBe('success: TAX INVOICE INV-2026090001 saved successfully!');

    terminal.stepLine(1, 1);
    terminal.setPaymentMode('Card');
    terminal.scan('12345', 'usb');
    expect(lines()).toEqual([['Parle-G Biscuit', 1]]);
    expect(state().paymentMode).toBe('Cash');
    await expect(terminal.save()).resolves.toBe(false);

    terminal.runKey({ kind: 'shortcut', action: 'saveAndPrint' });
    expect(state().printConfirm).toBe(true);
    await terminal.confirmPrint();
    expect(deps.printReceipt).toHaveBeenCalledWith(expect.objectContaining({ invoiceNumber: 'INV-2026090001', grandTotal: 59, isWalkIn: true }));
    expect(deps.notices.at(-1)).toBe('success: Receipt sent to printer!');
  });

  it('refuses an Accountant before reading anything', async () => {
    await opened();
    role = 'Accountant';
    terminal.scan('12345', 'usb');
    await expect(terminal.save()).resolves.toBe(false);
    expect(deps.notices.at(-1)).toBe('error: Accountants cannot generate invoices.');
    expect(deps.dialogs).toEqual(['Access Restricted: Your account has accountant permissions (read-only audit & reports). Invoice creation is disabled.']);
  });

  it('asks before ending or leaving an unsaved bill, and keeps the kind and payment mode on a new bill', async () => {
    await opened();
    terminal.setKind('NON_GST');
    terminal.setPaymentMode('Card');
    terminal.scan('12345', 'usb');
    deps.confirm = async (message) => (deps.dialogs.push(message), false);
    await terminal.requestLeave();
    await terminal.newBill();
    expect(lines()).toHaveLength(1);
    deps.confirm = async (message) => (deps.dialogs.push(message), true);
    await terminal.newBill();
    expect(deps.dialogs).toEqual([
      'You have unsaved items in the current bill. Leave POS without saving?',
      'End this invoice and clear all cart items?',
      'End this invoice and clear all cart items?',
    ]);
    expect(state()).toMatchObject({ cart: [], kind: 'NON_GST', paymentMode: 'Card' });
    expect(deps.notices.at(-1)).toBe('info: Invoice cleared. Ready for new bill.');
  });

  // Each action that reads the bill takes the text still in a line's field first, by the rule of leaving it.
  it.each([
    ['saving', () => terminal.save(), () => deps.transactions[0].find((st) => st.query.startsWith('INSERT INTO invoice_items'))?.values?.[3]],
    ['parking', () => terminal.hold(), () => state().held[0].items[0].quantity],
    ['picking the customer', () => terminal.pickCustomer(CUSTOMER), () => state().cart[0].quantity],
    ['a scan of another product', () => terminal.scan('SRV-WRAP', 'usb'), () => state().cart[0].quantity],
    ['leaving the field', () => terminal.commitEdits(), () => state().cart[0].quantity],
  ])('%s takes a typed quantity', async (_, act, quantity) => {
    await opened();
    terminal.scan('12345', 'usb');
    terminal.editLine(1, 'quantity', '2');
    expect(lines()).toEqual([['Parle-G Biscuit', 1]]);
    await act();
    expect(quantity()).toBe(2);
    expect(state().lineEdit).toBeNull();
  });

  it.each([
    ['above the stock: cut to it with the notice', '7', 3, 'warning: Only 3 PCS available in inventory for "Parle-G Biscuit".'],
    ['empty: 1', '', 1, undefined],
    ['0: 1, the line stays', '0', 1, undefined],
  ])('a typed quantity %s', async (_, typed, quantity, notice) => {
    await opened();
    terminal.scan('12345', 'usb');
    terminal.editLine(1, 'quantity', '2');
    terminal.editLine(1, 'quantity', typed);
    await terminal.save();
    expect(lines()).toEqual([['Parle-G Biscuit', quantity]]);
    if (notice) expect(deps.notices).toContain(notice);
  });

  it('counts a line discount as it is typed', async () => {
    await opened();
    terminal.scan('12345', 'usb');
    terminal.editLine(1, 'discount', '10');
    expect(state().cart[0].discount).toBe(10);
    expect(state().lineEdit).toEqual({ productId: 1, field: 'discount', text: '10' });
  });

  it('lets the quantity keys act on the last line', async () => {
    await opened();
    terminal.scan('12345', 'usb');
    terminal.scan('SRV-WRAP', 'usb');
    terminal.runKey({ kind: 'quantity', change: 'raise' });
    terminal.runKey({ kind: 'quantity', change: 'lower' });
    terminal.runKey({ kind: 'quantity', change: 'lower' });
    expect(lines()).toEqual([['Parle-G Biscuit', 1], ['Gift Wrapping', 0.01]]);
    terminal.runKey({ kind: 'quantity', change: 'remove' });
    expect(lines()).toEqual([['Parle-G Biscuit', 1]]);
  });

  it('refuses a scan behind any dialog or panel but the quantity prompt, with the buzz and a notice', async () => {
    await opened();
    terminal.scan('SRV-WRAP', 'usb');
    let answer: (yes: boolean) => void = () => undefined;
    deps.confirm = () => new Promise((resolve) => (answer = resolve));
    let shellDialog = false;
    deps.dialogOpen = () => shellDialog;
    const ending = terminal.newBill();
    const opens: [string, () => void, () => void][] = [
      ['the terminal\'s own confirmation', () => undefined, () => answer(false)],
      ['a shell dialog', () => (shellDialog = true), () => (shellDialog = false)],
      ['the parked bills', terminal.toggleParked, terminal.toggleParked],
      ['quick add', () => terminal.openQuickAdd('98220'), terminal.closeQuickAdd],
    ];
    for (const [, open, close] of opens) {
      open();
      deps.tones.length = 0;
      expect(terminal.scan('12345', 'usb')).toBe(false);
      expect(deps.tones).toEqual(['error']);
      expect(deps.notices.at(-1)).toBe('warning: Scan not added: close the open dialog first.');
      close();
    }
    await ending;
    expect(lines()).toEqual([['Gift Wrapping', 1]]);

    terminal.scan('12345', 'usb');
    await terminal.save();
    terminal.requestPrint();
    terminal.scan('SRV-WRAP', 'usb');
    expect(deps.notices.at(-1)).toBe('warning: Scan not added: close the open dialog first.');

    // The quantity prompt keeps its rule: a scan of its product adds one there.
    await terminal.newBill();
    await terminal.reloadProducts(); // the catalogue as the new bill reads it
    terminal.scan('12345', 'usb');
    terminal.scan('12345', 'usb');
    terminal.scan('12345', 'usb');
    expect(state().prompt?.newQtyStr).toBe('3');
  });

  it('freezes the bill while it is being saved and prints the stored bill', async () => {
    await opened();
    terminal.scan('12345', 'usb');
    let finish: () => void = () => undefined;
    const { executeTransaction } = deps.db;
    deps.db.executeTransaction = async (steps) => {
      await new Promise<void>((resolve) => (finish = resolve));
      return executeTransaction(steps);
    };
    const saving = terminal.save();
    await vi.advanceTimersByTimeAsync(0);
    terminal.scan('12345', 'usb');
    terminal.scan('SRV-WRAP', 'usb');
    terminal.stepLine(1, 1);
    terminal.pickCustomer(CUSTOMER);
    expect(deps.notices.at(-2)).toBe('warning: The bill is being saved. Scan the next item once it is saved.');
    expect(state()).toMatchObject({ prompt: null, customer: null });
    expect(lines()).toEqual([['Parle-G Biscuit', 1]]);
    finish();
    await expect(saving).resolves.toBe(true);

    // Whatever the cart shows afterwards, the receipt is the stored bill.
    terminal.store.setState({ cart: [] });
    terminal.requestPrint();
    await terminal.confirmPrint();
    expect(deps.printReceipt).toHaveBeenCalledWith(expect.objectContaining({ invoiceNumber: 'INV-2026090001', grandTotal: 59, items: [expect.objectContaining({ quantity: 1 })] }));
  });

  it('shows a failed print with the printer\'s text instead of the success notice', async () => {
    await opened();
    deps.printReceipt = vi.fn(async () => ({ ok: false, error: 'Printer not found' }));
    terminal.scan('12345', 'usb');
    await terminal.save();
    terminal.requestPrint();
    await terminal.confirmPrint();
    expect(deps.notices.at(-1)).toBe('error: Not printed: Printer not found');
    expect(deps.notices).not.toContain('success: Receipt sent to printer!');
    expect(deps.tones.at(-1)).toBe('error');

    deps.printReceipt = vi.fn(async () => ({ ok: false, cancelled: true }));
    terminal.requestPrint();
    await terminal.confirmPrint();
    expect(deps.notices.at(-1)).toBe('error: Not printed: Printer not found');

    // no host printed it (the test harness): it says so, and claims no print
    deps.printReceipt = vi.fn(async () => ({ ok: true, unreported: true }));
    terminal.requestPrint();
    await terminal.confirmPrint();
    expect(deps.notices.at(-1)).toBe(`warning: ${PRINT_UNREPORTED_TEXT}`);
    expect(deps.notices).not.toContain('success: Receipt sent to printer!');
  });
});
