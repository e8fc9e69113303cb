// The dashboard's smaller panels: a figure card, the products running low and
// the newest documents.
import type { LucideIcon } from 'lucide-react';
import { formatDate } from '../shell/dates';
import { formatCurrency } from '../shell/money';
import type { Row } from './dashboardStats';

export function FigureCard({ label, value, icon: Icon, tone }: { label: string; value: string; icon: LucideIcon; tone?: 'alert' | 'ok' }) {
  return (
    <div className={`db-card${tone ? ` ${tone}` : ''}`} title={value}>
      <span className="db-card-icon">
        <Icon size={18} />
      </span>
      <span className="db-card-label">{label}</span>
      <strong className="db-card-value">{value}</strong>
    </div>
  );
}

export function LowStockPanel({ products, onOpen }: { products: readonly Row[]; onOpen(): void }) {
  return (
    <section className="db-panel">
      <div className="db-panel-head">
        <h2>Inventory Status</h2>
        <span className={`db-badge ${products.length > 0 ? 'alert' : 'ok'}`}>
          {products.length > 0 ? `${products.length} Low Stock` : 'Optimal'}
        </span>
      </div>
      {products.length > 0 ? (
        <ul className="db-low-list">
          {products.map((p) => (
            <li key={String(p.id)}>
              <span>{String(p.name ?? '')}</span>
              <strong>{String(p.stock ?? 0)} left</strong>
            </li>
          ))}
        </ul>
      ) : (
        <div className="db-empty">
          <strong>All Products Well Stocked</strong>
          <span>No items currently below minimum threshold.</span>
          <button type="button" className="db-link" onClick={onOpen}>
            View Inventory
          </button>
        </div>
      )}
    </section>
  );
}

export function RecentDocuments({ documents, onAll, onOpen }: { documents: readonly Row[]; onAll(): void; onOpen(number: string): void }) {
  return (
    <section className="db-panel">
      <div className="db-panel-head">
        <h2>Recent Invoices</h2>
        <button type="button" className="db-link" onClick={onAll}>
          View All
        </button>
      </div>
      {documents.length === 0 ? (
        <div className="db-empty">
          <strong>No invoices yet</strong>
          <span>Create your first invoice to see it here</span>
        </div>
      ) : (
        <table className="db-table">
          <thead>
            <tr>
              <th>Invoice #</th>
              <th>Type</th>
              <th className="num">Amount</th>
              <th>Status</th>
              <th>Date</th>
            </tr>
          </thead>
          <tbody>
            {documents.map((doc) => (
              // The whole row opens the bill to a click; its number is the
              // button Tab reaches, whose Enter or Space clicks the row too.
              <tr key={String(doc.id)} onClick={() => onOpen(String(doc.invoice_number ?? ''))}>
                <td className="db-strong">
                  <button type="button" className="db-row-open" title="Open this invoice">
                    {String(doc.invoice_number ?? '')}
                  </button>
                </td>
                <td>{String(doc.type ?? '')}</td>
                <td className="num">{formatCurrency(doc.total)}</td>
                <td>
                  <span className={`db-status ${doc.status === 'Paid' ? 'paid' : 'other'}`}>{String(doc.status ?? '')}</span>
                </td>
                <td>{formatDate(doc.created_at as string, { day: '2-digit', month: 'short' })}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
