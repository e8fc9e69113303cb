#pragma once
// The script that installs window.__TARVENIX__ before the page's own scripts
// run: invoke, listen, the host's event entry and the drag region. The window
// and the test harness differ only in how a request travels.
#include <string>

namespace tarvenix {

enum class BridgeTransport {
  WebKitMessage,  // window.webkit.messageHandlers.tarvenix, answered with a reply
  HarnessHttp,    // POST /__ipc and a server-sent event stream
};

// The bridge text with the per-process token built in.
std::string bridge_script(BridgeTransport transport, const std::string& token);

}  // namespace tarvenix
