// The invoice register under the Invoices screen's heading: every stored
// document, newest first, with search and pages, a preview, reprints, PDF
// copies and the actions that change a stored document. While the terminal
// is open the screen shows it instead; coming back mounts the register anew,
// which reloads the list.

import { Pagination } from '../../shell/Pagination';
import { useAppStore } from '../../shell/store';
import { PreviewDialog } from './PreviewDialog';
import { canManageInvoices } from './registerActions';
import { PrintConfirmDialog } from './registerDialogs';
import { RegisterTable, RegisterToolbar, type LineActions } from './registerParts';
import { useOpenFromNavigation, usePdfExport, usePreview, useRegisterActions, useRegisterPages, useRegisterPrint, useRegisterRows } from './useRegister';
import './invoiceRegister.css';

export function InvoiceRegister() {
  const role = useAppStore((s) => s.currentUser)?.role;
  const canManage = canManageInvoices(role);

  const { preview, setPreview, openPreview, itemsOf } = usePreview();
  const { data, loaded, reload } = useRegisterRows(setPreview);
  const pages = useRegisterPages(data.rows);
  const { search, filtered } = pages;
  useOpenFromNavigation(loaded, data.rows, pages, openPreview);
  const { actions, actionId } = useRegisterActions(reload);
  const { printing, requestPrint, confirmPrint, cancelPrint } = useRegisterPrint(data, itemsOf);
  const { pdfId, exportPdf } = usePdfExport(data.shop, itemsOf);

  const lineActions: LineActions = {
    onMark: (row) => void actions.markPaymentStatus(row),
    onView: (row) => void openPreview(row),
    onPrint: (row) => void requestPrint(row),
    onPdf: (row) => void exportPdf(row),
    onCancel: (row) => void actions.cancelInvoice(row),
    onDelete: (row) => void actions.deleteInvoice(row),
  };

  return (
    <div className="register">
      <section className="register-card">
        <RegisterToolbar
          search={search}
          matches={filtered}
          onSearch={(text) => {
            pages.setSearch(text);
            pages.setPage(1);
          }}
          onOpen={(doc) => void openPreview(doc)}
        />
        <RegisterTable
          rows={pages.shown}
          empty={loaded && filtered.length === 0}
          isAccountant={role === 'Accountant'}
          canManage={canManage}
          actionId={actionId}
          pdfId={pdfId}
          on={lineActions}
        />
        <Pagination
          currentPage={pages.currentPage}
          totalItems={filtered.length}
          itemsPerPage={pages.pageSize}
          onPageChange={pages.setPage}
          onItemsPerPageChange={(size) => {
            pages.setPageSize(size);
            pages.setPage(1);
          }}
        />
      </section>

      {preview && (
        <PreviewDialog
          preview={preview}
          shop={data.shop}
          canManage={canManage}
          busy={actionId === preview.doc.id}
          onClose={() => setPreview(null)}
          onPrint={() => void requestPrint(preview.doc)}
          onCancel={() => void actions.cancelInvoice(preview.doc)}
          onDelete={async () => {
            if ((await actions.deleteInvoice(preview.doc)) === 'done') setPreview(null);
          }}
        />
      )}
      {printing && <PrintConfirmDialog job={printing} onConfirm={confirmPrint} onClose={cancelPrint} />}
    </div>
  );
}

export default InvoiceRegister;
