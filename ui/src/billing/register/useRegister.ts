// The invoice register's state: the stored documents and their reload, the
// search and its pages, the preview and the items it has read, a number to
// open that came with the navigation, the print with its confirmation, the
// PDF copy and the actions that change a stored document.

import { useCallback, useEffect, useMemo, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { useLocation } from 'react-router-dom';
import { dbService } from '../../shell/dbService';
import { showConfirm, showError } from '../../shell/dialogs';
import { saveFileWithPrompt } from '../../shell/files';
import { hostErrorText } from '../../shell/hostError';
import { useAppStore } from '../../shell/store';
import { dispatchThermalPrint, printFailureText } from '../../shell/thermalPrint';
import { buildThermalReceiptHtml, loadReceiptSettings } from '../documents/receipt';
import { buildInvoicePdf, pdfFileName } from './invoicePdf';
import { clampPage, EMPTY_SHOP, filterInvoices, findByNumber, storedReceiptOptions, type InvoiceItem, type RegisterRow } from './invoiceRows';
import { createRegisterActions } from './registerActions';
import { loadRegister, readItems, type RegisterData } from './registerData';

const PAGE_SIZE = 10;
export const notify = (type: 'success' | 'error' | 'warning' | 'info', message: string) => useAppStore.getState().addToast(type, message);

export interface Preview {
  doc: RegisterRow;
  items: InvoiceItem[] | null;
}

/** The previewed document with its items once read. */
export function usePreview() {
  const [preview, setPreview] = useState<Preview | null>(null);
  const previewRef = useRef<Preview | null>(null);
  previewRef.current = preview;

  const openPreview = useCallback(async (doc: RegisterRow) => {
    setPreview({ doc, items: null });
    try {
      const items = await readItems(doc.id);
      setPreview((p) => (p && p.doc.id === doc.id ? { ...p, items } : p));
    } catch {
      notify('error', 'Failed to load invoice details.');
    }
  }, []);

  /** The previewed items when this document is in the preview, else a fresh read; none on error. */
  const itemsOf = useCallback(async (doc: RegisterRow): Promise<InvoiceItem[]> => {
    const p = previewRef.current;
    if (p && p.doc.id === doc.id && p.items) return p.items;
    return readItems(doc.id).catch(() => []);
  }, []);
  return { preview, setPreview, openPreview, itemsOf };
}

/** The stored documents, read when the register mounts and again after every change. */
export function useRegisterRows(setPreview: Dispatch<SetStateAction<Preview | null>>) {
  const [data, setData] = useState<RegisterData>({ rows: [], shop: EMPTY_SHOP, confirmBeforePrint: true });
  const [loaded, setLoaded] = useState(false);
  const rowsRef = useRef<RegisterRow[]>([]);

  const reload = useCallback(async () => {
    const next = await loadRegister(rowsRef.current);
    rowsRef.current = next.rows;
    setData(next);
    setLoaded(true);
    // An open preview follows its document's new status and paid amount.
    setPreview((p) => {
      const fresh = p && next.rows.find((row) => row.id === p.doc.id);
      return p && fresh ? { ...p, doc: fresh } : p;
    });
  }, [setPreview]);

  useEffect(() => {
    void reload();
  }, [reload]);
  return { data, loaded, reload };
}

/** The search over the documents and the page of its matches shown; the page stays within the matches. */
export function useRegisterPages(rows: RegisterRow[]) {
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(PAGE_SIZE);
  const filtered = useMemo(() => filterInvoices(rows, search), [rows, search]);
  const currentPage = clampPage(page, filtered.length, pageSize);
  useEffect(() => {
    if (currentPage !== page) setPage(currentPage);
  }, [currentPage, page]);
  const shown = filtered.slice((currentPage - 1) * pageSize, currentPage * pageSize);
  return { search, setSearch, setPage, pageSize, setPageSize, filtered, currentPage, shown };
}

export type RegisterPages = ReturnType<typeof useRegisterPages>;

/** Navigating here with a number to open puts it in the search and opens it, once per navigation. */
export function useOpenFromNavigation(loaded: boolean, rows: RegisterRow[], pages: RegisterPages, openPreview: (doc: RegisterRow) => Promise<void>): void {
  const location = useLocation();
  const handledNavigation = useRef<string | null>(null);
  const { setSearch, setPage } = pages;
  useEffect(() => {
    const state = (location.state ?? {}) as { search?: unknown; openInvoice?: unknown };
    const wanted = typeof state.openInvoice === 'string' ? state.openInvoice : typeof state.search === 'string' ? state.search : '';
    if (!loaded || !wanted || handledNavigation.current === location.key) return;
    handledNavigation.current = location.key;
    setSearch(wanted);
    setPage(1);
    const doc = findByNumber(rows, wanted);
    if (doc) void openPreview(doc);
  }, [loaded, location.key, location.state, rows, openPreview, setSearch, setPage]);
}

/** Mark paid, cancel and delete, with the document whose action is running. */
export function useRegisterActions(reload: () => Promise<void>) {
  const [actionId, setActionId] = useState<number | null>(null);
  const actions = useMemo(
    () =>
      createRegisterActions({
        db: dbService,
        notify,
        confirm: showConfirm,
        error: showError,
        user: () => useAppStore.getState().currentUser,
        reload,
        setRunning: setActionId,
      }),
    [reload],
  );
  return { actions, actionId };
}

type ItemsOf = (doc: RegisterRow) => Promise<InvoiceItem[]>;

/** A reprint on the thermal printer, after a confirmation when the settings ask for one. */
export function useRegisterPrint(data: RegisterData, itemsOf: ItemsOf) {
  const [printing, setPrinting] = useState<Preview | null>(null);

  const printNow = useCallback(
    async (doc: RegisterRow, items?: InvoiceItem[]) => {
      const lines = items ?? (await itemsOf(doc));
      const settings = await loadReceiptSettings(dbService);
      const html = buildThermalReceiptHtml(storedReceiptOptions(doc, lines, data.shop, settings));
      const failure = printFailureText(await dispatchThermalPrint(html, settings.printerWidth));
      if (failure) notify('error', failure);
    },
    [data.shop, itemsOf],
  );

  const requestPrint = useCallback(
    async (doc: RegisterRow) => {
      if (!data.confirmBeforePrint) return printNow(doc);
      setPrinting({ doc, items: await itemsOf(doc) });
    },
    [data.confirmBeforePrint, itemsOf, printNow],
  );

  const confirmPrint = useCallback(() => {
    const job = printing;
    if (!job) return;
    setPrinting(null);
    // Only the print's outcome may say it printed: a failure follows with its reason.
    notify('info', `Printing Invoice #${job.doc.invoice_number}...`);
    void printNow(job.doc, job.items ?? undefined);
  }, [printing, printNow]);

  return { printing, requestPrint, confirmPrint, cancelPrint: () => setPrinting(null) };
}

/** A PDF copy of one document at a time, saved where the user chooses. */
export function usePdfExport(shop: RegisterData['shop'], itemsOf: ItemsOf) {
  const [pdfId, setPdfId] = useState<number | null>(null);
  const pdfBusy = useRef(false);

  const exportPdf = useCallback(
    async (doc: RegisterRow) => {
      if (pdfBusy.current) {
        notify('info', 'A PDF invoice is already generating. Please wait a moment.');
        return;
      }
      pdfBusy.current = true;
      setPdfId(doc.id);
      try {
        const items = await itemsOf(doc);
        const settings = await loadReceiptSettings(dbService);
        const blob = await buildInvoicePdf({ doc, items, shop, settings });
        const name = pdfFileName(doc);
        const saved = await saveFileWithPrompt(blob, name, { description: 'PDF Tax Invoice (*.pdf)', mimeType: 'application/pdf', extension: 'pdf' });
        if (saved) notify('success', `Saved ${saved} successfully!`);
      } catch (error) {
        console.error('Failed to export PDF invoice', error);
        notify('error', `PDF generation failed: ${hostErrorText(error, 'Unknown error')}`);
      } finally {
        pdfBusy.current = false;
        setPdfId(null);
      }
    },
    [shop, itemsOf],
  );
  return { pdfId, exportPdf };
}
