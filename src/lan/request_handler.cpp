/*
 * Turns one network request into one reply. `handle` tests the origin, then the host's access
 * code, then looks up the session, and gathers what it learned in a `Caller` that the routes read.
 * The SQL routes pass their text through `check_lan_sql` first and only then open a connection
 * with a `NetworkStatementPolicy` installed, so a statement is judged before the engine sees it
 * and again by the engine's own callbacks. After a run the policy's denial is read before the
 * engine's error, since a denied statement fails there too. Refusals travel back as finished
 * replies, and `handle_lan_request` catches whatever is thrown.
 */
#include "lan/request_handler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <variant>

#include "db/record_text.h"
#include "db/statement.h"
#include "db/transaction_engine.h"
#include "db/transaction_records.h"
#include "lan/credentials.h"
#include "lan/lan_authorizer.h"
#include "lan/lan_database.h"
#include "lan/sql_guard.h"
#include "platform/sha256.h"
#include "platform/text.h"

#ifndef TARVENIX_VERSION
#error "TARVENIX_VERSION is set by src/lan/CMakeLists.txt"
#endif

namespace tarvenix::lan {
namespace {

constexpr std::string_view kUnauthorized = "Unauthorized: invalid or missing Host Access Code";
constexpr std::string_view kDefaultStoreName = "Tarvenix Pro Store";
constexpr std::string_view kSecurityWarning =
    "LAN multi-counter traffic uses HTTP on your local Wi-Fi. Use only on a trusted private store network.";
// Compared with the whole path after the query string is cut off. A request for one of these
// without a valid code in its headers gets 401 in `handle`, before any route runs. `/scan` is not
// listed because it also takes the code from its body and checks it itself; a new route that needs
// the code must be added here.
constexpr std::array<std::string_view, 5> kCodePaths = {"/api/info", "/api/query", "/api/execute",
                                                        "/api/auth/login", "/api/transaction"};

// Folds only A to Z, so the result does not depend on the locale and bytes above 127 must match
// exactly.
bool same_ascii_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The first match wins when a header is repeated. The pointer leads into `headers` and is good
// only as long as that list; the value is not trimmed.
const std::string* first_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (same_ascii_letters(key, name)) return &value;
  }
  return nullptr;
}

// Four decimal numbers 0 to 255 as a browser writes them (no leading zeros).
std::optional<std::array<int, 4>> parse_ipv4(std::string_view text) {
  std::array<int, 4> parts{};
  for (std::size_t i = 0; i < 4; ++i) {
    // The fourth part takes all that is left, so a fifth number is caught by the digit test:
    // "10.0.0.1.5" leaves "1.5" here, and its dot is refused.
    std::size_t end = i < 3 ? text.find('.') : text.size();
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view digits = text.substr(0, end);
    // The length is limited before the digits are added up, so `value` cannot pass 999. A lone "0"
    // is a valid part, "01" is not.
    if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return std::nullopt;
    parts[i] = value;
    text.remove_prefix(i < 3 ? end + 1 : end);
  }
  return parts;
}

