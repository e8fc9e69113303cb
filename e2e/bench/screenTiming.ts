// Times taken inside the page: from a click on a link or a report tab to the
// screen showing its figures, and the figures its cards show.
import type { Session } from '../harness';

export type Ready = 'report' | 'dashboard';

/** A sidebar link by its text, or a report tab by its label. */
export type Target = { link: string } | { tab: string };

export interface OpenTimes {
  /** Milliseconds from the click to the screen's figures. */
  shown: number;
  /** To nothing busy left on it: its lists, slabs and rows all in. */
  whole: number;
}

/**
 * Milliseconds from a click on the element to the screen showing its figures,
 * both in the page, as the aggregates are timed: the driver's own round trips
 * (finding the element, the polling for the figures) are not the screen's
 * time. A tab is ready only once it is the one pressed (the screen may keep
 * the tab before it until the new one's reads are back) and its cards are no
 * longer busy: they show its figures over its period. The start screen is ready when
 * its products figure (`products`, the shop's count) and its chart are drawn.
 * `whole` is when, ready, the screen has nothing busy left (the GST bills'
 * lines, a long list, a table's rows still being read).
 */
export async function timeOpen(s: Session, target: Target, ready: Ready, products: number): Promise<OpenTimes> {
  return s.page.evaluate(
    async ({ target, ready, products }) => {
      const element =
        'link' in target
          ? [...document.querySelectorAll('a')].find((a) => a.textContent?.trim() === target.link)
          : [...document.querySelectorAll('.rp-tab')].find((t) => t.textContent?.includes(target.tab));
      if (!(element instanceof HTMLElement)) throw new Error(`nothing to click for ${JSON.stringify(target)}`);
      const isReady = (): boolean => {
        if (element.getAttribute('aria-pressed') === 'false') return false;
        if (ready === 'dashboard') {
          return document.querySelector('.db-card:nth-child(4) .db-card-value')?.textContent === String(products) && !!document.querySelector('.db-chart svg');
        }
        return document.querySelector('.rpt-cards')?.getAttribute('aria-busy') === 'false';
      };
      // Clicked on a quiet page, as the aggregates are timed: what the screen before it still draws
      // (a chart laid out after its figures show) is that screen's work, not this one's.
      await new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => requestIdleCallback(() => resolve(), { timeout: 2_000 }))));
      const start = performance.now();
      let shown = 0;
      element.click();
      await new Promise<void>((resolve, reject) => {
        const check = () => {
          if (!isReady()) return;
          if (shown === 0) shown = performance.now() - start;
          if (document.querySelector('.rp-screen [aria-busy="true"]')) return;
          observer.disconnect();
          clearInterval(timer);
          clearTimeout(limit);
          resolve();
        };
        const observer = new MutationObserver(check);
        observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
        const timer = setInterval(check, 4);
        const limit = setTimeout(() => reject(new Error(`not ready after 180 s: ${JSON.stringify(target)}`)), 180_000);
      });
      return { shown, whole: performance.now() - start };
    },
    { target, ready, products },
  );
}

/** The figures the screen's cards show, by each card's label as written. */
export async function cardsShown(s: Session, ready: Ready): Promise<Record<string, string>> {
  return s.page.evaluate((ready) => {
    const [card, label, value] = ready === 'dashboard' ? ['.db-card', '.db-card-label', '.db-card-value'] : ['.rpt-card', '.rpt-card-label', '.rpt-card-value'];
    const shown: Record<string, string> = {};
    for (const each of document.querySelectorAll(card)) shown[each.querySelector(label)?.textContent?.trim() ?? ''] = each.querySelector(value)?.textContent?.trim() ?? '';
    return shown;
  }, ready);
}
