// How long the start screen and each report tab (over this month, as they
// open) take from the click to their figures, on the large shop of
// benchShop.ts (100,000 invoices of two lines, 20,000 products, 5,000
// customers), beside the honest baseline of each: one statement of exactly
// the figures its cards show, in the fastest form the engine allows, timed in
// the engine itself (reportBaselines.ts) just after the screen's opening in
// every round. The cards are checked equal to the baseline's figures in every
// round; a difference fails the benchmark. GST is also shown again from its
// kept load after the other tabs, which reads nothing. Also printed: the
// host's resident memory over the rounds (the first round its baseline) and
// the page's heap. BENCH_LARGE=1 runs a shop of a million invoices beside the
// 100,000, their rounds taken in turn, and prints each screen's time at a
// million over its time at 100,000 for the same month's bills; BENCH_INVOICES
// sets one size alone. BENCH_TRACE=1 prints, for each screen of the last
// round, the requests it sent after the click (when, how long, how large) and
// each statement's time in the engine: where its time went (the wrapper that
// records them adds to every time). Times are printed, never asserted.
import { loadavg } from 'node:os';
import { readFileSync } from 'node:fs';
import { test } from 'vitest';
import { openSession, type Session } from '../harness';
import { dbFilePath, sql } from '../workspace';
import { openBenchShop, type ShopShape } from './benchShop';
import { openEngineTimer, type EngineTimer } from './engineTimer';
import { figureDifferences, reportBaselines, type Baseline } from './reportBaselines';
import { traceRequests, tracedRequests } from './requestTrace';
import { cardsShown, timeOpen, type OpenTimes, type Ready, type Target } from './screenTiming';

const SIZES = process.env.BENCH_INVOICES ? [Number(process.env.BENCH_INVOICES)] : process.env.BENCH_LARGE ? [100_000, 1_000_000] : [100_000];
const PRODUCTS = 20_000;
const CUSTOMERS = 5_000;
const RUNS = Number(process.env.BENCH_RUNS ?? 8);
const TRACE = Boolean(process.env.BENCH_TRACE);
/** Each baseline's runs in a round: its time there is their median. */
const BASELINE_RUNS = 5;

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
/** Resident memory of a process, in MB. */
const residentMb = (pid: number) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) / 1024;
const load = () => loadavg()[0].toFixed(1);

interface Screen {
  name: string;
  target: Target;
  ready: Ready;
  /** Its baseline's name. */
  baseline: string;
}

// Screens are opened from the sidebar and the tabs, as a user does: the page's own start-up is not counted.
const SCREENS: Screen[] = [
  { name: 'dashboard', target: { link: 'Dashboard' }, ready: 'dashboard', baseline: 'dashboard' },
  { name: 'GST', target: { link: 'Reports' }, ready: 'report', baseline: 'GST' },
  ...(
    [
      ['SALES', 'Sales Report'], ['P&L', 'Profit & Loss'], ['EXPENSES', 'Expenses'], ['CUSTOMERS', 'Customer Balances'],
      ['STOCK', 'Stock / Inventory'], ['DAYBOOK', 'Day Book'], ['CASHFLOW', 'Cash Flow'],
    ] as const
  ).map(([code, tab]): Screen => ({ name: code, target: { tab }, ready: 'report', baseline: code })),
  // Back to the first tab: its load of this round is kept, so the tab is shown again without a read.
  { name: 'GST kept', target: { tab: 'GST Collection' }, ready: 'report', baseline: 'GST' },
];

/** One shop's session and what its rounds measured. */
interface Shop {
  invoices: number;
  s: Session;
  engine: EngineTimer;
  baselines: Record<string, Baseline>;
  shown: Record<string, number[]>;
  whole: Record<string, number[]>;
  /** Each screen's baseline, timed beside it in the same round. */
  baselineMs: Record<string, number[]>;
  hostMb: number[];
  pageMb: number[];
  heap: () => Promise<number>;
}

const perScreen = () => Object.fromEntries(SCREENS.map(({ name }) => [name, [] as number[]]));

async function openShop(invoices: number): Promise<Shop> {
  const s = await openSession();
  const shape: ShopShape = { invoices, products: PRODUCTS, customers: CUSTOMERS };
  const started = performance.now();
  const how = await openBenchShop(s, shape);
  console.log(`${invoices} invoices: ${how === 'cached' ? 'copied from the cache' : 'filled and cached'} in ${((performance.now() - started) / 1000).toFixed(0)} s`);
  await s.page.goto(s.harness.url + '/expenses');
  await s.page.getByRole('heading', { name: 'Expense Manager' }).waitFor({ timeout: 120_000 });
  await s.page.waitForLoadState('networkidle'); // the start's own reads, the repair of old bills among them
  if (TRACE) await traceRequests(s);
  const cdp = await s.page.context().newCDPSession(s.page);
  return {
    invoices, s, engine: openEngineTimer(dbFilePath(s)), baselines: reportBaselines(new Date()),
    shown: perScreen(), whole: perScreen(), baselineMs: perScreen(), hostMb: [], pageMb: [],
    // The page's live heap: what its objects still hold once the garbage is collected.
    async heap() {
      await cdp.send('HeapProfiler.collectGarbage');
      return ((await cdp.send('Runtime.getHeapUsage')) as { usedSize: number }).usedSize / 1e6;
    },
  };
}

