// The layout window test's probe (scripts/layout-window-test), run in the real
// window through TARVENIX_TEST_PROBE. It walks the signed-in screens and their
// dialogs at each window size the test gives it and writes one console line
// per finding, which the test reads from the window's log:
//   [Probe] ask <n> <what>  the test does <what> outside the page (keys, a
//                        screenshot, a window size), then answers with a key
//   [Probe] got <n>      the answer to ask <n> came
//   [Layout] FAIL <view> <size>: <what>
//   [Layout] ok <view> <size>
//   [Probe] done <failures>
// The test puts `const PROBE_SIZES = [...]`, `const PROBE_SHOTS = bool` and
// `const PROBE_PATIENCE = <the load factor>` in front of this file.
(() => {
  'use strict';
  if (window.top !== window) return;
  /* global PROBE_SIZES, PROBE_SHOTS, PROBE_PATIENCE */
  // The machine's load factor, which the tests' own waits take too: a busy
  // machine stretches every wait of the walk instead of failing it.
  const patience = typeof PROBE_PATIENCE === 'number' && PROBE_PATIENCE >= 1 ? PROBE_PATIENCE : 1;
  const say = (line) => console.info(line);
  // The test answers ask n, once done, with ANSWERS[n % 2]: keys every
  // keyboard map has (for a key the map lacks xdotool maps one for a moment,
  // and the window may read it after the map went back and never see it).
  // The test sends its answer again until it sees `got`; a second copy that
  // comes late finds the next ask waiting for the other key and is dropped.
  const ANSWERS = ['Pause', 'ScrollLock'];
  let asks = 0;
  let release = null;
  window.addEventListener(
    'keydown',
    (e) => {
      if (!ANSWERS.includes(e.key)) return;
      e.preventDefault();
      e.stopImmediatePropagation();
      if (!release || release.key !== e.key) return;
      const { n, done } = release;
      release = null;
      say(`[Probe] got ${n}`);
      done();
    },
    true,
  );
  // Keys that never come back mean the window's keyboard left the page.
  const ask = (what, ms = 60000) =>
    new Promise((resolve, reject) => {
      const n = ++asks;
      const timer = setTimeout(() => reject(new Error(`"${what}" never came back: the keyboard left the page`)), ms * patience);
      release = {
        n,
        key: ANSWERS[n % 2],
        done: () => {
          clearTimeout(timer);
          resolve();
        },
      };
      say(`[Probe] ask ${n} ${what}`);
    });

  // The window has no network here: while `updateOffer` is set, the page's
  // own look at the maker's release manifest is answered with it.
  let updateOffer = null;
  const pageFetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const url = typeof input === 'string' ? input : input instanceof Request ? input.url : String(input);
    if (updateOffer && /\/api\/check_update\.php$/.test(url))
      return Promise.resolve(new Response(JSON.stringify(updateOffer), { status: 200, headers: { 'Content-Type': 'application/json' } }));
    return pageFetch(input, init);
  };
  const OFFER = {
    status: 'available',
    latest_version: '9.4.0',
    update_url: 'https://downloads.vantorelli.example/releases/TarvenixPro-9.4.0-Setup-x64.exe',
    sha256: 'ab'.repeat(32),
    release_date: '2026-11-28',
    notes: Array.from({ length: 12 }, (_, i) => `Release note line ${i + 1}: faster GST returns, thermal receipts with longer shop names and addresses, and safer backups`).join('\n'),
    fixes: Array.from({ length: 8 }, (_, i) => `Fix ${i + 1}: the stock adjustment dialog keeps the batch and expiry of pharmacy products across long sessions`),
    mandatory: false,
  };

  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const settle = async () => {
    await document.fonts.ready;
    // Entrance animations of the screens and dialogs last under half a second.
    const animations = () => document.getAnimations().filter((a) => a.playState === 'running' && a.effect?.getTiming().iterations !== Infinity);
    for (let i = 0; i < 100 && animations().length > 0; i++) await new Promise((r) => setTimeout(r, 20));
    await frame();
    await frame();
  };
  const until = async (what, test, ms = 15000) => {
    const end = performance.now() + ms * patience;
    for (;;) {
      const value = test();
      if (value) return value;
      if (performance.now() > end) throw new Error(`gave up waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 25));
    }
  };
  const q = (sel, root = document) => root.querySelector(sel);
  const qa = (sel, root = document) => Array.from(root.querySelectorAll(sel));
  const byText = (sel, text, root = document) => qa(sel, root).find((e) => e.textContent.replace(/\s+/g, ' ').trim().includes(text));

  let failures = 0;
  let size = '';
  const fail = (view, what) => {
    failures++;
    say(`[Layout] FAIL ${view} ${size}: ${what}`);
  };

  const describe = (el) => {
    const name = el.getAttribute('aria-label') || el.getAttribute('title') || el.textContent.replace(/\s+/g, ' ').trim().slice(0, 40);
    const kind = el instanceof HTMLInputElement ? `[${el.type}]` : '';
    return `${el.tagName.toLowerCase()}${kind}${el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\s+/).join('.') : ''} "${name}"`;
  };

  // Brings the element up within each box that scrolls it up and down (to the
  // box's middle, clear of sticky heads), never sideways: what a box cuts at
  // its side stays cut.
  const bringUp = (el) => {
    for (let p = el.parentElement; p; p = p.parentElement) {
      if (!/auto|scroll/.test(getComputedStyle(p).overflowY) || p.scrollHeight <= p.clientHeight + 1) continue;
      const r = el.getBoundingClientRect();
      const c = p.getBoundingClientRect();
      const top = c.top + p.clientTop;
      if (r.top < top + 72 || r.bottom > top + p.clientHeight - 8) p.scrollTop += r.top + r.height / 2 - (top + p.clientHeight / 2);
    }
  };

  // Whether the whole element is on screen: inside the window, not cut off by
  // a scrolling or clipping ancestor, and not covered at its middle.
  const visibleProblem = (el) => {
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) return 'has no size (hidden)';
    const vw = document.documentElement.clientWidth;
    const vh = document.documentElement.clientHeight;
    if (r.left < -0.5 || r.top < -0.5 || r.right > vw + 0.5 || r.bottom > vh + 0.5)
      return `lies outside the ${vw}x${vh} window at ${Math.round(r.left)},${Math.round(r.top)}-${Math.round(r.right)},${Math.round(r.bottom)}`;
    for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
      const s = getComputedStyle(p);
      if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
      const c = p.getBoundingClientRect();
      const left = c.left + p.clientLeft;
      const top = c.top + p.clientTop;
      if (r.left < left - 0.5 || r.right > left + p.clientWidth + 0.5 || r.top < top - 0.5 || r.bottom > top + p.clientHeight + 0.5)
        return `is cut off by ${describe(p)} (needs scrolling there)`;
    }
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    if (hit && hit !== el && !el.contains(hit) && !hit.contains(el)) return `is covered by ${describe(hit)}`;
    return null;
  };

  // Whether each corner and the middle of the element show the element itself.
  const coveredBy = (el) => {
    const r = el.getBoundingClientRect();
    const inset = Math.min(3, r.width / 4, r.height / 4);
    for (const [x, y] of [[r.left + r.width / 2, r.top + r.height / 2], [r.left + inset, r.top + inset], [r.right - inset, r.top + inset], [r.left + inset, r.bottom - inset], [r.right - inset, r.bottom - inset]]) {
      const hit = document.elementFromPoint(x, y);
      // A notice floats above the frame for a moment, by design.
      if (hit && hit !== el && !el.contains(hit) && !hit.contains(el) && !hit.closest('.toast-container')) return hit;
    }
    return null;
  };

  // A box that clips or scrolls sideways and is narrower than what it holds
  // cuts it (a table whose last columns need a sideways scroll, a button
  // whose words run past it): some element of it lies past its side. What
  // only decorates (a glow drawn past a card's corner) is no element; a text
  // cut with an ellipsis is looked at below.
  const frameBoxes = (el) => el === document.documentElement || el === document.body || el.matches('.app-column, .app-main, .app-content');
  const shown = (el) => {
    const r = el.getBoundingClientRect();
    return r.width > 1 && r.height > 1 && getComputedStyle(el).visibility !== 'hidden';
  };
  const cutSideways = () =>
    qa('body *').flatMap((box) => {
      if (frameBoxes(box) || box.matches('input, textarea, select, option') || box.closest('.barcode-print-grid')) return [];
      if (box.clientWidth === 0 || box.scrollWidth <= box.clientWidth + 1) return [];
      const s = getComputedStyle(box);
      if (s.overflowX === 'visible' || s.textOverflow === 'ellipsis') return [];
      const left = box.getBoundingClientRect().left + box.clientLeft;
      const past = qa('*', box).filter((e) => e instanceof HTMLElement && shown(e) && (e.getBoundingClientRect().right > left + box.clientWidth + 1 || e.getBoundingClientRect().left < left - 1));
      return past.length > 0 ? [[box, past[past.length - 1]]] : [];
    });

  // What a box does not clip still may not run past its side: a table wider
  // than its card is drawn over the card beside it. Each element is held to
  // its parent's box; what is placed on its own (absolutely, fixed) is not.
  const runsPast = () =>
    qa('body *').flatMap((el) => {
      const parent = el.parentElement;
      if (!(el instanceof HTMLElement) || !parent || frameBoxes(parent) || !shown(el)) return [];
      const s = getComputedStyle(el);
      const ps = getComputedStyle(parent);
      if (/absolute|fixed/.test(s.position) || ps.display === 'inline' || ps.display === 'contents' || ps.overflowX !== 'visible' || el.closest('svg, .barcode-print-grid')) return [];
      const box = parent.getBoundingClientRect();
      const right = box.left + parent.clientLeft + parent.clientWidth;
      const over = el.getBoundingClientRect().right - right;
      return over > 1.5 && parent.clientWidth > 0 ? [[el, parent, Math.round(over)]] : [];
    });

  // The screen's frame and the counter's bar are read whole: no word there is
  // cut (an ellipsis, a name squeezed to nothing), whatever it says on hover.
  const HEADS = '.app-header, .pos-header, .screen-head';
  const cutInHeads = () =>
    qa(HEADS).flatMap((head) =>
      qa('*', head).filter((el) => {
        if (![...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== '')) return false;
        if (el.matches('input, textarea, select, option') || el.getClientRects().length === 0) return false;
        const s = getComputedStyle(el);
        if (s.visibility === 'hidden' || (s.position === 'absolute' && s.clip !== 'auto')) return false;
        // Glyphs may reach a pixel or two past a tight line box; a clamped line is more.
        return (el.clientWidth < 2 && el.clientHeight >= 2) || el.scrollWidth > el.clientWidth + 1 || (s.overflowY !== 'visible' && el.scrollHeight > el.clientHeight + 4);
      }),
    );

  // What stays put while the screen scrolls under it (the frame's header, a
  // sticky bar) hides what passes beneath: no row shows through it, and
  // nothing of the screen is drawn over its controls.
  const opaque = (el) => {
    const m = /rgba?\(([^)]+)\)/.exec(getComputedStyle(el).backgroundColor);
    const alpha = m ? m[1].split(/[ ,/]+/).filter(Boolean)[3] : undefined;
    return m && (alpha === undefined || Number(alpha) >= 0.999);
  };
  const stuck = () => qa('body *').filter((el) => getComputedStyle(el).position === 'sticky' && el.getClientRects().length > 0);
  const headControls = () =>
    qa('.app-header :is(button, input, a[href], .header-user-name, .header-user-role)').filter((el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden');
  const frameHeadProblems = (view) => {
    for (const el of stuck()) if (!opaque(el)) fail(view, `the screen shows through ${describe(el)}: its background is ${getComputedStyle(el).backgroundColor}`);
    const column = q('.app-column');
    // A dialog or the counter covers the frame on purpose.
    if (!column || !q('.app-header') || q(dialogSel) || q('.pos-terminal')) return;
    const reported = new Set();
    const room = column.scrollHeight - column.clientHeight;
    for (const at of [0, 0.25, 0.5, 0.75, 1].map((f) => Math.round(room * f))) {
      column.scrollTop = at;
      for (const el of headControls()) {
        const hit = coveredBy(el);
        if (!hit || reported.has(el)) continue;
        reported.add(el);
        fail(view, `the header's ${describe(el)} is drawn over by ${describe(hit)} with the screen scrolled ${at} px`);
      }
    }
    column.scrollTop = 0;
  };

  // Texts cut with an ellipsis must carry their whole text on hover; a label's
  // 1:1 preview shows what the printed label cuts.
  const cutTexts = (root) =>
    qa('*', root).filter((el) => {
      if (!el.firstChild || el.closest('.barcode-print-grid')) return false;
      const s = getComputedStyle(el);
      if (s.textOverflow !== 'ellipsis' || s.overflowX === 'visible' || el.scrollWidth <= el.clientWidth + 1) return false;
      const text = el.textContent.trim();
      for (let p = el; p; p = p.parentElement) if (p.title && p.title.includes(text)) return false;
      return true;
    });

  // A closed select cuts a choice too wide for its box, with no ellipsis: it
  // must fit, or the select carry the choice's whole text on hover.
  const measure = document.createElement('canvas').getContext('2d');
  const cutSelects = (root) =>
    qa('select', root).filter((el) => {
      const choice = el.selectedOptions[0];
      if (!choice || el.getClientRects().length === 0 || el.title.includes(choice.text.trim())) return false;
      const s = getComputedStyle(el);
      measure.font = `${s.fontStyle} ${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
      // The engine's arrow takes room beside the padding unless the page draws its own.
      const arrow = s.appearance === 'none' || s.webkitAppearance === 'none' ? 0 : 20;
      const room = el.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight) - arrow;
      return measure.measureText(choice.text.trim()).width > room + 1;
    });

  // The page's own boxes, and whatever scrolls inside a dialog: a dialog's
  // fields never need a sideways scroll.
  const wideScrollers = () =>
    [
      document.documentElement,
      ...qa('.app-column, .app-main, .app-content'),
      ...qa(`${dialogSel}, ${dialogSel} *`).filter((el) => /auto|scroll/.test(getComputedStyle(el).overflowX)),
    ].filter((el) => el.scrollWidth > el.clientWidth + 1);

  // Amounts read as the one money helper writes them, "₹" and the amount in
  // Indian digit grouping with two decimals (₹12,34,567.50), never "Rs." or
  // "₹-"; and a count of one takes the singular ("1 Invoice"). A label's
  // preview shows the printed label's own forms, a chart's ticks are short
  // (drawn in the chart's svg, and measured in a span off the page).
  const COUNTED_NOUNS = ['bill', 'invoice', 'item', 'entrie', 'record', 'user', 'customer', 'product', 'vendor', 'receipt', 'payment', 'line', 'unit',
    'day', 'backup', 'label', 'copie', 'partie', 'account', 'transaction', 'sale', 'purchase', 'expense', 'document', 'file', 'location', 'hour',
    'minute', 'month', 'year', 'week', 'row', 'result', 'page', 'categorie'];
  // "1", at most two words in capitals or brackets ("B2C (Retail)"), then the noun's plural.
  const COUNTED = new RegExp(
    `(?:^|[^\\d.,])1 ((?:(?:[A-Z][A-Za-z0-9]*|\\([A-Za-z0-9 ]+\\)) ){0,2}(?:${COUNTED_NOUNS.map((n) => `[${n[0].toUpperCase()}${n[0]}]${n.slice(1)}`).join('|')})s)\\b`,
  );
  const INDIAN_AMOUNT = /^(?:\d{1,2}(?:,\d{2})*,\d{3}|\d{1,3})\.\d{2}$/;
  const ownTexts = () =>
    qa('body *')
      .filter((el) => shown(el) && !el.closest('svg, script, style, #recharts_measurement_span, .barcode-print-grid, .ls-preview-stage, .lps-sticker'))
      .map((el) => [el, [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.textContent).join('').replace(/\s+/g, ' ')])
      .filter(([, text]) => text.trim() !== '');
  const textFaults = () =>
    ownTexts().flatMap(([el, text]) => {
      const faults = [];
      for (const [, sign, amount] of text.matchAll(/₹\s?(-?)([\d,]*\d(?:\.\d+)?)/g))
        if (sign || !INDIAN_AMOUNT.test(amount)) faults.push(`the amount "₹${sign}${amount}"`);
      if (/\bRs\.?\s?\d/.test(text)) faults.push(`the amount in "${text.trim().slice(0, 40)}"`);
      const one = COUNTED.exec(text);
      if (one) faults.push(`"1 ${one[1]}"`);
      return faults.map((f) => `${describe(el)} writes ${f}`);
    });

  // What an action's lookup finds; a list read after the view opens is
  // waited for a few seconds (a busy machine draws its rows later).
  const found = (find) => (typeof find === 'function' ? [find()].flat().filter(Boolean) : qa(find));
  const lookUp = (find) => until('the control', () => (found(find).length > 0 ? found(find) : null), 5000).catch(() => []);

  // Checks the view as it stands; `actions` are [name, selector or element-returning function].
  const check = async (view, actions, { shot = true } = {}) => {
    await settle();
    const before = failures;
    for (const el of wideScrollers()) {
      const edge = el.getBoundingClientRect().left + el.clientLeft + el.clientWidth;
      const past = qa('*', el).filter((e) => e.getBoundingClientRect().right > edge + 1);
      // Else the innermost box whose content is wider than it and not clipped
      // (WebKit's selects, for one, keep their overflow visible).
      const leaking = qa('*', el).filter((e) => e.clientWidth > 0 && e.scrollWidth > e.clientWidth + 1 && getComputedStyle(e).overflowX === 'visible');
      const culprit =
        past.length > 0
          ? `, past its edge: ${describe(past[past.length - 1])}`
          : leaking.length > 0
            ? `, wider inside than it is: ${describe(leaking[leaking.length - 1])}`
            : '';
      fail(view, `the page scrolls sideways: ${describe(el)} is ${el.scrollWidth} px wide in ${el.clientWidth} px${culprit}`);
    }
    // Only the screen's column scrolls up and down, never the frame around it.
    const page = document.documentElement;
    if (page.scrollHeight > page.clientHeight + 1) {
      // Neither what the column clips (its flow, what is placed in a box inside
      // it) nor what is fixed to the window can make the page higher.
      const column = q('.app-column');
      const clipped = (e) =>
        column?.contains(e) &&
        e !== column &&
        (!(e instanceof HTMLElement) || getComputedStyle(e).position !== 'absolute' || (e.offsetParent && column.contains(e.offsetParent)));
      const foot = (e) => e.getBoundingClientRect().bottom + page.scrollTop;
      const low = qa('body *')
        .filter((e) => foot(e) > page.clientHeight + 1 && !clipped(e) && getComputedStyle(e).position !== 'fixed')
        .sort((a, b) => foot(b) - foot(a));
      const culprit = low.length > 0 ? `, below its foot: ${describe(low[0])}` : '';
      fail(view, `the whole frame scrolls: the page is ${page.scrollHeight} px high in ${page.clientHeight} px${culprit}`);
    }
    for (const [name, find] of actions) {
      const els = await lookUp(find);
      if (els.length === 0) {
        fail(view, `no "${name}" (${typeof find === 'string' ? find : 'lookup'})`);
        continue;
      }
      for (const el of els) {
        // A page or a list may scroll up and down: what lies below its fold is brought up first.
        bringUp(el);
        const problem = visibleProblem(el);
        if (problem) fail(view, `"${name}" ${describe(el)} ${problem}`);
      }
    }
    q('.app-column')?.scrollTo(0, 0);
    for (const [el, parent, over] of runsPast().slice(0, 5)) fail(view, `${describe(el)} runs ${over} px past the side of ${describe(parent)}`);
    for (const [box, past] of cutSideways().slice(0, 5)) fail(view, `${describe(box)} cuts what it holds: ${box.scrollWidth} px wide in ${box.clientWidth} px, past its side: ${describe(past)}`);
    for (const el of cutInHeads().slice(0, 5)) fail(view, `the header cuts ${describe(el)} (${el.scrollWidth}x${el.scrollHeight} px shown in ${el.clientWidth}x${el.clientHeight})`);
    frameHeadProblems(view);
    for (const fault of [...new Set(textFaults())].slice(0, 5)) fail(view, fault);
    for (const el of cutTexts(document.body).slice(0, 5)) fail(view, `text cut without its whole text on hover: ${describe(el)}`);
    for (const el of cutSelects(document.body).slice(0, 5)) fail(view, `a select cuts its choice "${el.selectedOptions[0].text.trim()}" in ${el.clientWidth} px`);
    if (failures === before) say(`[Layout] ok ${view} ${size}`);
    if (PROBE_SHOTS && shot) await ask(`shot ${view.replace(/[^a-z0-9-]+/gi, '-')}-${size}`);
  };

  // With screenshots asked for, one more of the view with the element at the top of the screen's column.
  const shotAt = async (name, sel) => {
    const el = q(sel);
    const column = q('.app-column');
    if (!PROBE_SHOTS || !el || !column) return;
    column.scrollTop += el.getBoundingClientRect().top - (q('.app-header')?.getBoundingClientRect().bottom ?? 0) - 12;
    await settle();
    await ask(`shot ${name}-${size}`);
    column.scrollTo(0, 0);
  };

  const go = async (path, ready) => {
    const link = q(`a.nav-item[href="${path}"]`);
    if (link) link.click();
    else {
      history.pushState(null, '', path);
      window.dispatchEvent(new PopStateEvent('popstate'));
    }
    await until(`the screen ${path}`, () => location.pathname === path && q(ready));
    document.querySelector('.app-column')?.scrollTo(0, 0);
  };

  // A dialog opened by `open`: the focus is inside it when it opens, and Tab
  // from there reaches each of its controls and never leaves it.
  const tabbable = (root) =>
    qa('a[href], button, input, select, textarea, [tabindex]', root).filter(
      (el) => !el.disabled && el.tabIndex >= 0 && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden',
    );
  // The shell's questions are alert dialogs.
  const dialogSel = ':is([role="dialog"], [role="alertdialog"])[aria-modal="true"]';
  const dialog = async (view, open, actions, close) => {
    const count = qa(dialogSel).length;
    await open();
    const box = await until(`the dialog ${view}`, () => qa(dialogSel)[count]);
    await settle();
    if (!box.contains(document.activeElement)) fail(view, `the dialog opened with the focus outside it, on ${describe(document.activeElement || document.body)}`);
    await check(view, actions);
    const controls = tabbable(box);
    const reached = new Set();
    const order = [];
    let left = null;
    // WebKitGTK sends no focusin when Tab enters a date field's first part,
    // only focus: both are heard, each move once.
    const seen = (e) => {
      if (!(e.target instanceof Element) || order[order.length - 1] === e.target) return;
      order.push(e.target);
      if (box.contains(e.target)) reached.add(e.target);
      else left = e.target;
    };
    document.addEventListener('focusin', seen, true);
    document.addEventListener('focus', seen, true);
    // Twice round: a date field takes three Tabs.
    await ask(`keys ${Array(2 * controls.length + 1).fill('Tab').join(' ')}`, 30000);
    document.removeEventListener('focusin', seen, true);
    document.removeEventListener('focus', seen, true);
    if (left) fail(view, `Tab left the dialog for ${describe(left)}`);
    const missed = controls.filter((c) => !reached.has(c) && c !== document.activeElement);
    if (missed.length > 0 && controls.length > 1) fail(view, `Tab never reached ${missed.slice(0, 4).map(describe).join(', ')}; it went ${order.map((e) => describe(e).slice(0, 30)).join(' > ')}`);
    await close(box);
    await until(`the dialog ${view} closed`, () => qa(dialogSel).length === count);
  };
  const closeBy = (sel) => async (box) => (q(sel, box) || q('[aria-label="Close"]', box)).click();
  // Of dialogs over each other, the top one's.
  const inTop = (sel) => () => qa(sel, qa(dialogSel).at(-1));

  const counter = async () => {
    await go('/invoices', '.invoices-create');
    q('.invoices-create').click();
    await until('the counter', () => q('.pos-total'));
    await check('counter', [['total', '.pos-total'], ['bill discount', '.pos-sum-row.discount'], ['bill buttons', '.pos-actions button']]);
    await dialog('counter-quick-add', () => q('.pos-customer .pos-btn.ghost.small').click(), [['Save & Select', inTop('button[type="submit"]')]], closeBy('.pos-modal-foot .pos-btn.ghost'));
    // A long bill: a line of each product the cards offer, beside the cards and in the grid.
    byText('.pos-view-toggle button', 'Catalog Cards').click();
    await until('the catalogue cards', () => q('.pos-card'));
    for (const card of qa('.pos-card:not(:disabled)').slice(0, 10)) card.click();
    await until('the long bill', () => qa('.pos-cart-list li').length >= 8);
    const lineActions = (table) => [
      ['total', '.pos-total'],
      ['bill buttons', '.pos-actions button'],
      ['line buttons', `${table} button`],
      ['line fields', `${table} input`],
    ];
    await check('counter-cards-long-bill', [['cards', '.pos-card'], ...lineActions('.pos-cart-list').slice(0, 3)]);
    byText('.pos-view-toggle button', 'ERP Grid').click();
    await until('the grid', () => qa('.pos-cart tbody tr').length >= 8);
    await check('counter-long-bill', lineActions('.pos-cart'));
    // Saved, the number carries its mark: the bar still shows every word.
    await ask('keys F5');
    await until('the bill saved', () => q('.pos-docno.saved'));
    await check('counter-saved', [['total', '.pos-total'], ['bill buttons', '.pos-actions button']]);
    q('.pos-back').click();
    await until('the register again', () => !q('.pos-total') && q('.invoices-create'));
  };
  const walk = async () => {
    await go('/', '.db-action');
    await check('dashboard', [['shop actions', '.db-action'], ['header buttons', '.db-head .btn, .dashboard-head .btn']].filter(([, s]) => qa(s).length || s === '.db-action'));

    await go('/customers', '.cust-row-btn');
    await check('customers', [['Add Customer', '.cust-add'], ['edit', '.cust-row-btn.edit'], ['delete', '.cust-row-btn.delete']]);
    await dialog('customer-form', () => q('.cust-add').click(), [['Save', '[role="dialog"] button[type="submit"]']], closeBy('.cust-ghost, .btn.ghost'));

    await go('/vendors', '.ls-row-action');
    const rowActions = () => qa('tbody tr .ls-row-action');
    await check('vendors', [['header buttons', '.screen-head .btn'], ['row actions', rowActions]]);
    await dialog('receipt-form', () => q('.ls-row-action.labelled').click(), [['Save', '[role="dialog"] .fm-foot button[type="submit"]']], closeBy('.fm-foot .btn.ghost'));
    // A vendor the shop owes, with bills paid, part paid and unpaid.
    const owed = () => qa('tbody tr').find((tr) => tr.textContent.includes('(Payable)'));
    const history = () => q('.ls-row-action[aria-label="View Purchase Bills History"]', owed()).click();
    await dialog('vendor-history', history, [['Settle Balance', '[role="dialog"] .settle-card button'], ['Close', '[role="dialog"] .fm-foot .btn.ghost'], ['close cross', inTop('[aria-label="Close"]')], ['bill status', inTop('tbody .ls-chip')]], closeBy('.fm-foot .btn.ghost'));
    history();
    const historyBox = await until('the purchase history', () => q(dialogSel));
    await dialog('vendor-settlement', () => q('.settle-card button', historyBox).click(), [['Settle', inTop('.fm-foot button[type="submit"]')]], closeBy('.fm-foot .btn.ghost'));
    // One bill's payment, and the question before settling it whole.
    await dialog('purchase-payment', () => q('button[title="Record payment or settle partial"]', historyBox).click(), [['Record', inTop('.fm-foot button[type="submit"]')]], closeBy('.fm-foot .btn.ghost'));
    const settleQuestion = () => q('button[title="Mark bill as fully settled"]', historyBox).click();
    await dialog('full-settle-confirm', settleQuestion, [['Yes', inTop('[data-result="confirm"]')], ['No', inTop('[data-result="cancel"]')]], closeBy('[data-result="cancel"]'));
    q('.fm-foot .btn.ghost', historyBox).click();
    await until('the purchase history closed', () => !q(dialogSel));

    await go('/products', '.cat-row-action');
    await check('products', [['Add Product', '.cat-add'], ['row actions', () => qa('tbody tr .cat-row-action')]]);
    await dialog('product-form', () => q('.cat-add').click(), [['Save', '[role="dialog"] button[type="submit"]']], closeBy('.fm-foot .btn.ghost'));
    // The kinds with panels of their own.
    for (const [kind, label] of [['medicine', 'Medicine & Pharmacy'], ['jewellery', 'Jewelry & Anti-Tarnish'], ['clothing', 'Clothing & Apparel']]) {
      const open = async () => {
        q('.cat-add').click();
        (await until(`the kind ${label}`, () => byText('[role="dialog"] .cat-kind', label))).click();
      };
      await dialog(`product-form-${kind}`, open, [['Save', '[role="dialog"] button[type="submit"]']], closeBy('.fm-foot .btn.ghost'));
    }
    await dialog('stock-adjustment', () => q('tbody tr:first-child .cat-row-action.adjust').click(), [['Save', '[role="dialog"] button[type="submit"]']], closeBy('.fm-foot .btn.ghost'));

    await go('/invoices', 'tbody tr:first-child .row-action');
    await check('invoices', [['Create Invoice', '.invoices-create'], ['row actions', () => qa('tbody tr .row-action')]]);
    // A walk-in bill cannot go on credit: marking it unpaid is refused in a dialog.
    const walkInRow = () => qa('tbody tr').find((tr) => tr.textContent.includes('INV-1002'));
    await dialog('mark-unpaid-walk-in', () => q('.row-action[aria-label="Mark as Unpaid"]', walkInRow()).click(), [['OK', inTop('[data-result="confirm"]')]], closeBy('[data-result="confirm"]'));
    await counter();

    await go('/barcode-generator', 'main button');
    await check('labels', []);
    (await until('the label products', () => q('.ls-products button'))).click();
    await dialog('label-setup', async () => (await until('the label print button', () => q('.ls-primary'))).click(), [['Print', '[role="dialog"] .lps-primary']], closeBy('.lps-close'));
    await go('/companion-app', '.cmp-download-btn');
    await check('companion-app', [['Download', '.cmp-download-btn']]);

    await go('/expenses', '.ls-row-action');
    await check('expenses', [['Add Expense', 'main .btn.primary'], ['row actions', () => qa('tbody tr .ls-row-action')]]);

    await go('/udhar', '.udhar-customer');
    q('.udhar-customer').click();
    await check('udhar', [['customers', '.udhar-customer']]);

    await go('/reports', '.rp-chip');
    for (const tab of qa('.rp-tab')) {
      tab.click();
      await until(`the report ${tab.textContent}`, () => tab.classList.contains('active') && !q('.rp-loading') && !q('[aria-busy="true"]') && q('.rpt-main tbody tr'));
      const view = `reports-${tab.textContent.trim().toLowerCase().replace(/[^a-z]+/g, '-')}`;
      await check(view, [['periods', '.rp-chip'], ['reports', '.rp-tab']]);
      await shotAt(`${view}-table`, '.rpt-table-card');
    }

    await go('/settings', '.set-bar-item');
    await check('settings', [['sections', '.set-bar-item'], ['user role', '#user-accounts select'], ['Create Account', () => byText('#user-accounts button', 'Create Account')]]);
    await shotAt('settings-users', '#user-accounts');
    for (const item of qa('.set-bar-item').slice(1)) {
      item.click();
      await settle();
      await check(`settings-${item.textContent.trim().toLowerCase().replace(/[^a-z]+/g, '-')}`, [['sections', '.set-bar-item']], { shot: PROBE_SHOTS });
    }
    document.querySelector('.app-column')?.scrollTo(0, 0);

    updateOffer = OFFER;
    const updateActions = [['Install', inTop('.update-install')], ['Remind Me Later', inTop('.update-later')]];
    await dialog('update-dialog', () => q('.release-button').click(), updateActions, closeBy('.update-later'));
    updateOffer = null;

    // The question before a listed backup is restored (answered No: the walk goes on on the same data).
    if (!q('.backup-entry')) q('.backup-button.primary').click();
    const restoreButton = () => q('.backup-entry button[title="Restore this backup"]');
    await until('a backup in the list', restoreButton, 60000);
    const restoreActions = [['Yes', inTop('[data-result="confirm"]')], ['No', inTop('[data-result="cancel"]')]];
    await dialog('restore-confirm', () => restoreButton().click(), restoreActions, closeBy('[data-result="cancel"]'));
  };

  const run = async () => {
    await until('the first PIN box', () => q('.pin-form input'), 60000);
    await ask('keys 1 2 3 4 Return');
    await until('the signed-in frame', () => q('.app-sidebar .nav-item'), 30000);
    for (const [w, h, only] of PROBE_SIZES) {
      if (window.innerWidth !== w || window.innerHeight !== h) {
        await ask(`size ${w} ${h}`);
        await until(`the window at ${w}x${h}`, () => window.innerWidth === w && window.innerHeight === h);
      }
      size = `${w}x${h}`;
      try {
        await (only === 'counter' ? counter() : walk());
      } catch (err) {
        fail('walk', String(err && err.message ? err.message : err));
      }
    }
    say(`[Probe] done ${failures}`);
  };
  const start = () => run().catch((err) => say(`[Probe] done broken: ${err}`));
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
