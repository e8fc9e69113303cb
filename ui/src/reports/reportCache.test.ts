import { describe, expect, it } from 'vitest';
import { EMPTY_LOAD, type LoadedReport } from './reportData';
import { KEPT_LOADS, KEPT_ROWS, keptReportLoads, type ReportLoaders } from './reportCache';
import type { DateTextBounds } from '../shell/dates';

type Whole = (report: string, bounds: DateTextBounds | null) => Promise<LoadedReport>;

/** The kept loads of loads that come whole, in one step, given as their whole loads. */
function keptWhole({ load, mark }: { load: Whole; mark: ReportLoaders['mark'] }): Whole {
  const kept = keptReportLoads({ load: (report, bounds) => ({ first: Promise.resolve(null), whole: load(report, bounds) }), mark });
  return (report, bounds) => kept(report, bounds).whole;
}

const MARCH = { from: '2026-02-27', before: '2026-04-03' };
const APRIL = { from: '2026-03-30', before: '2026-05-03' };

/** Loads that say which read made them, and a mark the test moves. */
function loaders(initialMark: string | null) {
  const state = { mark: initialMark, reads: [] as string[] };
  const load = keptWhole({
    load: async (report, bounds) => {
      state.reads.push(`${report} ${bounds?.from ?? 'all'}`);
      return { ...EMPTY_LOAD, listedCount: state.reads.length } as LoadedReport;
    },
    mark: async () => state.mark,
  });
  return { state, load };
}

/** Loads that count their reads, and marks the test answers one by one. */
function heldMarks() {
  const marks: ((mark: string) => void)[] = [];
  const reads: string[] = [];
  const load = keptWhole({
    load: async (report) => {
      reads.push(report);
      return { ...EMPTY_LOAD, listedCount: reads.length } as LoadedReport;
    },
    mark: () => new Promise<string>((resolve) => marks.push(resolve)),
  });
  return { marks, reads, load };
}

describe('the loads kept while the reports screen is open', () => {
  it('gives a report and period read before again while the file is unchanged, and reads again after a write', async () => {
    const { state, load } = loaders('7:0');
    const first = await load('GST', MARCH);
    await load('SALES', MARCH);
    await load('GST', APRIL);
    expect(await load('GST', MARCH)).toBe(first);
    expect(state.reads).toEqual(['GST 2026-02-27', 'SALES 2026-02-27', 'GST 2026-03-30']);
    state.mark = '8:0';
    expect(await load('GST', MARCH)).not.toBe(first);
    expect(state.reads).toHaveLength(4);
  });

  it.each([
    ['on a secondary counter (no mark)', null, MARCH],
    ['over all time', '7:0', null],
  ])('reads every time %s', async (_, mark, bounds) => {
    const { state, load } = loaders(mark);
    await load('STOCK', bounds);
    await load('STOCK', bounds);
    expect(state.reads).toHaveLength(2);
  });

  it(`keeps the ${KEPT_LOADS} last used`, async () => {
    const { state, load } = loaders('1:0');
    const reports = Array.from({ length: KEPT_LOADS + 1 }, (_, i) => `R${i}`);
    for (const report of reports) await load(report, MARCH);
    await load('R1', MARCH); // kept, and now the newest
    await load(reports[KEPT_LOADS], MARCH);
    expect(state.reads).toHaveLength(KEPT_LOADS + 1);
    await load('R0', MARCH); // the oldest went when the last came in
    expect(state.reads).toHaveLength(KEPT_LOADS + 2);
  });

  it(`keeps no more than ${KEPT_ROWS} rows in all: the oldest loads go first, a larger load is not kept`, async () => {
    const reads: string[] = [];
    const sized: Record<string, number> = { SMALL: 10, HALF: KEPT_ROWS / 2, HUGE: KEPT_ROWS + 1 };
    const load = keptWhole({
      load: async (report) => {
        reads.push(report);
        const size = sized[report.split(' ')[0]];
        return { ...EMPTY_LOAD, rows: new Array(size - 1).fill({}), ledger: [{}] };
      },
      mark: async () => '1:0',
    });
    for (const report of ['SMALL', 'HALF a', 'HALF b', 'HALF a', 'SMALL']) await load(report, MARCH);
    // the second half made it more than the budget: the small one, the oldest, went; the first half stayed
    expect(reads).toEqual(['SMALL', 'HALF a', 'HALF b', 'SMALL']);
    await load('HUGE', MARCH);
    await new Promise((resolve) => setTimeout(resolve, 0)); // its mark after the read is back: not kept
    await load('HUGE', MARCH);
    expect(reads.filter((r) => r === 'HUGE')).toHaveLength(2);
    // and pushed nothing out: the first half and the small one, read last, are still there
    await load('HALF a', MARCH);
    await load('SMALL', MARCH);
    expect(reads).toHaveLength(6);
  });

  it('reads a load not kept at once, the screen\'s first one beside the mark it compares with', async () => {
    const { marks, reads, load } = heldMarks();
    const first = load('GST', MARCH);
    await Promise.resolve();
    expect([marks.length, reads]).toEqual([1, ['GST']]); // the mark asked for first, the rows not waiting for it
    marks[0]('1:0');
    await first;
    await Promise.resolve();
    marks[1]('1:0'); // the mark after it
    // another report: its rows are read while its mark is still out
    await expect(load('SALES', MARCH)).resolves.toMatchObject({ listedCount: 2 });
    expect(marks).toHaveLength(3);
  });

  it('gives a load asked for again after its rows are back, while its mark after them is still out, the same load', async () => {
    const { marks, reads, load } = heldMarks();
    const first = load('DAYBOOK', MARCH);
    marks[0]('1:0');
    const data = await first;
    await Promise.resolve();
    expect(marks).toHaveLength(2); // the mark after the rows is asked for, not back
    expect(await load('DAYBOOK', MARCH)).toBe(data);
    marks[1]('1:0');
    await new Promise((resolve) => setTimeout(resolve, 0));
    const again = load('DAYBOOK', MARCH); // kept now: its mark is read, the rows are not
    marks[2]('1:0');
    expect(await again).toBe(data);
    expect(reads).toEqual(['DAYBOOK']);
  });

  it.each([
    ['the file is unchanged from before the read to after it', '1:0', 1],
    ['the file was written during the read', '2:0', 2],
  ])('keeps a load when %s', async (_, after, reads) => {
    let mark = '1:0';
    let count = 0;
    const load = keptWhole({
      load: async () => {
        count++;
        mark = after; // a write, or none, while the rows are read
        return EMPTY_LOAD;
      },
      mark: async () => mark,
    });
    await load('EXPENSES', MARCH);
    await new Promise((resolve) => setTimeout(resolve, 0)); // the mark after the read is back
    await load('EXPENSES', MARCH);
    expect(count).toBe(reads);
  });

  it.each([
    ['a period', MARCH],
    ['all time', null],
  ])('gives a load of %s asked for again while it is read the same read', async (_, bounds) => {
    const { state, load } = loaders('1:0');
    const [a, b] = await Promise.all([load('STOCK', bounds), load('STOCK', bounds)]);
    expect(a).toBe(b);
    expect(state.reads).toHaveLength(1);
  });

  it('keeps nothing of a failed load', async () => {
    let fail = true;
    const load = keptWhole({
      load: async () => {
        if (fail) throw new Error('locked');
        return EMPTY_LOAD;
      },
      mark: async () => '1:0',
    });
    await expect(load('GST', MARCH)).rejects.toThrow('locked');
    fail = false;
    await expect(load('GST', MARCH)).resolves.toBe(EMPTY_LOAD);
  });
});
