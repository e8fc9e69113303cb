// The terminal's loading: the catalogue, the customers, the settings and the
// coming document number.

import { readSettings } from '../../shell/settings';
import { composeDocumentNumber, documentPrefix, monthKey, nextDocumentNumber } from '../rules/billing';
import { catalogueReload, readInTurns } from './catalogueReload';
import type { CustomerRow } from './customerPicker';
import { readShortcuts } from './posShortcuts';
import { CatalogueRead } from './productLookup';
import { shopProfileFromSettings } from '../register/invoiceRows';
import type { TerminalContext } from './terminalContext';
import { clearNegativeStock, readCustomers, readProductRows } from './terminalData';
import type { GetState, SetState } from './terminalState';

export function loadSlice(get: GetState, set: SetState, ctx: TerminalContext) {
  let numberRequest = 0;

  async function readCatalogue(): Promise<void> {
    try {
      await clearNegativeStock(ctx.deps.db, ctx.deps.user()?.name || 'Admin', ctx.now());
    } catch {
      // Reading goes on with the stock as stored.
    }
    try {
      const rows = await readProductRows(ctx.deps.db);
      // Scans meanwhile are served from the list in memory.
      const read = new CatalogueRead(get().products, rows);
      await readInTurns(rows, () => read.take());
      const products = read.products();
      if (ctx.alive() && products !== get().products) set({ products });
    } catch {
      // The terminal works with the list it has.
    }
  }

  const catalogue = catalogueReload(readCatalogue);
  let firstRead: Promise<void> | null = null;
  let read = false;

  /** The catalogue read again; `afterWrite` when this terminal has just changed stock. */
  const reloadProducts = (afterWrite = false): Promise<void> => {
    const request = catalogue.request(afterWrite);
    firstRead ??= request.finally(() => {
      read = true;
    });
    return request;
  };

  /** Whether the catalogue has been read once: till then a scan cannot be looked up yet. */
  const catalogueRead = (): boolean => read;
  /** Resolves once the catalogue has been read once (or its read failed). */
  const catalogueReady = (): Promise<void> => {
    if (!firstRead) void reloadProducts();
    return firstRead ?? Promise.resolve();
  };

  /** Reads the customer list; rejects when the read fails (quick add must know). */
  async function loadCustomers(): Promise<CustomerRow[]> {
    const rows = await readCustomers(ctx.deps.db);
    if (ctx.alive()) set({ customers: rows });
    return rows;
  }

  async function loadSettings(): Promise<void> {
    let values: Map<string, string>;
    try {
      values = await readSettings(ctx.deps.db);
    } catch {
      return;
    }
    const v = (key: string) => values.get(key) ?? '';
    set({
      shop: shopProfileFromSettings(values),
      settings: {
        scannerBeep: v('scannerBeepEnabled') !== 'false',
        autoPrintOnSave: v('autoPrintOnSave') === 'true',
        confirmBeforePrint: v('confirmBeforePrint') !== 'false',
        enforceStock: v('enforceStockOnPOS') !== 'false',
      },
      shortcuts: readShortcuts(values),
    });
  }

  /** The number the next document of the chosen kind takes; only the latest request lands. */
  async function refreshNumber(): Promise<void> {
    const request = ++numberRequest;
    const { kind } = get();
    let number: string;
    try {
      number = await nextDocumentNumber(ctx.deps.db, kind, ctx.now());
    } catch {
      number = composeDocumentNumber(documentPrefix(kind), monthKey(ctx.now()), 1);
    }
    if (request === numberRequest && ctx.alive() && !get().saved) set({ number });
  }

  async function init(): Promise<void> {
    await Promise.all([loadCustomers().catch(() => undefined), reloadProducts(), loadSettings()]);
    await refreshNumber();
  }

  return { init, reloadProducts, catalogueRead, catalogueReady, loadCustomers, refreshNumber };
}
