// The start-up repair of invoices written before the customer snapshot, the
// place of supply and the interstate flag existed. Its first pass over a
// file reads only the invoices that may need a change (the condition below,
// a superset of the rows the rule in `invoiceRepair` rewrites), each with its
// customer, a batch at a time in the order of their ids, and writes each
// batch's changes in one transaction, the done-flag with the last: a shop
// with a million old bills is repaired in pieces the page and the host hold
// easily, not in one call of hundreds of megabytes. Every later start gives
// the bills that still lack a place of supply or the interstate flag (an
// older secondary counter's, say) theirs, reading them from a partial index
// of only such bills: with none, it reads nothing but that empty index. The
// flag lives in the settings, so a restored backup brings its own: a file
// restored from before the first pass gets it at the next start.
import { getGstStateCode, INDIAN_STATE_CODES } from '../../shell/gstStates';
import {
  blankText as blank,
  PLACE_MISSING_REPAIR,
  PLACE_NEVER_WRITTEN_REPAIR,
  placeMissing,
  placeNeverWritten,
  SPACE_CHARS,
  type RepairRows,
} from '../../shell/repairIndexes';
import { repairInvoice, type RepairCustomerRow, type RepairInvoiceRow, type ShopState } from './invoiceRepair';

type Row = Record<string, unknown>;

/** The data-access calls the pass needs (`dbService` or a test's database). */
export interface RepairDb {
  select<T = Row>(query: string, values?: unknown[]): Promise<T[]>;
  executeTransaction(steps: readonly { query: string; values?: unknown[] }[]): Promise<unknown>;
}

const FLAG_KEY = 'historicalBackfillV101Done';
export const BACKFILL_FLAG_READ = `SELECT value FROM settings WHERE [key] = '${FLAG_KEY}'`;
export const BACKFILL_FLAG_WRITE = `INSERT OR REPLACE INTO settings ([key], value) VALUES ('${FLAG_KEY}', '1')`;
export const SHOP_STATE_READ = "SELECT [key] as key, value FROM settings WHERE [key] IN ('state', 'gstin')";

const CODES = Object.keys(INDIAN_STATE_CODES)
  .sort()
  .map((code) => `'${code}'`)
  .join(', ');
// The state a customer GSTIN's first two characters name, when they name one.
const GSTIN_CODE = `substr(trim(coalesce(i.customer_gstin, ''), ${SPACE_CHARS}), 1, 2)`;
const SNAPSHOT: [own: string, theirs: string][] = [
  ['customer_phone', 'phone'],
  ['customer_gstin', 'gstin'],
  ['customer_state', 'state'],
  ['customer_address', 'address'],
];

/** How many candidate invoices one read and one transaction of the repair take. */
export const REPAIR_BATCH = 2_000;

/**
 * The next batch of invoices the rule may change, with their customer's
 * columns (c_id is NULL without one). Bound: the id the batch starts after,
 * the shop's state code twice ('' when unknown), and the batch's size.
 * A row is read when its place of supply is blank or not a state code (a
 * name to turn into one), its flag is missing or not 0/1, its snapshot has a
 * blank its customer can fill, or its flag disagrees with the state of the
 * customer's GSTIN or of the place of supply.
 */
const candidatesFrom = (through?: RepairRows) =>
  'SELECT i.id, i.customer_id, i.customer_name, i.customer_phone, i.customer_gstin, i.customer_state, i.customer_address, ' +
  'i.place_of_supply, i.is_interstate, c.id AS c_id, c.name AS c_name, c.phone AS c_phone, c.gstin AS c_gstin, ' +
  'c.state AS c_state, c.address AS c_address ' +
  `FROM invoices i${through ? ` INDEXED BY ${through.index}` : ''} LEFT JOIN customers c ON i.customer_id > 0 AND c.id = i.customer_id `;

export const REPAIR_CANDIDATES_READ =
  candidatesFrom() +
  `WHERE i.id > ? AND (${blank('i.place_of_supply')} OR i.place_of_supply NOT IN (${CODES}) ` +
  'OR i.is_interstate IS NULL OR i.is_interstate NOT IN (0, 1) ' +
  `OR (c.id IS NOT NULL AND (((${blank('i.customer_name')} OR i.customer_name = 'Walk-in') AND NOT ${blank('c.name')}) ` +
  SNAPSHOT.map(([own, theirs]) => `OR (${blank(`i.${own}`)} AND NOT ${blank(`c.${theirs}`)})`).join(' ') +
  ')) ' +
  `OR (? <> '' AND i.is_interstate <> (CASE WHEN ${GSTIN_CODE} IN (${CODES}) THEN ${GSTIN_CODE} ELSE i.place_of_supply END <> ?))) ` +
  'ORDER BY i.id LIMIT ?';

