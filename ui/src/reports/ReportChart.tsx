// The chart panel: the report's chart of its points, or a placeholder when
// the filter holds no activity. Recharts draws SVG with style props only, so
// it lives under the page's policy. The charts appear drawn, as the
// dashboard's does: an animated one redraws its SVG every frame for a second
// and a half, holding the page while a large report is still being taken in.
// The chart is drawn after the figures, in a render of its own that a click
// or a key may interrupt: it costs more than the rest of a small report, and
// its panel keeps its size meanwhile.

import { BarChart3 } from 'lucide-react';
import { useDeferredValue, useMemo, type ReactElement } from 'react';
import {
  Area, AreaChart, Bar, BarChart, CartesianGrid, Cell, Legend, Pie, PieChart, Tooltip, XAxis, YAxis,
} from 'recharts';
import { formatCurrency } from '../shell/money';
import { useBodyWidth } from '../shell/useBodyWidth';
import { buildChartPoints, CHART_META, hasChartActivity, type ChartMeta, type ChartPoint } from './chartPoints';
import { CHART_COLORS, formatMoneyTick } from './reportFormats';
import type { ReportView } from './panelView';
import './reportPanels.css';

const HEIGHT = 260;
const tooltipMoney = (series: string) => (value: unknown) => [formatCurrency(value), series] as [string, string];

interface Size {
  width: number;
  height: number;
}

function chartOf(meta: ChartMeta, points: ChartPoint[], size?: Size): ReactElement {
  const tooltip = <Tooltip formatter={tooltipMoney(meta.series)} />;
  const grid = <CartesianGrid strokeDasharray="3 3" stroke="#e2e8f0" vertical={false} />;
  switch (meta.kind) {
    case 'area':
      return (
        <AreaChart data={points} {...size}>
          <defs>
            <linearGradient id="report-area-fill" x1="0" y1="0" x2="0" y2="1">
              <stop offset="5%" stopColor={meta.color} stopOpacity={0.35} />
              <stop offset="95%" stopColor={meta.color} stopOpacity={0} />
            </linearGradient>
          </defs>
          {grid}
          <XAxis dataKey="name" tick={{ fontSize: 11 }} />
          <YAxis tickFormatter={formatMoneyTick} tick={{ fontSize: 11 }} width={56} />
          {tooltip}
          <Area type="monotone" dataKey="value" name={meta.series} stroke={meta.color} strokeWidth={2} fill="url(#report-area-fill)" isAnimationActive={false} />
        </AreaChart>
      );
    case 'pie':
      return (
        <PieChart {...size}>
          <Pie data={points} dataKey="value" nameKey="name" innerRadius={45} outerRadius={75} paddingAngle={3} stroke="#fff" isAnimationActive={false}>
            {points.map((p, i) => (
              <Cell key={p.name} fill={CHART_COLORS[i % CHART_COLORS.length]} />
            ))}
          </Pie>
          {tooltip}
          <Legend
            formatter={(_value, entry) => {
              const point = (entry as { payload?: ChartPoint }).payload;
              return `${point?.name ?? ''} (${formatCurrency(point?.value)})`;
            }}
            wrapperStyle={{ fontSize: 11 }}
          />
        </PieChart>
      );
    case 'hbars':
      return (
        <BarChart data={points} layout="vertical" margin={{ left: 8 }} {...size}>
          <CartesianGrid strokeDasharray="3 3" stroke="#e2e8f0" horizontal={false} />
          <XAxis type="number" tickFormatter={formatMoneyTick} tick={{ fontSize: 11 }} />
          <YAxis type="category" dataKey="name" width={95} tick={{ fontSize: 11 }} />
          {tooltip}
          <Bar dataKey="value" name={meta.series} fill={meta.color} radius={[0, 4, 4, 0]} isAnimationActive={false} />
        </BarChart>
      );
    default:
      return (
        <BarChart data={points} {...size}>
          {grid}
          <XAxis dataKey="name" tick={{ fontSize: 11 }} />
          <YAxis tickFormatter={formatMoneyTick} tick={{ fontSize: 11 }} width={56} />
          {tooltip}
          <Bar dataKey="value" name={meta.series} fill={meta.color ?? '#52377c'} radius={[4, 4, 0, 0]} isAnimationActive={false}>
            {points.map((p) => (
              <Cell key={p.name} fill={p.color ?? meta.color ?? '#52377c'} />
            ))}
          </Bar>
        </BarChart>
      );
  }
}

function chartBody(meta: ChartMeta, points: ChartPoint[], width: number | null): ReactElement {
  if (width === null) return <div className="rpt-chart-fixed">{chartOf(meta, points)}</div>;
  return chartOf(meta, points, { width, height: HEIGHT });
}

export function ReportChart({ view }: { view: ReportView }) {
  const { body, width } = useBodyWidth();
  // The chart follows the figures. Until it has caught up with a new report
  // it shows none: the one before is hidden, not taken down, so the new
  // report's figures do not wait for that either.
  const shown = useDeferredValue(view);
  const { report, records, summary, listPending } = shown;
  // Built again only when the records change, not when the page or the loading line does; never of a list not yet read whole.
  const points = useMemo(() => (listPending ? [] : buildChartPoints(report, records, summary)), [report, records, summary, listPending]);
  const drawn = CHART_META[report];
  const chart = useMemo(() => (drawn && hasChartActivity(points) ? chartBody(drawn, points, width) : null), [drawn, points, width]);
  const meta = CHART_META[view.report];
  if (!meta) return null;
  // Kept up while the list is read whole, so the whole list's chart is drawn after its figures, as a new tab's is.
  const behind = report !== view.report || listPending === true || view.listPending === true;
  return (
    <section className="rpt-panel rpt-chart" aria-label={meta.title}>
      <header className="rpt-panel-head">
        <h3>
          <BarChart3 size={16} /> {meta.title}
        </h3>
        <span className="rpt-badge">{view.periodLabel}</span>
      </header>
      <div ref={body}>
        {chart ? <div hidden={behind}>{chart}</div> : null}
        {behind ? (
          <div className="rpt-chart-pending" />
        ) : chart ? null : (
          <div className="rpt-chart-empty">
            <strong>No Activity in this Filter</strong>
            <span>Records for {view.periodLabel} will appear here automatically.</span>
          </div>
        )}
      </div>
    </section>
  );
}
