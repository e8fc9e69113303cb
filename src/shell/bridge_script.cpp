#include "shell/bridge_script.h"

#include "shell/json.h"

namespace tarvenix {

namespace {

// `send(cmd, args, bytes)` resolves with {ok, value} or {ok: false, error}.
constexpr const char* kWebKitTransport = R"JS(
  const send = (cmd, args, bytes) =>
    window.webkit.messageHandlers.tarvenix
      .postMessage(JSON.stringify({ token: TOKEN, cmd, args, bytes }))
      .then((text) => JSON.parse(text));
  const startEvents = () => {};
)JS";

constexpr const char* kHarnessTransport = R"JS(
  const send = (cmd, args, bytes) =>
    fetch('/__ipc', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Harness-Token': TOKEN },
      body: JSON.stringify({ cmd, args, bytes }),
    }).then((r) => r.json());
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

  function invoke(cmd, args) {
    let bytes = false;
    let body = args === undefined || args === null ? {} : args;
    if (body instanceof ArrayBuffer || ArrayBuffer.isView(body)) {
      const view = body instanceof ArrayBuffer ? new Uint8Array(body) : new Uint8Array(body.buffer, body.byteOffset, body.byteLength);
      body = Array.from(view);
      bytes = true;
    }
    return send(String(cmd), body, bytes).then(
      (r) => (r && r.ok ? r.value : Promise.reject(r ? r.error : 'No reply from the host')),
      (err) => Promise.reject(String(err)),
    );
  }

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

  Object.defineProperty(window, '__TARVENIX__', {
    value: Object.freeze({ invoke, listen, __emit: emit }),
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

std::string bridge_script(BridgeTransport transport, const std::string& token) {
  std::string script = "(() => {\n  'use strict';\n  const TOKEN = " + dump_compact(Json(token)) + ";\n";
  script += transport == BridgeTransport::WebKitMessage ? kWebKitTransport : kHarnessTransport;
  script += kCore;
  script += "})();\n";
  return script;
}

}  // namespace tarvenix
