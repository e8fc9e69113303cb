#include "db/database.h"

#include <cstdio>

#include "db/db_path.h"

namespace tarvenix {
namespace {

constexpr int kHostOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// Run once on every connection of open_database; sqlite3_exec stops at the
// first statement that fails, which is the intended order of giving up.
constexpr const char* kSettingsBatch =
    "PRAGMA journal_mode = WAL; PRAGMA busy_timeout = 5000; PRAGMA synchronous = NORMAL;";

}  // namespace

std::string engine_message(sqlite3* db) {
  const char* message = sqlite3_errmsg(db);
  return message != nullptr ? message : "out of memory";
}

std::string as_string_literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

Result<Connection> open_host_connection(const std::filesystem::path& path) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, kHostOpenFlags, nullptr);
  Connection db(raw);  // closes the handle on failure too
  if (rc != SQLITE_OK) return Failure{raw != nullptr ? engine_message(raw) : sqlite3_errstr(rc)};
  return db;
}

Result<Connection> open_database() {
  auto path = live_db_path();
  if (!path.ok()) return Failure{path.error()};
  auto db = open_host_connection(path.value());
  if (!db.ok()) {
    return Failure{"Failed to open database at " + as_string_literal(path.value().string()) + ": " + db.error()};
  }
  // The busy time-out comes first as well: the switch to write-ahead logging
  // needs a lock, and while other connections open theirs it would fail at
  // once and end the batch before its own busy_timeout line, leaving a
  // connection that fails instead of waiting on a file another one writes.
  sqlite3_busy_timeout(db.value().get(), 5000);
  sqlite3_exec(db.value().get(), kSettingsBatch, nullptr, nullptr, nullptr);
  return db;
}

}  // namespace tarvenix
