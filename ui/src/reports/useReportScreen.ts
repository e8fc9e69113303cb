// The reports screen's state: which report over which period, the search and
// the four filters, the page, the loaded rows and what is computed from them.
// Changing the report or the period reads the database again; the search and
// the filters work on the rows already loaded.

import { useCallback, useDeferredValue, useEffect, useMemo, useRef, useState } from 'react';
import { useAppStore } from '../shell/store';
import { EMPTY_SHOP, type ShopProfile } from '../billing/index';
import { shopProfileWithFallbacks } from './shopProfile';
import {
  getReportPeriodLabel, getReportPeriodRange, initialCustomRange, areFiltersActive, periodTextBounds,
  type CustomRange, type PeriodRange,
} from './periods';
import { filterPeriodRecords, limitToPeriod } from './recordFilters';
import type { FilterKey } from './reportCatalogue';
import { keptReportLoads, keptValues } from './reportCache';
import { EMPTY_LOAD, loadDataMark, loadReportSteps, loadSettingsMap, type LoadedReport, type ReportSteps } from './reportData';
import { buildReportBase, figuresOfRecords, listedCountOf, pendingFiguresOf, taxTypeCountsOf } from './reportView';

export const DEFAULT_LOGO = '/favicon.png';
export const FIRST_PAGE_SIZE = 20;

const ALL_FILTERS: Record<FilterKey, string> = { statusFilter: 'ALL', taxTypeFilter: 'ALL', stockFilter: 'ALL', balanceFilter: 'ALL' };