/**
 * A later start's batch: the bills lacking a place of supply or the flag,
 * from their index. Bound: the id the batch starts after, the batch's size.
 */
export const MISSING_PLACE_READ = `${candidatesFrom(PLACE_MISSING_REPAIR)}WHERE i.id > ? AND (${placeMissing('i.')}) ORDER BY i.id LIMIT ?`;

/**
 * The same for a shop without a state of its own, which cannot give a place
 * to a bill whose place the counter wrote as the empty text: the rest only.
 */
export const NEVER_WRITTEN_PLACE_READ = `${candidatesFrom(PLACE_NEVER_WRITTEN_REPAIR)}WHERE i.id > ? AND (${placeNeverWritten('i.')}) ORDER BY i.id LIMIT ?`;

const REPAIRED_COLUMNS = [
  'customer_name',
  'customer_phone',
  'customer_gstin',
  'customer_state',
  'customer_address',
  'place_of_supply',
  'is_interstate',
] as const;

/**
 * Writes the seven repaired values of one invoice, only while the row still
 * holds the seven it was read with: a bill edited since is left as its
 * editor wrote it.
 */
export const REPAIR_INVOICE_UPDATE =
  `UPDATE invoices SET ${REPAIRED_COLUMNS.map((c) => `${c} = ?`).join(', ')} ` +
  `WHERE id = ? AND ${REPAIRED_COLUMNS.map((c) => `${c} IS ?`).join(' AND ')}`;

type CandidateRow = RepairInvoiceRow & {
  c_id: number | null;
  c_name: RepairCustomerRow['name'];
  c_phone: RepairCustomerRow['phone'];
  c_gstin: RepairCustomerRow['gstin'];
  c_state: RepairCustomerRow['state'];
  c_address: RepairCustomerRow['address'];
};

const settingText = (rows: Row[], key: string): string => {
  const value = rows.find((row) => row.key === key)?.value;
  return value === null || value === undefined ? '' : String(value).trim();
};

/**
 * Runs the repair: its first pass over the file when the flag says it has not
 * finished one, else the later starts' pass over the bills lacking a place;
 * true when this call finished the first pass. A failing read or write
 * rejects: the batches written before it stand (each change is written only
 * over the values it was worked out from, so writing it again changes
 * nothing), and the next start goes on from the beginning without the flag.
 */
export async function repairHistoricalInvoices(db: RepairDb, batch = REPAIR_BATCH): Promise<boolean> {
  const flag = await db.select<Row>(BACKFILL_FLAG_READ);
  const firstPass = !(flag.length > 0 && String(flag[0].value) === '1');

  const shopRows = await db.select<Row>(SHOP_STATE_READ);
  const stateText = settingText(shopRows, 'state');
  const shop = { code: getGstStateCode(settingText(shopRows, 'gstin'), stateText), stateText };
  const read = firstPass ? REPAIR_CANDIDATES_READ : shop.code || stateText ? MISSING_PLACE_READ : NEVER_WRITTEN_PLACE_READ;
  const shopValues = firstPass ? [shop.code, shop.code] : [];

  for (let after = 0; ; ) {
    const rows = await db.select<CandidateRow>(read, [after, ...shopValues, batch]);
    const steps = rows.flatMap((row) => repairStep(row, shop, firstPass));
    const last = rows.length < batch;
    if (last && firstPass) steps.push({ query: BACKFILL_FLAG_WRITE, values: [] });
    if (steps.length > 0) await db.executeTransaction(steps);
    if (last) return firstPass;
    after = Number(rows[rows.length - 1].id);
  }
}

/** The write of one candidate's repaired values, or none when the rule leaves it as it is. */
function repairStep(row: CandidateRow, shop: ShopState, firstPass: boolean): { query: string; values: unknown[] }[] {
  const customer: RepairCustomerRow | undefined =
    row.c_id === null || row.c_id === undefined
      ? undefined
      : { id: row.c_id, name: row.c_name, phone: row.c_phone, gstin: row.c_gstin, state: row.c_state, address: row.c_address };
  const repaired = repairInvoice(row, customer, shop, firstPass);
  return repaired ? [{ query: REPAIR_INVOICE_UPDATE, values: [...repaired, row.id, ...REPAIRED_COLUMNS.map((c) => row[c])] }] : [];
}

/**
 * The repair as a start runs it: logged when this start finished its first
 * pass, and a failure logged without failing the start (the next start tries
 * again).
 */
export async function backfillHistoricalInvoices(db: RepairDb): Promise<void> {
  try {
    if (await repairHistoricalInvoices(db)) console.info('[DB] Historical invoices auto-migration completed.');
  } catch (error) {
    console.warn('[DB] Historical invoices backfill error (non-fatal):', error);
  }
}
