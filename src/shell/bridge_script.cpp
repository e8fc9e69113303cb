/*
 * Assembles the page side of the command bridge as one function from string fragments that share a
 * single scope. The reply decoder comes first, then one of two transports, then the core, which
 * relies on the send, startEvents, hostAfterprint and PRINT_REPORTS of whichever transport was
 * chosen. A command goes from call through send to the host; its reply text comes back through
 * decode or decodeText, and call then unwraps the value or rejects with the error. Events travel
 * the other way and reach the page's listeners through emit.
 */
#include "shell/bridge_script.h"

#include "core/json.h"

namespace tarvenix {

namespace {

// `send(cmd, args, bytes, read)` resolves with {ok, value} or {ok: false,
// error}, the reply's text read by `read` (`decode` unless told).
constexpr const char* kWebKitTransport = R"JS(
  const send = (cmd, args, bytes, read = decode) =>
    window.webkit.messageHandlers.tarvenix
      .postMessage(JSON.stringify({ token: TOKEN, cmd, args, bytes }))
      .then(read);
  const startEvents = () => {};
  // The host reports how each print ended (see afterprint below).
  const PRINT_REPORTS = true;

  // WebKitGTK ignores CSS @page sizes, so the page's print request is read
  // here and handed to the host, which sets the paper natively. The page
  // hears "afterprint" only once the host's print operation has ended: the
  // engine's own event comes before the pages are drawn, and a page that
  // removes its print area then would print a blank sheet.
  const nativePrint = window.print.bind(window);
  let hostAfterprint = false;
  window.addEventListener('afterprint', (e) => {
    if (!hostAfterprint) e.stopImmediatePropagation();
  }, true);

  const MM_PER_PX = 25.4 / 96;
  const NAMED_SIZES = { a3: [297, 420], a4: [210, 297], a5: [148, 210], a6: [105, 148], letter: [215.9, 279.4], legal: [215.9, 355.6] };
  const UNIT_MM = { mm: 1, cm: 10, in: 25.4, pt: 25.4 / 72, px: MM_PER_PX, pc: 25.4 / 6 };
  const toMm = (text) => {
    const m = /^(-?[\d.]+)(mm|cm|in|pt|px|pc)?$/.exec(String(text).trim());
    if (!m) return null;
    const value = parseFloat(m[1]);
    return value === 0 ? 0 : m[2] ? value * UNIT_MM[m[2]] : null;
  };

  // Rules that apply when printing: top-level ones and those of print media.
  function printRules() {
    const out = [];
    const visit = (rules, inPrint) => {
      for (const rule of rules) {
        if (rule instanceof CSSMediaRule) {
          const media = rule.media.mediaText.toLowerCase();
          if (media.includes('print') || media.includes('all')) visit(rule.cssRules, true);
        } else {
          out.push({ rule, inPrint });
        }
      }
    };
    for (const sheet of [...document.styleSheets, ...document.adoptedStyleSheets]) {
      try {
        visit(sheet.cssRules, false);
      } catch (err) {
        // a sheet from another origin cannot be read; it sets no paper
      }
    }
    return out;
  }

  // How tall the printed content is, laid out by the print rules. The rules
  // are applied for one synchronous measurement, so nothing is painted.
  function printedHeightMm() {
    const texts = printRules()
      .filter((r) => r.inPrint && !(r.rule instanceof CSSPageRule))
      .map((r) => r.rule.cssText);
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(texts.join('\n'));
    const before = document.adoptedStyleSheets;
    document.adoptedStyleSheets = [...before, sheet];
    try {
      let bottom = 0;
      for (const el of document.body.children) {
        if (getComputedStyle(el).display === 'none') continue;
        bottom = Math.max(bottom, el.getBoundingClientRect().bottom + window.scrollY);
      }
      return bottom * MM_PER_PX;
    } finally {
      // WebKit keeps applying a sheet taken out of adoptedStyleSheets until
      // its rules change: empty it first, or the page stays laid out for print.
      sheet.replaceSync('');
      document.adoptedStyleSheets = before;
    }
  }

