// The sales-trend area chart (SVG only, so it draws under the page's policy).
// It is drawn at the width its body was measured at when the panel was first
// drawn: left to measure its container, the chart library draws nothing until
// its measurement is back, a render after the points.
import type { ReactElement } from 'react';
import { Area, AreaChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { formatCurrency } from '../shell/money';
import { useBodyWidth } from '../shell/useBodyWidth';
import { formatTrendTick, type TrendPoint } from './dashboardStats';

const LINE = '#52377c';
const HEIGHT = 260;

function areaChart(points: readonly TrendPoint[], size?: { width: number; height: number }): ReactElement {
  return (
    <AreaChart data={[...points]} margin={{ top: 10, right: 12, left: 0, bottom: 0 }} {...size}>
      <defs>
        <linearGradient id="db-sales-fill" x1="0" y1="0" x2="0" y2="1">
          <stop offset="0%" stopColor={LINE} stopOpacity={0.3} />
          <stop offset="100%" stopColor={LINE} stopOpacity={0} />
        </linearGradient>
      </defs>
      <CartesianGrid strokeDasharray="3 3" vertical={false} stroke="#eee9f5" />
      <XAxis dataKey="name" tickLine={false} axisLine={false} fontSize={12} />
      <YAxis tickFormatter={(v: number) => formatTrendTick(v)} tickLine={false} axisLine={false} fontSize={12} width={64} />
      <Tooltip formatter={(value) => [formatCurrency(value), 'Sales']} />
      <Area
        type="monotone"
        dataKey="sales"
        stroke={LINE}
        strokeWidth={3}
        fill="url(#db-sales-fill)"
        dot={{ r: 4, fill: LINE }}
        activeDot={{ r: 6 }}
        isAnimationActive={false}
      />
    </AreaChart>
  );
}

export function SalesTrendChart({ points }: { points: readonly TrendPoint[] }) {
  const { body, width } = useBodyWidth();
  return (
    <div ref={body}>
      {!points.some((p) => p.sales > 0) ? (
        <div className="db-chart-empty">
          <strong>No sales data in this period</strong>
          <span>Create invoices to see your sales trend here</span>
        </div>
      ) : (
        <div className="db-chart">
          {width === null ? (
            <ResponsiveContainer width="100%" height="100%">
              {areaChart(points)}
            </ResponsiveContainer>
          ) : (
            areaChart(points, { width, height: HEIGHT })
          )}
        </div>
      )}
    </div>
  );
}
