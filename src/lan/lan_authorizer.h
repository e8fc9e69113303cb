#pragma once
// The second line of checks on network SQL: the database engine's authorizer,
// which is told every table and column a statement reads or writes, however
// the text names them (aliases, joins, unions, subqueries). It answers a
// denial with the same texts as the text rules.
#include <sqlite3.h>

#include <chrono>
#include <optional>
#include <string>

#include "lan/sql_guard.h"

namespace tarvenix::lan {

// How long the statements of one network request may run, and what the
// request is told when they ran longer.
inline constexpr std::chrono::seconds kStatementBudget{30};
inline constexpr const char* kStatementTimedOut =
    "The main counter stopped this query: it ran longer than 30 seconds. Narrow the search or the date range and try again.";

// The largest text or blob a network connection may make or read: the size
// of the largest request body.
inline constexpr int kMaxNetworkValueBytes = 64 * 1024 * 1024;

// What the statements of one network request may do on the connection they
// run on. Install it right after the connection is opened; it must outlive
// every statement prepared on that connection.
class NetworkStatementPolicy {
 public:
  // `role` is the session's role, nothing without a session. Statements are
  // interrupted once `budget` has passed since install().
  NetworkStatementPolicy(SqlMode mode, std::optional<std::string> role,
                         std::chrono::milliseconds budget = kStatementBudget);

  // For every role a read of users.pin_hash gives NULL. Refused: ATTACH,
  // DETACH, PRAGMA, schema changes, ANALYZE, REINDEX, load_extension and
  // fts3_tokenizer;
  // without a session, reads of anything but `users` (without `email` and
  // `phone`) and, once opened, `settings`, and every write; in read-only mode every write;
  // for Accountant every write; for roles other than Owner and Admin writes
  // to `schema_version`, `settings` and `users`, and deletes. The connection
  // is also put in defensive mode and allowed no attached database.
  void install(sqlite3* db);

  // Without a session the settings table is closed unless the statement was
  // found to read only the settings the login screen needs
  // (reads_only_open_settings): then this opens it for that statement.
  void open_settings_read() { settings_open_ = true; }

  // The refusal text of the first denial (a restricted operation takes
  // precedence), or nothing when the authorizer has denied nothing.
  const SqlRefusal& denial() const { return denial_; }

  // Whether a statement was stopped because the budget had passed.
  bool interrupted() const { return interrupted_; }

 private:
  static int authorize(void* self, int action, const char* a, const char* b, const char* schema, const char* view);
  static int on_progress(void* self);
  int decide(int action, const char* a, const char* b);
  int deny(std::string text, bool restricted = false);
  int decide_read(const std::string& table, const std::string& column);
  int decide_write(int action, const std::string& table);

  SqlMode mode_;
  std::optional<std::string> role_;
  std::chrono::milliseconds budget_;
  std::chrono::steady_clock::time_point deadline_{};
  SqlRefusal denial_;
  bool denial_restricted_ = false;
  bool settings_open_ = false;
  bool interrupted_ = false;
};

}  // namespace tarvenix::lan
