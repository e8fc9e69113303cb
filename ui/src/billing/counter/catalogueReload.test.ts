import { describe, expect, it } from 'vitest';
import { objectRows } from '../../shell/rowCursor';
import { catalogueReload, readInTurns, RECENT_READ_MS } from './catalogueReload';

/** A read the test ends by hand, and a clock it moves. */
function setup() {
  const reads: Array<{ end(ok?: boolean): Promise<void> }> = [];
  let clock = 0;
  const gate = catalogueReload(
    () =>
      new Promise<void>((resolve, reject) => {
        reads.push({
          async end(ok = true) {
            if (ok) resolve();
            else reject(new Error('read failed'));
            await new Promise((r) => setTimeout(r, 0));
          },
        });
      }),
    () => clock,
  );
  return { gate, reads, advance: (ms: number) => (clock += ms) };
}

describe('catalogueReload', () => {
  it('requests while a read runs share it; a write meanwhile gets one read after it', async () => {
    const { gate, reads } = setup();
    const first = gate.request();
    const joined = gate.request();
    expect(reads).toHaveLength(1);

    let afterSave = false;
    const save = gate.request(true).then(() => (afterSave = true));
    const secondSave = gate.request(true);
    const focus = gate.request(); // after a write: waits for the read behind it
    expect(reads).toHaveLength(1);

    await reads[0].end();
    await Promise.all([first, joined]);
    expect(reads).toHaveLength(2);
    expect(afterSave).toBe(false);
    await reads[1].end();
    await Promise.all([save, secondSave, focus]);
    expect(afterSave).toBe(true);
    expect(reads).toHaveLength(2);
  });

  it.each([
    { name: 'a new bill just after a read', afterWrite: false, wait: RECENT_READ_MS - 1, reads: 1 },
    { name: 'a window focus a while later', afterWrite: false, wait: RECENT_READ_MS, reads: 2 },
    { name: 'a save just after a read', afterWrite: true, wait: 0, reads: 2 },
  ])('$name reads $reads time(s) in all', async ({ afterWrite, wait, reads: expected }) => {
    const { gate, reads, advance } = setup();
    const first = gate.request();
    await reads[0].end();
    await first;
    advance(wait);
    const next = gate.request(afterWrite);
    if (reads.length > 1) await reads[1].end();
    await next;
    expect(reads).toHaveLength(expected);
  });

  it('a failed read settles its requests and the next request reads again', async () => {
    const { gate, reads, advance } = setup();
    const failed = gate.request();
    await reads[0].end(false);
    await expect(failed).resolves.toBeUndefined();
    advance(RECENT_READ_MS);
    const next = gate.request();
    expect(reads).toHaveLength(2);
    await reads[1].end();
    await next;
  });
});

describe('readInTurns', () => {
  it('keeps the order and lets other work run between slices', async () => {
    const items = Array.from({ length: 4500 }, (_, i) => ({ i }));
    const rows = objectRows(items);
    let between = 0;
    const timer = setTimeout(() => (between = items.length), 0);
    const seenAtEnd: number[] = [];
    const out: unknown[] = [];
    await readInTurns(rows, () => {
      const i = rows.value(0);
      if (i === items.length - 1) seenAtEnd.push(between);
      out.push(i);
    });
    clearTimeout(timer);
    expect(out).toEqual(items.map(({ i }) => i));
    expect(seenAtEnd).toEqual([items.length]);
  });
});