function storedText(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

/**
 * The shop's profile, read as the screen is first drawn: the GST figures are
 * worked out for the shop's GSTIN and state, so its read goes out before the
 * report's and is answered first.
 */
function useShopProfile(): ShopProfile {
  const [profile, setProfile] = useState<ShopProfile>(EMPTY_SHOP);
  const settings = useRef<Promise<Map<string, string>> | null>(null);
  settings.current ??= loadSettingsMap();
  useEffect(() => {
    let live = true;
    settings.current!
      .then((map) => {
        const user = useAppStore.getState().currentUser;
        if (live) setProfile(shopProfileWithFallbacks({ settings: map, user, stored: storedText, defaultLogo: DEFAULT_LOGO }));
      })
      .catch((error) => console.error('Error loading business profile:', error));
    return () => {
      live = false;
    };
  }, []);
  return profile;
}

type ReportLoad = ReturnType<typeof keptReportLoads>;
/** A load shown, and its step: 1 the first, 2 the next, 3 the whole. */
type Shown = { report: string; range: PeriodRange; data: LoadedReport; step: number };

/**
 * How long a click on a tab may wait for the tab's reads before the screen
 * shows it loading. The tab itself is marked at once (see ReportTabs); a
 * period's reads at 100,000 bills are back within it, so the tab is drawn
 * once, with its figures, and not first empty and loading and then again.
 */
export const TAB_WAIT_MS = 150;

const WHOLE_STEP = 3;

/** The reads of a report over a period, asked for before the screen changes to it. */
type Asked = ReportSteps & { report: string; range: PeriodRange };

const ask = (load: ReportLoad, report: string, range: PeriodRange, isAllTime: boolean): Asked => ({
  report, range, ...load(report, periodTextBounds(range, isAllTime)),
});

/** The steps of a load, each with its number; a step that fails or brings nothing is never given. */
function stepsOf(reads: ReportSteps): [number, Promise<LoadedReport | null>][] {
  return [[1, reads.first], [2, reads.next ?? Promise.resolve(null)], [WHOLE_STEP, reads.whole]];
}

/**
 * The rows of the current report, read on every change of report or period:
 * over a period only the rows about it, over all time every row (the screen
 * shows it loading meanwhile). A report and period already read while the
 * screen is open is shown again without reading, unless the file was written
 * since. `open` changes the report once its first step is back, or after
 * `TAB_WAIT_MS` if none is: a tab whose reads are quick appears with its
 * figures, without an empty screen drawn before them. A report read in steps
 * (its figures before its rows, a long list's opening, the GST bills before
 * their lines) shows each step as it comes, unless a later one came first,
 * and the whole load then replaces them.
 */
function useLoadedReport(load: ReportLoad, report: string, range: PeriodRange, isAllTime: boolean) {
  const [loaded, setLoaded] = useState<Shown | null>(null);
  const [loading, setLoading] = useState(false);
  const latest = useRef(0);
  const clicks = useRef(0);
  // The rows `open` brought with the report, which the change of report need not read again.
  const brought = useRef<Shown | null>(null);
  // The reads `open` asked for, which the change of report takes over while they are still coming; the
  // screen's first report is asked for as it is first drawn, so its reads go out before the screen is laid out.
  const asked = useRef<Asked | null>(null);
  const started = useRef(false);
  if (!started.current) {
    started.current = true;
    asked.current = ask(load, report, range, isAllTime);
  }
  useEffect(() => {
    const request = ++latest.current;
    const given = brought.current;
    const steps = asked.current?.report === report && asked.current.range === range ? asked.current : null;
    brought.current = null;
    asked.current = null;
    let shownStep = given?.report === report && given.range === range ? given.step : 0;
    if (shownStep === WHOLE_STEP) {
      setLoading(false);
      return;
    }
    const reads = steps ?? load(report, periodTextBounds(range, isAllTime));
    if (shownStep === 0) setLoading(true);
    for (const [step, read] of stepsOf(reads)) {
      read
        .then((data) => {
          if (!data || step <= shownStep || request !== latest.current) return;
          shownStep = step;
          setLoaded({ report, range, data, step });
          setLoading(false);
        })
        .catch((error) => {
          if (step !== WHOLE_STEP) return; // the whole load still comes
          console.error('Error generating report:', error);
          // A step before the whole is never left standing for a load that will not come.
          if (request === latest.current) {
            if (shownStep > 0) setLoaded(null);
            setLoading(false);
          }
        });
    }
  }, [report, range, isAllTime, load]);
  const open = useCallback(
    (code: string, change: () => void) => {
      const click = ++clicks.current;
      if (code === report) return; // back to the tab shown: a tab clicked before it is not opened
      asked.current = ask(load, code, range, isAllTime);
      const waited = new Promise<null>((resolve) => setTimeout(resolve, TAB_WAIT_MS, null));
      // Whichever step is back first within the wait; a failed read, or a step that brings nothing, is never first.
      const never = new Promise<never>(() => {});
      const got = ([step, read]: [number, Promise<LoadedReport | null>]) =>
        read.then((data) => (data ? { data, step } : never), () => never);
      void Promise.race([...stepsOf(asked.current).map(got), waited]).then((came) => {
        if (click !== clicks.current) return; // another tab was clicked meanwhile
        // The tab before is left now, not when the change is drawn: a step of its reads that comes back
        // in between would otherwise take the place of the rows brought here.
        latest.current++;
        if (came) {
          brought.current = { report: code, range, ...came };
          setLoaded(brought.current);
        } else {
          // Drawn loading from its first frame, not first as an empty tab that looks read.
          setLoading(true);
        }
        change();
      });
    },
    [load, report, range, isAllTime],
  );
  // Rows of another report, or read for another period, never show under this one.
  const data = loaded?.report === report && loaded.range === range ? loaded.data : EMPTY_LOAD;
  return { data, loading, open };
}

export function useReportScreen() {
  const [report, setReport] = useState('GST');
  const [period, setPeriod] = useState('MONTH');
  const [custom, setCustom] = useState<CustomRange>(() => initialCustomRange(new Date()));
  const [search, setSearch] = useState('');
  const [filters, setFilters] = useState(ALL_FILTERS);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(FIRST_PAGE_SIZE);
  const profile = useShopProfile();
  const range = useMemo(() => getReportPeriodRange(period, custom, new Date()), [period, custom]);
  const isAllTime = period === 'ALL';
  const [load] = useState(() => keptReportLoads({ load: (code, bounds) => loadReportSteps(code, undefined, bounds), mark: loadDataMark }));
  const { data, loading, open } = useLoadedReport(load, report, range, isAllTime);
  // While only a list's opening or a period's figures are in, the screen shows the engine's figures (and a list's
  // first page); the rest waits for the whole list.
  const listPending = data.opening !== undefined || data.rowsPending === true;
  // While the GST bills' lines are read, the screen shows the bills and their figures; the rate slabs wait for the lines.
  const linesPending = data.linesPending === true;
  const store = useMemo(() => ({ gstin: profile.gstin, state: profile.state }), [profile.gstin, profile.state]);
  // What is worked out from a load is kept with it: a tab shown again from a kept load gives back the
  // same rows and figures, and the panels, which keep theirs by the same objects, draw them as before.
  const [kept] = useState(keptValues);
  const periodKey = `${report}\n${range.startYmd}\n${range.endYmd}\n${String(isAllTime)}`;
  const { base, periodRows } = useMemo(
    () =>
      kept(data, periodKey, () => {
        const built = buildReportBase(report, data, range, isAllTime);
        return { base: built, periodRows: limitToPeriod(report, built.rows, range, isAllTime) };
      }),
    [kept, data, periodKey, report, range, isAllTime],
  );
  // The box shows each key at once; the records follow as soon as they are counted.
  const searched = useDeferredValue(search);
  // A search typed while a long list is still being read is kept in its box and applied once the list is in.
  const records = useMemo(
    () =>
      listPending
        ? periodRows
        : kept(periodRows, `${report}\n${searched}\n${JSON.stringify(filters)}`, () => filterPeriodRecords(report, periodRows, { search: searched, ...filters })),
    [kept, listPending, periodRows, report, searched, filters],
  );
  // The GST bills shown before their lines and the whole load are one list, and over all time so are
  // their records (no period is applied): the figures are kept apart for the two, the slabs only in the second.
  const { summary, gst } = useMemo(
    () =>
      listPending
        ? { summary: pendingFiguresOf(report, data, store), gst: null }
        : kept(records, `${report}\n${store.gstin}\n${store.state}\n${String(linesPending)}`, () => figuresOfRecords(report, records, base, store, data)),
    [kept, listPending, records, report, base, store, data, linesPending],
  );
  const taxTypeCounts = useMemo(() => taxTypeCountsOf(report, data), [report, data]);

  const resetFilters = useCallback(() => {
    setSearch('');
    setFilters(ALL_FILTERS);
    setPage(1);
  }, []);

  return {
    report,
    period,
    custom,
    search,
    filters,
    page: Math.min(page, Math.max(1, Math.ceil(records.length / pageSize))),
    pageSize,
    profile,
    loaded: data,
    loading,
    range,
    isAllTime,
    periodLabel: getReportPeriodLabel(period, range),
    rows: base.rows,
    /** How many records the whole list holds; null while that is still being read. */
    rowCount: listPending && data.listedCount === undefined ? null : listedCountOf(data, base),
    records,
    /** How many records the filters keep: all of the list's while only its opening is in. */
    recordCount: listPending ? listedCountOf(data, base) : records.length,
    listPending,
    linesPending,
    /** The cards show this report's figures over this period: nothing of it is loading. */
    figuresIn: !loading && data !== EMPTY_LOAD,
    summary,
    gst,
    taxTypeCounts,
    filtersActive: areFiltersActive({ period, search, ...filters }),
    selectReport(code: string) {
      open(code, () => {
        setReport(code);
        resetFilters();
      });
    },
    selectPeriod(code: string) {
      setPeriod(code);
      setPage(1);
    },
    setCustomDate(side: keyof CustomRange, value: string) {
      setCustom((current) => ({ ...current, [side]: value }));
      setPage(1);
    },
    setSearch(value: string) {
      setSearch(value);
      setPage(1);
    },
    setFilter(key: FilterKey, value: string) {
      setFilters((current) => ({ ...current, [key]: value }));
      setPage(1);
    },
    reset() {
      resetFilters();
      setPeriod('MONTH');
    },
    setPage,
    setPageSize(size: number) {
      setPageSize(size);
      setPage(1);
    },
  };
}

export type ReportScreen = ReturnType<typeof useReportScreen>;