bool private_ipv4(std::string_view host) {
  auto ip = parse_ipv4(host);
  if (!ip) return false;
  auto [a, b, c, d] = *ip;
  (void)c;
  (void)d;
  return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

// Five digits at most keep the sum within 99999, so it cannot overflow; "70000" then fails the
// final comparison. Empty text is refused, which also refuses an origin that ends in a bare colon.
bool valid_port(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return false;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 65535;
}

// The origin is sent back as the client wrote it, not lowercased, because the browser compares it
// with its own. `Vary` keeps a cache from giving one origin's reply to another. The allowed
// headers must include each one the page sends for this code to read, or the browser's preflight
// fails.
HeaderList cors_headers(const std::string& origin) {
  return {{"Access-Control-Allow-Origin", origin},
          {"Vary", "Origin"},
          {"Access-Control-Allow-Methods", "POST, GET, OPTIONS"},
          {"Access-Control-Allow-Headers",
           "Content-Type, Authorization, X-Tarvenix-Client, X-Tarvenix-Token, X-Tarvenix-Session"}};
}

// Carries no CORS headers, so a browser does not let the page of the refused origin read it.
LanResponse forbidden_origin() {
  return LanResponse{403, R"({"error":"Forbidden origin"})", "text/plain; charset=UTF-8", {}};
}

// The origin test: nothing when the origin is refused, else the CORS headers
// (none for a request without Origin).
std::optional<HeaderList> admitted_cors(const HeaderList& headers) {
  const std::string* origin = first_header(headers, "Origin");
  if (origin == nullptr) return HeaderList{};
  if (!origin_admitted(*origin)) return std::nullopt;
  return cors_headers(*origin);
}

// Everything a route needs to know about the request after the checks.
struct Caller {
  HeaderList cors;
  std::string expected_code;  // empty when the code store failed: matches nothing
  // Says only that the headers held the right code. A token in the body of `/scan` is judged in
  // `route_scan` and does not change this.
  bool code_valid = false;
  SessionState session;             // what its session header names
  std::optional<std::string> role;  // the session's, when it is live
  // Borrowed from the caller of `handle`, which sets it before any route runs; it must not be kept
  // beyond the request.
  const LanServices* services = nullptr;
  std::string peer;
  bool from_page = false;  // the request carries the page's X-Tarvenix-Client header
};

// Tells the services' listener, if any, of a statement the page sent.
void note_page_statement(const Caller& caller, SqlMode mode, const std::string& sql, const Json& values) {
  if (caller.from_page && caller.services->page_statement) caller.services->page_statement(mode, caller.role, sql, values);
}

// Copies the CORS headers into errors as well as successes, since without them the browser would
// hide the reason for a failure from the page.
LanResponse json_reply(const Caller& caller, int status, const SortedJson& body) {
  return LanResponse{status, dump_compact(body), "application/json", caller.cors};
}

LanResponse error_reply(const Caller& caller, int status, std::string_view error) {
  return json_reply(caller, status, SortedJson{{"error", error}});
}

// A request whose session has ended: the counter that sent it goes back to
// its sign-in and shows why.
LanResponse session_ended(const Caller& caller, std::string_view because) {
  return json_reply(caller, 401, SortedJson{{"error", because}, {"sessionEnded", true}});
}

// A refusal of the guard or the authorizer: on the write routes 401 when the
// request has no session, 403 when it has one; always 403 on the read route.
LanResponse refused(const Caller& caller, SqlMode mode, const std::string& text) {
  return error_reply(caller, mode == SqlMode::Write && !caller.role ? 401 : 403, text);
}

// The first usable header in the order sent decides, whichever of the two kinds it is. An
// `Authorization` header of another scheme, or with nothing after "Bearer", is passed over, so a
// later `X-Tarvenix-Token` can still supply the code.
std::optional<std::string> provided_code(const HeaderList& headers) {
  for (const auto& [key, value] : headers) {
    std::string_view trimmed = platform::trim_unicode_space(value);
    if (same_ascii_letters(key, "Authorization")) {
      if (trimmed.size() < 7 || !(trimmed.starts_with("Bearer ") || trimmed.starts_with("bearer "))) continue;
      std::string_view code = platform::trim_unicode_space(trimmed.substr(7));
      if (!code.empty()) return std::string(code);
    } else if (same_ascii_letters(key, "X-Tarvenix-Token") && !trimmed.empty()) {
      return std::string(trimmed);
    }
  }
  return std::nullopt;
}

// Only the first session header that is not blank is looked up; later ones are ignored even when
// that one names no session. Without such a header the default state comes back. The access code
// is part of the lookup, so the caller must have read it beforehand.
SessionState find_session(const HeaderList& headers, const std::string& expected_code, SessionStore& sessions) {
  for (const auto& [key, value] : headers) {
    if (!same_ascii_letters(key, "X-Tarvenix-Session") || platform::trim_unicode_space(value).empty()) continue;
    std::uint64_t now = unix_seconds_now();
    // A clock that reads zero is passed on as no time at all, not as the year 1970.
    return sessions.find(value, expected_code, now > 0 ? std::optional<std::uint64_t>(now) : std::nullopt);
  }
  return {};
}

SortedJson column_json(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT: {
      // JSON has no way to write an infinity, so such a value becomes null.
      double value = sqlite3_column_double(statement, column);
      return std::isfinite(value) ? SortedJson(value) : SortedJson(nullptr);
    }
    case SQLITE_TEXT: {
      // The text is fetched before its length: `sqlite3_column_text` may convert the value, and
      // the byte count must describe the converted form. Taking the length explicitly also keeps
      // text that holds a zero byte whole.
      std::string text(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
      // Text that is not valid UTF-8 becomes an empty string as a whole, while a blob keeps its
      // readable parts through `utf8_lossy`.
      return platform::valid_utf8(text) ? SortedJson(std::move(text)) : SortedJson("");
    }
    case SQLITE_BLOB: {
      const void* bytes = sqlite3_column_blob(statement, column);
      auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
      return utf8_lossy(bytes == nullptr ? std::string_view() : std::string_view(static_cast<const char*>(bytes), size));
    }
    default: return nullptr;
  }
}

// A network connection with the policy of its request installed. The
// policy is declared first so that it outlives the connection.
struct GuardedConnection {
  NetworkStatementPolicy policy;
  Connection db;
};

// Opens the database for a network request: {policy, connection}, or the
// 500 reply with the open's failure text. A session is confirmed on the
// connection first: its account must stand as it was at the login.
// `open_settings`: the statement was found to read only the settings a
// counter without a session may read.
std::variant<std::unique_ptr<GuardedConnection>, LanResponse> open_guarded(const Caller& caller, SqlMode mode,
                                                                          bool open_settings = false) {
  // Each call opens a connection for this request alone, so the policy installed below belongs to
  // one caller and one mode.
  auto db = open_lan_database();
  if (!db.ok()) return error_reply(caller, 500, db.error());
  // Done before the policy is installed, so the confirmation's own reads are not judged by the
  // rules for the client's statement. A failed check gives 500; a session found to have ended
  // gives 401 with the reason.
  if (caller.session.kind == SessionState::Live) {
    auto ended = caller.services->sessions->confirm(db.value().get(), caller.session);
    if (!ended.ok()) return error_reply(caller, 500, ended.error());
    if (ended.value()) return session_ended(caller, *ended.value());
  }
  // The pair is put on the heap before `install`, so the policy keeps its address when the owning
  // pointer is later moved into a `ReadyStatement`.
  auto guarded = std::make_unique<GuardedConnection>(GuardedConnection{
      NetworkStatementPolicy(mode, caller.role, caller.services->statement_budget), std::move(db).value()});
  // Must come before `install` and before the statement is prepared, as tables and columns are
  // judged during preparation.
  if (open_settings) guarded->policy.open_settings_read();
  guarded->policy.install(guarded->db.get());
  return guarded;
}

// A statement the budget stopped: an error of its own, never an empty or
// short answer.
LanResponse timed_out(const Caller& caller) { return error_reply(caller, 503, kStatementTimedOut); }

// The one statement of a /api/query or /api/execute request, prepared with
// its values bound on its guarded connection.
struct ReadyStatement {
  std::unique_ptr<GuardedConnection> connection;
  Statement statement;  // finalized before the connection closes
};

// Reads and checks the request, opens the connection and prepares the
// statement; or the reply that refuses the request. Text after the statement
// that holds another one is refused like a stacked statement.
std::variant<ReadyStatement, LanResponse> ready_statement(const Caller& caller, const std::string& body,
                                                          SqlMode mode) {
  if (!platform::valid_utf8(body)) return error_reply(caller, 400, "Failed to read body");
  auto request = parse_sql_request_text(body);
  if (!request.ok()) return error_reply(caller, 400, "Invalid JSON: " + request.error());
  const std::string& sql = request.value().query;
  const Json& json_values = request.value().values;
  // The listener hears of the statement before the guard has judged it, so it is told of refused
  // statements too.
  note_page_statement(caller, mode, sql, json_values);
  if (auto refusal = check_lan_sql(sql, mode, caller.role, json_values)) return refused(caller, mode, *refusal);
  // Only a read without a session needs this exception; a caller with a role is judged by that
  // role.
  bool open_settings = !caller.role && mode == SqlMode::ReadOnly && reads_only_open_settings(sql, json_values);
  auto opened = open_guarded(caller, mode, open_settings);
  if (auto* failed = std::get_if<LanResponse>(&opened)) return std::move(*failed);
  ReadyStatement ready{std::move(std::get<std::unique_ptr<GuardedConnection>>(opened)), nullptr};
  sqlite3* db = ready.connection->db.get();
  const NetworkStatementPolicy& policy = ready.connection->policy;

  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  // Takes ownership at once, so each return below finalizes the statement.
  ready.statement.reset(raw);
  // Asked before `rc`, because a denial during preparation also makes the prepare fail. The client
  // then gets the policy's text with 401 or 403 instead of a general 400.
  if (policy.denial()) return refused(caller, mode, *policy.denial());
  if (rc != SQLITE_OK) {
    auto described = prepare_first(db, sql);  // the same failure, in the engine's words
    return error_reply(caller, 400, described.ok() ? engine_message(db) : described.error());
  }
  // `tail` points into `sql` just past the first statement. For "SELECT 1; SELECT 2" the rest is "
  // SELECT 2", which prepares to a second statement and is refused. For "SELECT 1; -- done" the
  // rest prepares to nothing, `next` stays null and the request goes on.
  std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
  sqlite3_stmt* next = nullptr;
  int next_rc = sqlite3_prepare_v2(db, rest.data(), static_cast<int>(rest.size()), &next, nullptr);
  Statement second(next);
  // Text that does not prepare is refused as well, since it cannot be shown to be mere space or
  // comment. If the policy denied something in it, the policy's own text is preferred.
  if (next_rc != SQLITE_OK || next != nullptr) {
    return refused(caller, mode, policy.denial().value_or("Stacked SQL statements are forbidden over LAN"));
  }
  // The engine's own verdict on the prepared statement, on top of the guard's reading of the text.
  // A null handle means there was nothing to run.
  if (mode == SqlMode::ReadOnly && raw != nullptr && !sqlite3_stmt_readonly(raw)) {
    return refused(caller, mode, "Only read-only SELECT queries are allowed on /api/query");
  }
  std::vector<SqlValue> values;
  for (const Json& value : json_values) values.push_back(json_to_sql_value(value));
  if (auto bound = bind_values(db, raw, values); !bound.ok()) return error_reply(caller, 400, bound.error());
  return ready;
}

LanResponse route_query(const Caller& caller, const std::string& body) {
  auto prepared = ready_statement(caller, body, SqlMode::ReadOnly);
  if (auto* refusal = std::get_if<LanResponse>(&prepared)) return std::move(*refusal);
  auto& ready = std::get<ReadyStatement>(prepared);

  SortedJson rows = SortedJson::array();
  // With no statement to step, the answer is an empty list of rows.
  if (sqlite3_stmt* s = ready.statement.get()) {
    int columns = sqlite3_column_count(s);
    std::vector<std::string> names;
    for (int i = 0; i < columns; ++i) names.emplace_back(sqlite3_column_name(s, i));
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      SortedJson row = SortedJson::object();
      for (int i = 0; i < columns; ++i) {
        // The test is on the name of the result column, in any letter case, and the key is left
        // out of the row altogether instead of being set to null.
        if (same_ascii_letters(names[static_cast<std::size_t>(i)], "pin_hash")) continue;
        // Rows are keyed by column name, so of two columns with the same name the later one stays:
        // "SELECT 1 AS x, 2 AS x" gives {"x":2}. Queries that need both must use different
        // aliases.
        row[names[static_cast<std::size_t>(i)]] = column_json(s, i);
      }
      rows.push_back(std::move(row));
    }
    // Table-valued functions are checked while the statement runs.
    const auto& denial = ready.connection->policy.denial();
    // Checked first because a denial also ends the loop with an error code, which would otherwise
    // be reported as a plain 400.
    if (denial) return refused(caller, SqlMode::ReadOnly, *denial);
    // An error while stepping fails the query: the rows gathered so far are
    // not all of them, and a short list must not pass for the answer.
    if (ready.connection->policy.interrupted()) return timed_out(caller);
    if (rc != SQLITE_DONE) return error_reply(caller, 400, engine_message(ready.connection->db.get()));
  }
  return json_reply(caller, 200, SortedJson{{"rows", std::move(rows)}});
}