  // The engine drops the size descriptor of @page rules from the object
  // model, so the page's print rules are read from the style sheets' text.
  const sheetTexts = new Map();
  async function styleTexts() {
    const texts = [];
    for (const el of document.querySelectorAll('style, link[rel~="stylesheet"]')) {
      if (el.tagName === 'STYLE') {
        texts.push(el.textContent || '');
        continue;
      }
      const href = el.href;
      if (!href || new URL(href).origin !== location.origin) continue;
      if (!sheetTexts.has(href)) {
        sheetTexts.set(href, await fetch(href).then((r) => (r.ok ? r.text() : ''), () => ''));
      }
      texts.push(sheetTexts.get(href));
    }
    return texts;
  }

  function readPageRules(texts) {
    let size = '';
    const margins = { top: null, right: null, bottom: null, left: null };
    const sides = ['top', 'right', 'bottom', 'left'];
    for (const text of texts) {
      const pattern = /@page\s*([^{]*)\{([^}]*)\}/g;
      for (let m = pattern.exec(text); m; m = pattern.exec(text)) {
        if (m[1].trim() !== '') continue;  // :first and named pages
        for (const declaration of m[2].split(';')) {
          const colon = declaration.indexOf(':');
          if (colon < 0) continue;
          const name = declaration.slice(0, colon).trim().toLowerCase();
          const value = declaration.slice(colon + 1).replace(/!important/i, '').trim();
          if (name === 'size') size = value;
          else if (name === 'margin') {
            const parts = value.split(/\s+/).map(toMm);
            const [t, r = t, b = t, l = r] = parts;
            [margins.top, margins.right, margins.bottom, margins.left] = [t, r, b, l];
          } else if (name.startsWith('margin-') && sides.includes(name.slice(7))) {
            margins[name.slice(7)] = toMm(value);
          }
        }
      }
    }
    return { size, margins };
  }

  async function describePrint() {
    const { size, margins } = readPageRules(await styleTexts());
    let width = null, height = null, landscape = false, auto = false;
    const lengths = [];
    for (const token of size.toLowerCase().split(/\s+/).filter(Boolean)) {
      if (token === 'landscape') landscape = true;
      else if (token === 'portrait') landscape = false;
      else if (token === 'auto') auto = true;
      else if (NAMED_SIZES[token]) [width, height] = NAMED_SIZES[token];
      else {
        const mm = toMm(token);
        if (mm !== null) lengths.push(mm);
      }
    }
    if (lengths.length === 1 && auto) width = lengths[0];
    else if (lengths.length === 1) width = height = lengths[0];
    else if (lengths.length >= 2) [width, height] = lengths;
    // A roll ("80mm auto") is as long as what is printed on it. Printed
    // text sets a little taller than on screen (about 7 %), and a line
    // pushed onto a second sheet is worse than a few millimetres of blank.
    if (width !== null && height === null) {
      height = Math.ceil(printedHeightMm() * 1.1 + (margins.top || 0) + (margins.bottom || 0)) + 4;
    }
    if (landscape && width !== null && height !== null && width < height) [width, height] = [height, width];
    return { width_mm: width, height_mm: height, landscape, margins_mm: margins };
  }

  window.print = () => {
    describePrint()
      .catch((err) => {
        console.error('[Print] cannot read the page size', err);
        return {};
      })
      .then((request) => send('__print_setup', request, false))
      .finally(() => nativePrint());
  };
)JS";

// Declares the same four names the core takes from the WebKit transport, so both must change
// together. hostAfterprint filters nothing here, yet it has to exist: afterprint assigns it, and
// in strict mode assigning an undeclared name throws. The token travels in a header for commands
// but in the query string for events, because EventSource cannot set request headers. The catch
// keeps one malformed message from disturbing the stream; errors thrown by listeners are already
// caught inside emit.
constexpr const char* kHarnessTransport = R"JS(
  const send = (cmd, args, bytes, read = decode) =>
    fetch('/__ipc', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Harness-Token': TOKEN },
      body: JSON.stringify({ cmd, args, bytes }),
    }).then((r) => r.text()).then(read);
  let hostAfterprint = false;
  const PRINT_REPORTS = false;
  const startEvents = () => {
    const source = new EventSource('/__harness/events?token=' + encodeURIComponent(TOKEN));
    source.onmessage = (m) => {
      try {
        const e = JSON.parse(m.data);
        emit(e.event, e.payload);
      } catch (err) {
        console.error('[Bridge] bad event', err);
      }
    };
  };
)JS";

