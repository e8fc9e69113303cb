// Every signed-in screen whole in Chromium at 1024 x 768 and 1366 x 768, the
// counter at 1920 x 1080 too, on a shop after a month of trade: the window
// layout test's probe (scripts/layout-probe.js) walks the screens here as it
// does in the real window, on the same shop (scripts/layout-shop.sql), and
// this side answers what it asks for (keys, a window size, a screenshot)
// through the browser. With TARVENIX_LAYOUT_SHOTS set, a screenshot of every
// view at every size goes there.
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, expect, test } from 'vitest';
import { openSession, type Session } from './harness';
import { PATIENCE, patient } from './patience';
import { firstStart, write } from './workspace';

const SCRIPTS = join(import.meta.dirname, '..', 'scripts');
const SHOTS = process.env.TARVENIX_LAYOUT_SHOTS;
// The answers the probe waits for after each ask, by the ask's number.
const ANSWERS = ['Pause', 'ScrollLock'];
// xdotool's key names, as the probe writes them, in the browser's.
const KEY_NAMES: Readonly<Record<string, string>> = { Return: 'Enter' };

/** The shop's statements, one by one (each ends with a semicolon at the end of its line). */
function shopStatements(): string[] {
  const text = readFileSync(join(SCRIPTS, 'layout-shop.sql'), 'utf8')
    .split('\n')
    .filter((line) => !line.startsWith('--'))
    .join('\n');
  return text
    .split(/;\s*$/m)
    .map((statement) => statement.trim())
    .filter(Boolean);
}

let s: Session;
beforeEach(async () => {
  s = await openSession();
});
afterEach(async () => {
  await s.close();
});

test('every view is whole with a real shop\'s data at 1024x768, 1366x768 and the counter at 1920x1080', async () => {
  await firstStart(s);
  for (const statement of shopStatements()) await write(s, statement);
  if (SHOTS) mkdirSync(SHOTS, { recursive: true });
  const probe = readFileSync(join(SCRIPTS, 'layout-probe.js'), 'utf8');
  await s.context.addInitScript({
    content: `const PROBE_SIZES = [[1024, 768], [1366, 768], [1920, 1080, 'counter']];\nconst PROBE_SHOTS = ${SHOTS ? 'true' : 'false'};\nconst PROBE_PATIENCE = ${PATIENCE};\n${probe}`,
  });
  const lines: string[] = [];
  let heard: () => void = () => {};
  s.page.on('console', (message) => {
    lines.push(message.text());
    heard();
  });
  const next = (test: (line: string) => boolean, ms: number): Promise<string> =>
    new Promise((found, fail) => {
      const timer = setTimeout(() => fail(new Error(`the probe went quiet; its last lines:\n${lines.slice(-12).join('\n')}`)), ms);
      let seen = 0;
      heard = () => {
        for (; seen < lines.length; seen++) {
          if (!test(lines[seen])) continue;
          clearTimeout(timer);
          found(lines[seen]);
          return;
        }
      };
      heard();
    });
  await s.page.reload();

  let asked = 0;
  for (;;) {
    const line = await next((l) => l.startsWith('[Probe] done') || new RegExp(`^\\[Probe\\] ask ${asked + 1} `).test(l), patient(120_000));
    if (line.startsWith('[Probe] done')) break;
    asked++;
    const what = line.replace(/^\[Probe\] ask \d+ /, '');
    const [kind, ...rest] = what.split(' ');
    if (kind === 'keys') for (const key of rest) await s.page.keyboard.press(KEY_NAMES[key] ?? key);
    else if (kind === 'size') await s.page.setViewportSize({ width: Number(rest[0]), height: Number(rest[1]) });
    else if (kind === 'shot') {
      if (SHOTS) await s.page.screenshot({ path: join(SHOTS, `${rest[0]}.png`) });
    } else throw new Error(`the probe asked for "${what}"`);
    await s.page.keyboard.press(ANSWERS[asked % 2]);
    await next((l) => l === `[Probe] got ${asked}`, patient(30_000));
  }
  const faults = lines.filter((l) => l.startsWith('[Layout] FAIL'));
  expect(faults).toEqual([]);
  expect(lines.find((l) => l.startsWith('[Probe] done'))).toBe('[Probe] done 0');
  expect(lines.filter((l) => l.startsWith('[Layout] ok')).length).toBeGreaterThan(80);
}, patient(600_000));