LanResponse route_execute(const Caller& caller, const std::string& body) {
  auto prepared = ready_statement(caller, body, SqlMode::Write);
  if (auto* refusal = std::get_if<LanResponse>(&prepared)) return std::move(*refusal);
  auto& ready = std::get<ReadyStatement>(prepared);
  sqlite3* db = ready.connection->db.get();
  // The same order as in `route_query`: denial, then the time budget, then the engine's error, as
  // the first two also show up as a failed run.
  if (auto ran = run_to_completion(db, ready.statement.get()); !ran.ok()) {
    const auto& denial = ready.connection->policy.denial();
    if (denial) return refused(caller, SqlMode::Write, *denial);
    if (ready.connection->policy.interrupted()) return timed_out(caller);
    return error_reply(caller, 400, ran.error());
  }
  // Both numbers are kept per connection, so writes by other requests on their own connections
  // cannot change them. They must be read while this connection is still open.
  return json_reply(caller, 200,
                    SortedJson{{"lastInsertId", sqlite3_last_insert_rowid(db)}, {"rowsAffected", sqlite3_changes64(db)}});
}

// Checks the text of all steps before the database is opened, so a refused last step means that
// none of the earlier ones has run.
LanResponse route_transaction(const Caller& caller, const std::string& body) {
  if (!platform::valid_utf8(body)) return error_reply(caller, 400, "Failed to read body");
  auto request = parse_transaction_request_text(body);
  if (!request.ok()) return error_reply(caller, 400, "Invalid transaction JSON: " + request.error());
  // A loop of its own, so the listener is told of all the steps even when the guard refuses the
  // first.
  for (const TransactionStep& step : request.value().steps) {
    note_page_statement(caller, SqlMode::Write, step.query, step.values);
    if (step.assert_query) note_page_statement(caller, SqlMode::ReadOnly, *step.assert_query, step.assert_values);
  }
  for (const TransactionStep& step : request.value().steps) {
    if (auto refusal = check_lan_sql(step.query, SqlMode::Write, caller.role, step.values)) {
      return refused(caller, SqlMode::Write, *refusal);
    }
    if (!step.assert_query) continue;
    // The assertion is checked under the read rules, but its refusal is reported as for a write
    // route: a request without a session gets 401 here, where `/api/query` would answer 403.
    if (auto refusal = check_lan_sql(*step.assert_query, SqlMode::ReadOnly, caller.role, step.assert_values)) {
      return refused(caller, SqlMode::Write, *refusal);
    }
  }
  auto opened = open_guarded(caller, SqlMode::Write);
  if (auto* failed = std::get_if<LanResponse>(&opened)) return std::move(*failed);
  auto& connection = *std::get<std::unique_ptr<GuardedConnection>>(opened);
  auto result = run_db_transaction(connection.db.get(), request.value().steps);
  // Looked at even when the result is a success, so a denial is never reported as a completed
  // transaction.
  if (connection.policy.denial()) return refused(caller, SqlMode::Write, *connection.policy.denial());
  // The interruption counts only for a failed result; a transaction that completed keeps its
  // success even if the budget ran out around its end.
  if (!result.ok() && connection.policy.interrupted()) return timed_out(caller);
  if (!result.ok()) return error_reply(caller, 409, result.error());
  return LanResponse{200, dump_compact(to_json(result.value())), "application/json", caller.cors};
}

