// The sales-trend area chart (SVG only, so it draws under the page's policy).
import { Area, AreaChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { formatCurrency } from '../shell/money';
import { formatTrendTick, type TrendPoint } from './dashboardStats';

const LINE = '#52377c';

export function SalesTrendChart({ points }: { points: readonly TrendPoint[] }) {
  if (!points.some((p) => p.sales > 0)) {
    return (
      <div className="db-chart-empty">
        <strong>No sales data in this period</strong>
        <span>Create invoices to see your sales trend here</span>
      </div>
    );
  }
  return (
    <div className="db-chart">
      <ResponsiveContainer width="100%" height="100%">
        <AreaChart data={[...points]} margin={{ top: 10, right: 12, left: 0, bottom: 0 }}>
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
      </ResponsiveContainer>
    </div>
  );
}
