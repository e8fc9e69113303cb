#pragma once
// One request to the local-network server, from its headers to its reply,
// apart from the HTTP library: the origin test, the preflight, the access
// code, the session, and the routes /ping, /api/info, /scan, /api/query,
// /api/execute, /api/transaction and /api/auth/login.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "lan/lan_authorizer.h"
#include "lan/pin_login.h"
#include "lan/session_store.h"

namespace tarvenix::lan {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct LanRequest {
  std::string method;
  std::string target;  // the raw request target, not decoded
  HeaderList headers;  // in the order they arrived, as far as the transport keeps it
  std::string body;
  std::string peer;  // the connection's peer address
};

struct LanResponse {
  int status = 200;
  std::string body;
  std::string content_type;  // none when empty
  HeaderList headers;        // sent after the content type, in this order
};

// What a request may reach beyond the database: the page, for scanned
// barcodes, and the shared login state and clock.
struct LanServices {
  std::function<void(const std::string& event, const Json& payload)> emit_event;
  LoginGate* login_gate = nullptr;
  SessionStore* sessions = nullptr;  // the sessions the login hands out and the data routes accept
  std::function<std::uint64_t()> now_ms;  // unix milliseconds, 0 before 1970
  std::chrono::milliseconds statement_budget = kStatementBudget;  // for each request's statements
  // When set, told every statement a page sends (requests that carry the
  // page's X-Tarvenix-Client header), before the guard looks at it: the
  // statement, its bound values (a JSON array), the route's mode and the
  // session's role. The test harness records them for the guard's replay.
  std::function<void(SqlMode mode, const std::optional<std::string>& role, const std::string& sql, const Json& values)>
      page_statement;
};

// Answers one request; never fails and never throws.
LanResponse handle_lan_request(const LanRequest& request, const LanServices& services);

// The reply to a request refused before its body is read (too large, or in a
// content encoding the server does not take): the origin refusal when the
// origin is not admitted, else {"error": text} with `status` and the CORS
// headers.
LanResponse refuse_before_body(const HeaderList& headers, int status, std::string_view error);

// Whether an Origin value may call the server: our page's own origin
// "tarvenix://localhost", or http with the host localhost, 127.0.0.1 or an
// IPv4 address of the private networks 10/8, 172.16/12 and 192.168/16, on any
// port. Letter case does not matter.
bool origin_admitted(std::string_view origin);

// The bytes as UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tarvenix::lan