// Uses a plain connection without a policy: both statements are fixed text, and nothing from the
// request enters them. Only a failure to open the database is an error; a failed read falls back
// to the default name or to a count of zero.
LanResponse route_info(const Caller& caller) {
  auto db = open_lan_database();
  if (!db.ok()) return json_reply(caller, 500, SortedJson{{"error", db.error()}, {"status", "error"}});
  std::string store(kDefaultStoreName);
  if (auto statement = prepare_first(db.value().get(), "SELECT value FROM settings WHERE [key] = 'businessName'");
      statement.ok() && statement.value() && sqlite3_step(statement.value().get()) == SQLITE_ROW &&
      sqlite3_column_type(statement.value().get(), 0) == SQLITE_TEXT) {
    std::string stored(reinterpret_cast<const char*>(sqlite3_column_text(statement.value().get(), 0)),
                       static_cast<std::size_t>(sqlite3_column_bytes(statement.value().get(), 0)));
    // Only the test for blankness trims; the name is sent as stored, with any space around it.
    if (platform::valid_utf8(stored) && !platform::trim_unicode_space(stored).empty()) store = stored;
  }
  std::int64_t users = 0;
  if (auto statement = prepare_first(db.value().get(), "SELECT COUNT(*) FROM users WHERE is_active = 1");
      statement.ok() && statement.value() && sqlite3_step(statement.value().get()) == SQLITE_ROW) {
    users = sqlite3_column_int64(statement.value().get(), 0);
  }
  return json_reply(caller, 200,
                    SortedJson{{"securityWarning", kSecurityWarning},
                               {"status", "ok"},
                               {"storeName", store},
                               {"usersCount", users},
                               {"version", TARVENIX_VERSION}});
}

