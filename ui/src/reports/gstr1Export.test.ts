import { describe, expect, it, vi } from 'vitest';
import { exportGstr1Json, type Gstr1Export, type Notice } from './gstr1Export';

const bill = (id: number, created_at: string, extra: Record<string, unknown> = {}) => ({
  id,
  invoice_number: `INV-${id}`,
  created_at,
  status: 'Paid',
  subtotal: 100,
  discount: 0,
  tax_total: 18,
  total: 118,
  customer_gstin: '',
  ...extra,
});

const MARCH = { range: { startYmd: '2025-03-01', endYmd: '2025-03-31' }, isAllTime: false };

/** `saved`: the name the user gave the file in the dialog, null when cancelled. */
async function run(overrides: Partial<Gstr1Export>, saved: string | null = 'March return.json') {
  const notices: Notice[] = [];
  const save = vi.fn(async () => saved);
  await exportGstr1Json({
    ...MARCH,
    bills: [bill(1, '2025-03-05T10:00:00.000Z'), bill(2, '2025-02-28T20:00:00.000Z'), bill(3, '2025-04-01T10:00:00.000Z')],
    cancelledBills: [],
    items: [],
    storeGstin: '',
    storeState: 'Maharashtra',
    storeName: 'Ravi & Sons',
    screenFiltered: false,
    notify: (notice) => notices.push(notice),
    save,
    ...overrides,
  });
  const call = save.mock.calls[0] as unknown as [string, string, unknown] | undefined;
  return { notices, call, payload: call ? JSON.parse(call[0]) : null };
}

describe('exportGstr1Json', () => {
  it("saves the period's bills (a bill at 20:00 UTC on 28 Feb is March's) under the end month, unregistered, and names the file written", async () => {
    const { notices, call, payload } = await run({});
    expect(call?.[1]).toBe('Ravi_Sons_GSTR1_Filing_032025.json');
    expect(call?.[2]).toEqual({ description: 'GST Portal Filing JSON (*.json)', mimeType: 'application/json', extension: 'json' });
    expect(call?.[0]).toBe(JSON.stringify(payload, null, 2));
    expect(payload).toMatchObject({ gstin: 'UNREGISTERED', fp: '032025', cur_gt: 236 });
    expect(notices).toEqual([
      { type: 'warning', message: 'Store GSTIN is missing or invalid in Settings — GSTR-1 JSON generated with UNREGISTERED/unverified GSTIN.' },
      { type: 'warning', message: '2 item(s) had missing/invalid HSN/SAC and used fallback SAC 999799. Update product HSN codes for final filing.' },
      { type: 'success', message: 'Official GSTR-1 JSON "March return.json" saved for GST Portal upload!' },
    ]);
  });

  it('tells first that the screen filters were bypassed, then each warning in order', async () => {
    const invalid = Array.from({ length: 5 }, (_, i) => bill(10 + i, '2025-03-10T10:00:00.000Z', { customer_gstin: '27ABCDE1234F1Z9' }));
    const { notices, payload } = await run(
      { bills: invalid, screenFiltered: true, range: { startYmd: '2025-02-15', endYmd: '2025-03-10' }, storeGstin: '27AAPFU0939F1ZV' },
      null,
    );
    expect(notices.map((n) => n.message)).toEqual([
      'Table search and B2B/B2C filters were bypassed so the GSTR-1 JSON contains the complete period return.',
      'Selected date range spans multiple months; GSTR-1 return period (fp) was set to 032025. Filter a single month before filing.',
      '5 invoice(s) had invalid customer GSTIN (INV-10, INV-11, INV-12) and were routed to B2C until corrected.',
      '5 item(s) had missing/invalid HSN/SAC and used fallback SAC 999799. Update product HSN codes for final filing.',
    ]);
    expect(notices[0].type).toBe('info');
    expect(payload.gstin).toBe('27AAPFU0939F1ZV');
  });

  it('does nothing when the period holds only cancelled bills', async () => {
    const { notices, call } = await run({
      bills: [bill(1, '2025-03-05T10:00:00.000Z', { status: 'Cancelled' }), bill(2, '2025-01-05T10:00:00.000Z')],
      screenFiltered: true,
    });
    expect(call).toBeUndefined();
    expect(notices).toEqual([]);
  });

  it('counts the cancelled bills of the period only in the document summary', async () => {
    const { payload } = await run({
      cancelledBills: [bill(9, '2025-03-20T10:00:00.000Z', { status: 'Cancelled' }), bill(8, '2025-01-20T10:00:00.000Z', { status: 'Cancelled' })],
    });
    expect(payload.doc_issue.doc_det[0].docs).toEqual([{ num: 1, from: 'INV-1', to: 'INV-9', totnum: 3, cancel: 1, net_issue: 2 }]);
  });
});