// A reply's text is read here. Rows of a large select come in chunks, a
// newline before the comma between two rows (blank space to JSON): the text
// is read a chunk at a time, giving the page's other work a turn between
// chunks, so that a large read never holds the page for long. Replies settle
// in the order they arrived, as they would if each were read at once.
constexpr const char* kDecode = R"JS(
  const ROWS_HEAD = '{"ok":true,"value":[';
  const ROWS_TAIL = ']}';
  const CHUNK_MARK = '\n,';
  const nextTurn = (() => {
    const channel = new MessageChannel();
    const waiting = [];
    channel.port1.onmessage = () => waiting.shift()();
    return () => new Promise((resolve) => {
      waiting.push(resolve);
      channel.port2.postMessage(0);
    });
  })();

  async function readChunks(text) {
    const inner = text.slice(ROWS_HEAD.length, text.length - ROWS_TAIL.length);
    const rows = [];
    for (let from = 0; ;) {
      const cut = inner.indexOf(CHUNK_MARK, from);
      const piece = JSON.parse('[' + inner.slice(from, cut < 0 ? inner.length : cut) + ']');
      for (const row of piece) rows.push(row);
      if (cut < 0) return { ok: true, value: rows };
      from = cut + CHUNK_MARK.length;
      await nextTurn();
    }
  }

  let settled = Promise.resolve();
  function inOrder(read) {
    const reply = settled.then(read);
    settled = reply.catch(() => undefined);
    return reply;
  }
  function decode(text) {
    const chunked = text.startsWith(ROWS_HEAD) && text.endsWith(ROWS_TAIL) && text.includes(CHUNK_MARK);
    return inOrder(() => (chunked ? readChunks(text) : JSON.parse(text)));
  }

  // The same reply with its value left as the text the host wrote: a slice
  // of the reply's text, not a copy of it.
  const VALUE_HEAD = '{"ok":true,"value":';
  function decodeText(text) {
    return inOrder(() => {
      if (text.startsWith(VALUE_HEAD) && text.endsWith('}')) return { ok: true, value: text.slice(VALUE_HEAD.length, -1) };
      const reply = JSON.parse(text);
      return reply && reply.ok ? { ok: true, value: JSON.stringify(reply.value) } : reply;
    });
  }
)JS";