/** One round of every screen on `shop`, each followed by its baseline; throws when a screen's figures are not its baseline's. */
async function round(shop: Shop, run: number): Promise<void> {
  const traced: string[] = [];
  for (const screen of SCREENS) {
    const times: OpenTimes = await timeOpen(shop.s, screen.target, screen.ready, PRODUCTS);
    const cards = await cardsShown(shop.s, screen.ready);
    if (TRACE && run === RUNS - 1) traced.push(`${screen.name}, shown at ${times.shown.toFixed(0)} ms:`, ...(await tracedRequests(shop.s, shop.engine)));
    const baseline = shop.baselines[screen.baseline];
    const timed = await shop.engine.time(baseline.sql, baseline.values, BASELINE_RUNS);
    const differences = figureDifferences(cards, baseline.figures(timed.rows));
    if (differences.length > 0) {
      throw new Error(`FIGURES DIFFER: ${screen.name} at ${shop.invoices} invoices, round ${run + 1}, is not its baseline:\n  ${differences.join('\n  ')}`);
    }
    shop.shown[screen.name].push(times.shown);
    shop.whole[screen.name].push(times.whole);
    shop.baselineMs[screen.name].push(median(timed.ms));
  }
  shop.hostMb.push(residentMb(shop.s.harness.pid));
  shop.pageMb.push(await shop.heap());
  const text = SCREENS.map(({ name }) => {
    const [shown, whole] = [shop.shown[name][run], shop.whole[name][run]];
    return `${name} ${shown.toFixed(0)}${whole - shown >= 1 ? `/${whole.toFixed(0)}` : ''} ms (${shop.baselineMs[name][run].toFixed(1)})`;
  });
  console.log(`${shop.invoices} invoices, run ${run + 1}, load ${load()}: ${text.join(', ')}; host ${shop.hostMb[run].toFixed(0)} MB, page heap ${shop.pageMb[run].toFixed(0)} MB`);
  if (traced.length > 0) console.log(`${shop.invoices} invoices, the requests of each screen after its click:\n${traced.join('\n')}`);
}

/** The median over the rounds of each round's own ratio: a machine whose speed drifts moves both sides alike. */
const ratioOf = (times: number[], bases: number[]) => median(times.map((t, run) => t / bases[run]));

function report(shop: Shop, month: number): void {
  console.log(`\n${shop.invoices} invoices (${shop.invoices * 2} lines, ${month} bills this month), ${PRODUCTS} products, ${CUSTOMERS} customers; median of ${RUNS}:`);
  for (const { name } of SCREENS) {
    const [shown, whole, base] = [shop.shown[name], shop.whole[name], shop.baselineMs[name]];
    const later = median(whole) - median(shown) >= 1 ? `; all in at ${median(whole).toFixed(0)} ms (${ratioOf(whole, base).toFixed(1)}×)` : '';
    console.log(
      `${name}: to its figures ${median(shown).toFixed(0)} ms, ${ratioOf(shown, base).toFixed(1)}× its baseline (${median(base).toFixed(2)} ms in the engine, the same figures)${later}`,
    );
  }
  const [first, last, most] = [shop.hostMb[0], shop.hostMb[RUNS - 1], Math.max(...shop.hostMb)];
  console.log(
    `host resident over ${RUNS} rounds: ${shop.hostMb.map((mb) => mb.toFixed(0)).join(' → ')} MB; last ${(last / first).toFixed(2)}× and highest ${(most / first).toFixed(2)}× the first round`,
  );
  console.log(`page heap after each round: ${shop.pageMb.map((mb) => mb.toFixed(0)).join(' → ')} MB; highest ${Math.max(...shop.pageMb).toFixed(0)} MB`);
}

test(`the start screen and the reports at ${SIZES.join(' and ')} invoices, beside their baselines`, async () => {
  const shops: Shop[] = [];
  try {
    for (const invoices of SIZES) shops.push(await openShop(invoices));
    const loads = [load()];
    // The sizes' rounds in turn, so that a ratio between them is of times the machine took in the same minutes.
    for (let run = 0; run < RUNS; run++) for (const shop of shops) await round(shop, run);
    loads.push(load());
    for (const shop of shops) {
      const [{ n }] = await sql(shop.s, 'SELECT COUNT(*) AS n FROM invoices WHERE created_at >= ? AND created_at < ?', shop.baselines.SALES.values);
      report(shop, Number(n));
    }
    if (shops.length === 2) {
      const [small, large] = shops;
      console.log(`\nat ${large.invoices} invoices over ${small.invoices}, the same month's bills (median of the rounds' own ratios), load ${loads.join(' to ')}:`);
      for (const { name } of SCREENS) {
        const ratio = (list: (shop: Shop) => number[]) => ratioOf(list(large), list(small)).toFixed(2);
        console.log(`${name}: ${ratio((shop) => shop.shown[name])}× to its figures, its baseline ${ratio((shop) => shop.baselineMs[name])}×`);
      }
    }
  } finally {
    for (const shop of shops) {
      shop.engine.close();
      await shop.s.close();
    }
  }
}, 3_600_000); // a million invoices filled on a loaded machine, then rounds at both sizes
