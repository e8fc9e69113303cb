// The start screen: greeting and clock, six figures, quick actions by role,
// the sales trend, insights, the products running low and the newest
// documents. It reads the database once when it opens.
import {
  AlertTriangle,
  BadgeIndianRupee,
  ChartColumn,
  ClipboardList,
  FileText,
  Package,
  Receipt,
  ShoppingCart,
  Sparkles,
  TrendingUp,
  UserPlus,
  Users,
  type LucideIcon,
} from 'lucide-react';
import { useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { formatCurrency } from '../shell/money';
import { useAppStore } from '../shell/store';
import '../shell/formModal.css';
import './dashboard.css';
import { loadTrend, openingReads } from './dashboardData';
import {
  buildSalesTrend,
  clockTexts,
  computeDashboardFromReads,
  EMPTY_STATS,
  greetingFor,
  OPENING_TREND,
  TREND_PERIODS,
  type DashboardFigures,
  type TrendPeriod,
  type TrendPoint,
} from './dashboardStats';
import { FigureCard, LowStockPanel, RecentDocuments } from './DashboardPanels';
import { SalesTrendChart } from './SalesTrendChart';

const NO_FIGURES: DashboardFigures = { stats: EMPTY_STATS, monthExpenses: 0, recent: [], lowStock: [], insights: [] };

interface Action {
  label: string;
  line: string;
  icon: LucideIcon;
  to: string;
  createNew?: boolean;
}

const ACCOUNTANT_ACTIONS: readonly Action[] = [
  { label: 'Financial Reports', line: 'P&L, GST & Tax Audit', icon: ChartColumn, to: '/reports' },
  { label: 'View Products', line: 'Inspect stock & GST rates', icon: Package, to: '/products' },
  { label: 'Udhar Ledger', line: 'Customer khata & balances', icon: ClipboardList, to: '/udhar' },
  { label: 'Add Expense', line: 'Record shop spending', icon: Receipt, to: '/expenses' },
];

const SHOP_ACTIONS: readonly Action[] = [
  { label: 'POS Billing', line: 'Fast retail checkout', icon: ShoppingCart, to: '/invoices', createNew: true },
  { label: 'Add Product', line: 'Manage stock & items', icon: Package, to: '/products' },
  { label: 'Add Customer', line: 'New ledger contact', icon: UserPlus, to: '/customers' },
  { label: 'Add Expense', line: 'Record shop spending', icon: Receipt, to: '/expenses' },
];

function useClock(): Date {
  const [now, setNow] = useState(() => new Date());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(new Date()), 1000);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}

/** The greeting and the clock, the one part of the screen redrawn every second. */
function Greeting({ name }: { name: string }) {
  const now = useClock();
  const clock = clockTexts(now);
  return (
    <div className="db-greeting-row">
      <h1>
        {greetingFor(now.getHours())}, {name}!
      </h1>
      <span className="db-clock">
        <span>{clock.time}</span>
        <span className="db-clock-dot" aria-hidden="true" />
        <span>{clock.date}</span>
      </span>
    </div>
  );
}

/** The cards' figures and the opening chart's points, read once when the screen opens. */
function useOpeningReads() {
  const [state, setState] = useState<{ storeName: string; figures: DashboardFigures; trend: TrendPoint[] | null }>({
    storeName: '',
    figures: NO_FIGURES,
    trend: null,
  });
  // The reads are sent by the link's click or as the screen first renders, not after it is drawn: they, not the drawing, are what it waits for.
  const [opened] = useState(openingReads);
  useEffect(() => {
    let live = true;
    const { now, loading } = opened;
    loading
      .then(({ storeName, reads, trend }) => {
        if (live) setState({ storeName, figures: computeDashboardFromReads(reads, now), trend });
      })
      .catch((error) => console.error('Error loading dashboard stats', error));
    return () => {
      live = false;
    };
  }, [opened]);
  return state;
}

/**
 * The chart's period and points. The opening period's points come with the
 * cards' reads; a period chosen later reads the sales of its own days, and
 * until they are in draws from none rather than from another period's.
 */
