// Where a screen's time goes, for BENCH_TRACE=1: each request the page sends
// to the host while the screen opens (when it was sent after the click, how
// long its answer took, how large it was), with each statement's own time in
// the engine beside it.
import type { Session } from '../harness';
import type { EngineTimer } from './engineTimer';

interface Sent {
  /** Milliseconds from the click to the request, and to its answer read. */
  sent: number;
  answered: number;
  bytes: number;
  cmd: string;
  query?: string;
  values?: unknown[];
}

/** Starts recording the page's requests to the host: from now on, each click starts a new record. */
export async function traceRequests(s: Session): Promise<void> {
  await s.page.evaluate(() => {
    const w = window as unknown as { __sent: Sent[]; __clicked: number; fetch: typeof fetch };
    w.__sent = [];
    w.__clicked = performance.now();
    document.addEventListener('click', () => {
      w.__sent = [];
      w.__clicked = performance.now();
    }, true);
    const original = w.fetch.bind(w);
    w.fetch = (async (url: RequestInfo | URL, init?: RequestInit) => {
      const sent = performance.now() - w.__clicked;
      const response = await original(url, init);
      if (url !== '/__ipc') return response;
      const text = await response.text();
      const body = JSON.parse(typeof init?.body === 'string' ? init.body : '{}') as { cmd: string; args?: { query?: string; values?: unknown[] } };
      w.__sent.push({ sent, answered: performance.now() - w.__clicked, bytes: text.length, cmd: body.cmd, query: body.args?.query, values: body.args?.values });
      return new Response(text, { status: response.status, statusText: response.statusText, headers: response.headers });
    }) as typeof fetch;
  });
}

/** The requests since the last click, one line each, a statement's median of three runs in the engine beside it. */
export async function tracedRequests(s: Session, engine: EngineTimer): Promise<string[]> {
  const sent = await s.page.evaluate(() => (window as unknown as { __sent: Sent[] }).__sent);
  const lines: string[] = [];
  for (const each of sent) {
    let inEngine = '';
    if (each.query) {
      const { ms } = await engine.time(each.query, each.values ?? [], 3);
      inEngine = `, ${[...ms].sort((a, b) => a - b)[1].toFixed(2)} ms in the engine`;
    }
    const what = each.query ? each.query.replace(/\s+/g, ' ').slice(0, 80) : each.cmd;
    lines.push(`  +${each.sent.toFixed(0)} to +${each.answered.toFixed(0)} ms, ${each.bytes} B${inEngine}: ${what}`);
  }
  return lines;
}