// Accepts the code from the headers or from "token" in the body. Authorisation comes before the
// barcode is looked at, so a request without the code learns nothing about its barcode.
LanResponse route_scan(const Caller& caller, const std::string& body) {
  if (!platform::valid_utf8(body)) return json_reply(caller, 400, SortedJson{{"status", "error"}});
  auto parsed = parse_record_text(body, RecordShape{});
  // Null when the body is not JSON or not an object. That is not an error yet: with a valid code
  // in the headers the request goes on and ends as "empty barcode".
  const Json* root = parsed.ok() && parsed.value().root.is_object() ? &parsed.value().root : nullptr;
  bool authorised = caller.code_valid;
  // The test for an empty expected code matters: when the code store failed, a blank token would
  // otherwise equal it.
  if (!authorised && root != nullptr && !caller.expected_code.empty()) {
    auto token = root->find("token");
    if (token != root->end() && token->is_string()) {
      authorised = platform::constant_time_equal(platform::trim_unicode_space(token->get_ref<const std::string&>()),
                                                 caller.expected_code);
    }
  }
  if (!authorised) {
    return json_reply(caller, 401, SortedJson{{"message", "Unauthorized scanner request: valid pairing token required"},
                                              {"status", "error"}});
  }
  // A view into `parsed`, which therefore has to stay alive until the event has been sent.
  std::string_view barcode;
  if (root != nullptr) {
    auto field = root->find("barcode");
    if (field != root->end() && field->is_string()) barcode = platform::trim_unicode_space(field->get_ref<const std::string&>());
  }
  if (barcode.empty()) return json_reply(caller, 400, SortedJson{{"message", "empty barcode"}, {"status", "error"}});
  // Without a listener the scan is still answered as a success.
  if (caller.services->emit_event) caller.services->emit_event("barcode-scanned", Json{{"barcode", barcode}});
  return json_reply(caller, 200, SortedJson{{"status", "success"}});
}