function useSalesTrend(opening: TrendPoint[] | null) {
  const [chosen, setChosen] = useState<{ period: TrendPeriod; points: TrendPoint[] | null } | null>(null);
  const latest = useRef<TrendPeriod>(OPENING_TREND);
  const period = chosen?.period ?? OPENING_TREND;
  const choose = (next: TrendPeriod) => {
    if (next === period) return;
    latest.current = next;
    setChosen({ period: next, points: null });
    loadTrend(next, new Date())
      .then((points) => {
        if (latest.current === next) setChosen({ period: next, points });
      })
      .catch((error) => console.error('Error loading the sales trend', error));
  };
  const points = chosen ? chosen.points : opening;
  const shown = useMemo(() => points ?? buildSalesTrend([], period, new Date()), [points, period]);
  return { period, points: shown, choose };
}

export default function Dashboard() {
  const user = useAppStore((s) => s.currentUser);
  const navigate = useNavigate();
  const { storeName, figures, trend: openingTrend } = useOpeningReads();
  const trend = useSalesTrend(openingTrend);
  const accountant = user?.role === 'Accountant';
  const stats = figures.stats;
  const go = (action: Pick<Action, 'to' | 'createNew'>) => navigate(action.to, action.createNew ? { state: { createNew: true } } : undefined);

  return (
    <div className="db-screen">
      <header className="db-head">
        <div className="db-hello">
          <Greeting name={user?.name || 'Partner'} />
          <p>{storeName ? `Welcome to ${storeName}` : 'Here is your business overview'}</p>
        </div>
        {accountant ? (
          <button type="button" className="btn primary" title="View Financial & Tax Reports" onClick={() => go({ to: '/reports' })}>
            <ChartColumn size={17} /> Financial Reports
          </button>
        ) : (
          <button type="button" className="btn primary" title="Open POS Terminal (Fast Billing)" onClick={() => go(SHOP_ACTIONS[0])}>
            <ShoppingCart size={17} /> POS Billing
          </button>
        )}
      </header>

      <div className="db-cards">
        <FigureCard label="Today's Sales" value={formatCurrency(stats.todaySales)} icon={BadgeIndianRupee} />
        <FigureCard label="Monthly Sales" value={formatCurrency(stats.monthlySales)} icon={TrendingUp} />
        <FigureCard label="Customers" value={stats.totalCustomers.toLocaleString('en-IN')} icon={Users} />
        <FigureCard label="Products" value={String(stats.totalProducts)} icon={Package} />
        <FigureCard label="Outstanding" value={formatCurrency(stats.outstanding)} icon={FileText} />
        <FigureCard
          label="Low Stock"
          value={String(stats.lowStockItems)}
          icon={AlertTriangle}
          tone={stats.lowStockItems > 0 ? 'alert' : 'ok'}
        />
      </div>

      <div className="db-actions">
        {(accountant ? ACCOUNTANT_ACTIONS : SHOP_ACTIONS).map((a) => (
          <button key={a.label} type="button" className="db-action" onClick={() => go(a)}>
            <span className="db-action-icon">
              <a.icon size={20} />
            </span>
            <span>
              <strong>{a.label}</strong>
              <small>{a.line}</small>
            </span>
          </button>
        ))}
      </div>

      <div className="db-middle">
        <section className="db-panel db-trend">
          <div className="db-panel-head">
            <div>
              <h2>Sales Trend</h2>
              <p>Revenue analysis over time</p>
            </div>
            <div className="db-periods">
              {TREND_PERIODS.map((p) => (
                <button
                  key={p.code}
                  type="button"
                  className={`db-period${p.code === trend.period ? ' active' : ''}`}
                  aria-pressed={p.code === trend.period}
                  onClick={() => trend.choose(p.code)}
                >
                  {p.label}
                </button>
              ))}
            </div>
          </div>
          <SalesTrendChart points={trend.points} />
        </section>
        <div className="db-side">
          <section className="db-panel">
            <div className="db-panel-head">
              <h2>Smart Insights</h2>
              <span className="db-badge">
                <Sparkles size={12} /> AI Driven
              </span>
            </div>
            <ul className="db-insights">
              {figures.insights.map((line) => (
                <li key={line}>{line}</li>
              ))}
            </ul>
          </section>
          <LowStockPanel products={figures.lowStock} onOpen={() => navigate('/products')} />
        </div>
      </div>

      <RecentDocuments
        documents={figures.recent}
        onAll={() => navigate('/invoices')}
        onOpen={(number) => navigate('/invoices', { state: { openInvoice: number } })}
      />

      <footer className="db-footer">
        <strong>Tarvenix Pro</strong> Version v1.0.1
      </footer>
    </div>
  );
}