// call turns undefined or null arguments into {} and sends binary data as an array of numbers with
// bytes set, honouring a view's offset: new Uint8Array([1, 2, 3]).subarray(1) travels as [2, 3].
// listen adds its handler only after the host has answered, so a refused listen leaves no entry
// behind and events arriving earlier miss the handler. emit walks a copy of the set, so handlers
// may subscribe or unsubscribe during delivery, though one removed midway is still called in that
// round. afterprint can raise hostAfterprint just around its dispatch because dispatchEvent runs
// listeners synchronously.
constexpr const char* kCore = R"JS(
  const handlers = new Map();
  let nextLocalId = 1;

  function emit(event, payload) {
    const set = handlers.get(event);
    if (!set) return;
    for (const entry of Array.from(set)) {
      try {
        entry.handler({ event, payload });
      } catch (err) {
        console.error(err);
      }
    }
  }

  function call(cmd, args, read) {
    let bytes = false;
    let body = args === undefined || args === null ? {} : args;
    if (body instanceof ArrayBuffer || ArrayBuffer.isView(body)) {
      const view = body instanceof ArrayBuffer ? new Uint8Array(body) : new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
      body = Array.from(view);
      bytes = true;
    }
    return send(String(cmd), body, bytes, read).then(
      (r) => (r && r.ok ? r.value : Promise.reject(r ? r.error : 'No reply from the host')),
      (err) => Promise.reject(String(err)),
    );
  }
  const invoke = (cmd, args) => call(cmd, args, decode);
  // The result's JSON text, for a page that reads a large result in place.
  const invokeText = (cmd, args) => call(cmd, args, decodeText);

  async function listen(event, handler) {
    const hostId = await invoke('plugin:event|listen', { event });
    const entry = { id: nextLocalId++, handler };
    if (!handlers.has(event)) handlers.set(event, new Set());
    handlers.get(event).add(entry);
    return () => {
      const set = handlers.get(event);
      if (set) set.delete(entry);
      invoke('plugin:event|unlisten', { event, eventId: hostId }).catch(() => {});
    };
  }

  // Called by the host when its print operation has ended, with how it
  // ended: {ok: true}, {ok: false, error} or {ok: false, cancelled: true}.
  function afterprint(outcome) {
    hostAfterprint = true;
    try {
      window.dispatchEvent(new Event('afterprint'));
    } finally {
      hostAfterprint = false;
    }
    const detail = outcome && typeof outcome === 'object' ? outcome : { ok: true };
    window.dispatchEvent(new CustomEvent('tarvenix:printed', { detail }));
  }

  Object.defineProperty(window, '__TARVENIX__', {
    value: Object.freeze({ invoke, invokeText, listen, printReports: PRINT_REPORTS, __emit: emit, __afterprint: afterprint }),
    writable: false,
    configurable: false,
  });

  // The page's title bar marks its empty parts with data-drag-region; a
  // press there moves the frameless window, a double press maximizes it.
  const interactive = 'button, a, input, select, textarea, [role="button"], [contenteditable="true"]';
  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    const region = e.target.closest('[data-drag-region]');
    if (!region) return;
    const control = e.target.closest(interactive);
    if (control && region.contains(control)) return;
    e.preventDefault();
    const cmd = e.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
    invoke(cmd, { label: 'main' }).catch(() => {});
  }, true);

  startEvents();
)JS";

}  // namespace

// Exactly one transport may be added: both declare send, startEvents, hostAfterprint and
// PRINT_REPORTS at the same level, and a second declaration would stop the whole script from
// parsing. The result is meant to run once per window, since __TARVENIX__ is defined as
// non-configurable and defining it again with a new object throws.
std::string bridge_script(BridgeTransport transport, const std::string& token) {
  // Dumping the token as JSON gives a quoted, escaped string that is also a valid JavaScript
  // literal: a token a"b becomes "a\"b". 'use strict' has to stay the first statement of the
  // function, or it is an ordinary string with no effect. TOKEN is local to the function, so it
  // does not become a global of the page.
  std::string script = "(() => {\n  'use strict';\n  const TOKEN = " + dump_compact(Json(token)) + ";\n";
  // decode takes the chunked path only for a successful array reply holding a raw newline followed
  // by a comma. JSON escapes newlines inside strings, so that pair can occur only between tokens.
  // For rows 1,2 and then 3 after the mark, readChunks parses [1,2], yields a turn, parses [3] and
  // returns [1,2,3]. inOrder chains each read on the previous one, so a short reply waits behind a
  // long one; the catch on settled keeps a failed read from blocking those after it.
  script += kDecode;
  // The WebKit transport also replaces window.print: it sends __print_setup and opens the native
  // print only after that settles, even if reading the page rules failed. A size of "80mm auto"
  // fixes the width at 80 and measures the height: 101 mm of content without margins gives
  // ceil(111.1) + 4 = 116 mm. "a5 landscape" swaps 148 by 210 into 210 by 148. Its afterprint
  // filter stops only listeners that run after it, so the script must be installed before the page
  // adds its own.
  script += transport == BridgeTransport::WebKitMessage ? kWebKitTransport : kHarnessTransport;
  // The core has to follow the transport because its last statement calls startEvents at once, and
  // it reads PRINT_REPORTS while building the frozen object; both are const, and using a const
  // before its declaration has run throws. The transport may still mention emit earlier, since
  // that is a function declaration and exists throughout the scope.
  script += kCore;
  // The final parentheses run the function straight away; without them the script would define it
  // and install nothing.
  script += "})();\n";
  return script;
}

}  // namespace tarvenix