// The code has already been checked in `handle`, as this path is in `kCodePaths`. The PIN check
// supplies both status and finished JSON text; only the CORS headers are added here.
LanResponse route_login(const Caller& caller, const std::string& body) {
  LoginContext context{caller.peer, caller.expected_code, caller.services->now_ms, caller.services->login_gate,
                       caller.services->sessions};
  LoginReply reply = network_pin_login(body, context);
  return LanResponse{reply.status, std::move(reply.body), "application/json", caller.cors};
}

LanResponse route(const LanRequest& request, const Caller& caller, std::string_view path) {
  const std::string& method = request.method;
  if (method == "GET" && path == "/ping") {
    return json_reply(caller, 200, SortedJson{{"authRequired", true}, {"role", "host"}, {"status", "ok"}});
  }
  if (method == "GET" && path == "/api/info") return route_info(caller);
  if (method == "POST") {
    // Only these routes turn an ended session away. Login is left out so that a counter still
    // sending its old session header can sign in again.
    bool data_route = path == "/api/query" || path == "/api/execute" || path == "/api/transaction";
    if (data_route && caller.session.kind == SessionState::Ended) {
      return session_ended(caller, caller.session.ended_because);
    }
    if (path == "/scan") return route_scan(caller, request.body);
    if (path == "/api/query") return route_query(caller, request.body);
    if (path == "/api/execute") return route_execute(caller, request.body);
    if (path == "/api/auth/login") return route_login(caller, request.body);
    if (path == "/api/transaction") return route_transaction(caller, request.body);
  }
  // A known path with the wrong method ends here too, so GET on `/api/query` is answered 404.
  return error_reply(caller, 404, "Not found");
}

LanResponse handle(const LanRequest& request, const LanServices& services) {
  auto cors = admitted_cors(request.headers);
  if (!cors) return forbidden_origin();
  // A browser's preflight does not carry the access code, so it has to be answered before the code
  // is asked for, whatever the path.
  if (request.method == "OPTIONS") return LanResponse{200, "", "", std::move(*cors)};

  // Without a question mark `find` gives npos and the whole target is taken; "/api/info?x=1"
  // becomes "/api/info".
  std::string_view path = std::string_view(request.target).substr(0, request.target.find('?'));
  Caller caller;
  caller.cors = std::move(*cors);
  caller.services = &services;
  caller.peer = request.peer;
  caller.from_page = first_header(request.headers, "X-Tarvenix-Client") != nullptr;
  auto expected = get_or_create_lan_token();
  if (expected.ok()) caller.expected_code = expected.value();
  auto provided = provided_code(request.headers);
  // An empty expected code is ruled out first, so a failed code store makes no request valid. The
  // comparison takes constant time, so its duration does not tell how much of a guess was right.
  caller.code_valid = !caller.expected_code.empty() && provided &&
                      platform::constant_time_equal(*provided, caller.expected_code);
  if (!caller.code_valid && std::ranges::find(kCodePaths, path) != kCodePaths.end()) {
    return error_reply(caller, 401, kUnauthorized);
  }
  caller.session = find_session(request.headers, caller.expected_code, *services.sessions);
  // The role is set for a live session only, so elsewhere an empty `role` covers both no session
  // and an ended one.
  if (caller.session.kind == SessionState::Live) caller.role = caller.session.role;
  return route(request, caller, path);
}

}  // namespace

bool origin_admitted(std::string_view origin) {
  std::string lower(origin);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "tarvenix://localhost") return true;
  std::string_view rest(lower);
  if (!rest.starts_with("http://")) return false;
  rest.remove_prefix(7);
  std::string_view host = rest.substr(0, rest.find(':'));
  if (host.size() < rest.size() && !valid_port(rest.substr(host.size() + 1))) return false;
  return host == "localhost" || host == "127.0.0.1" || private_ipv4(host);
}

// Copies well-formed sequences as they are and replaces the rest, so the result is always valid
// UTF-8. It can be longer than the input, as one bad byte becomes three.
std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  char32_t c = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    if (std::size_t length = platform::decode_utf8(bytes, at, c); length > 0) {
      out.append(bytes.substr(at, length));
      at += length;
      continue;
    }
    // The longest start of a well-formed sequence here becomes one U+FFFD.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(at);
    // How many bytes should follow the lead byte. Zero marks a byte that cannot start a sequence,
    // which is then replaced alone.
    std::size_t needed = lead >= 0xc2 && lead <= 0xdf ? 1 : lead >= 0xe0 && lead <= 0xef ? 2 : lead >= 0xf0 && lead <= 0xf4 ? 3 : 0;
    // These limits apply to the second byte only. They shut out overlong forms (after e0 and f0),
    // surrogates (after ed) and values above U+10FFFF (after f4).
    unsigned char low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    std::size_t taken = 1;
    // For e2 82 41 the loop accepts 82 and stops at 41, so two bytes become one U+FFFD and the "A"
    // is kept. For e0 80 it stops at once, as 80 is below a0, and each of the two bytes gets its
    // own.
    while (taken <= needed && at + taken < bytes.size()) {
      unsigned char next = byte(at + taken);
      if (next < (taken == 1 ? low : 0x80) || next > (taken == 1 ? high : 0xbf)) break;
      ++taken;
    }
    out += "\xEF\xBF\xBD";
    at += taken;
  }
  return out;
}

// For a refusal made from the head alone. The origin is tested here as in `handle`, so a refused
// origin gets its 403 in place of the given status, and an admitted page can read the error.
LanResponse refuse_before_body(const HeaderList& headers, int status, std::string_view error) {
  auto cors = admitted_cors(headers);
  if (!cors) return forbidden_origin();
  return LanResponse{status, dump_compact(SortedJson{{"error", error}}), "application/json", std::move(*cors)};
}

// Lets no exception out to the worker that calls it. The reply in the catch has no CORS headers,
// so a page of another origin sees only a failed request.
LanResponse handle_lan_request(const LanRequest& request, const LanServices& services) {
  try {
    return handle(request, services);
  } catch (...) {  // out of memory, most likely; the worker goes on
    return LanResponse{500, R"({"error":"Internal server error"})", "application/json", {}};
  }
}

}  // namespace tarvenix::lan
