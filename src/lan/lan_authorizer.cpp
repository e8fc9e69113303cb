#include "lan/lan_authorizer.h"

#include <utility>

namespace tarvenix::lan {
namespace {

std::string ascii_lower(const char* text) {
  std::string out = text != nullptr ? text : "";
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string restricted(std::string_view word) { return "SQL operation '" + std::string(word) + "' is restricted over LAN"; }

// The word that names an operation the network may never run.
const char* restricted_word(int action) {
  switch (action) {
    case SQLITE_ATTACH: return "ATTACH";
    case SQLITE_DETACH: return "DETACH";
    case SQLITE_PRAGMA: return "PRAGMA";
    case SQLITE_ALTER_TABLE: return "ALTER";
    case SQLITE_REINDEX: return "REINDEX";
    case SQLITE_ANALYZE: return "ANALYZE";
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE: return "CREATE";
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE: return "DROP";
    default: return nullptr;
  }
}

// The schema tables, which the engine itself writes when a statement first
// uses a table-valued function. Real schema changes have codes of their own
// (refused above), and defensive mode refuses direct writes to them.
bool schema_table(const std::string& table) {
  return table == "sqlite_master" || table == "sqlite_temp_master" || table == "sqlite_schema" ||
         table == "sqlite_temp_schema";
}

}  // namespace

NetworkStatementPolicy::NetworkStatementPolicy(SqlMode mode, std::optional<std::string> role,
                                               std::chrono::milliseconds budget)
    : mode_(mode), role_(std::move(role)), budget_(budget) {}

void NetworkStatementPolicy::install(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
  // No value larger than a request may carry: randomblob() or zeroblob()
  // with a large count would otherwise have the host allocate it.
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxNetworkValueBytes);
  deadline_ = std::chrono::steady_clock::now() + budget_;
  sqlite3_set_authorizer(db, &NetworkStatementPolicy::authorize, this);
  // A statement that would run without end (a recursive query without a
  // limit) must not hold a worker for good.
  sqlite3_progress_handler(db, 10'000, &NetworkStatementPolicy::on_progress, this);
}

int NetworkStatementPolicy::authorize(void* self, int action, const char* a, const char* b, const char*,
                                      const char*) {
  return static_cast<NetworkStatementPolicy*>(self)->decide(action, a, b);
}

int NetworkStatementPolicy::on_progress(void* self) {
  auto* policy = static_cast<NetworkStatementPolicy*>(self);
  if (std::chrono::steady_clock::now() <= policy->deadline_) return 0;
  policy->interrupted_ = true;
  return 1;
}

int NetworkStatementPolicy::deny(std::string text, bool is_restricted) {
  if (!denial_ || (is_restricted && !denial_restricted_)) {
    denial_ = std::move(text);
    denial_restricted_ = is_restricted;
  }
  return SQLITE_DENY;
}

int NetworkStatementPolicy::decide(int action, const char* a, const char* b) {
  if (const char* word = restricted_word(action)) return deny(restricted(word), true);
  switch (action) {
    case SQLITE_READ: return decide_read(ascii_lower(a), ascii_lower(b));
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: return decide_write(action, ascii_lower(a));
    case SQLITE_FUNCTION:
      // fts3_tokenizer answers the address of a tokenizer in this process's
      // memory, which would help an attacker past address randomisation.
      if (std::string name = ascii_lower(b); name == "load_extension" || name == "fts3_tokenizer") {
        return deny(restricted(ascii_upper(name)), true);
      }
      return SQLITE_OK;
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:  // the transaction engine's own BEGIN and COMMIT
    case SQLITE_SAVEPOINT: return SQLITE_OK;
    default: return deny("Invalid SQL statement", true);
  }
}

int NetworkStatementPolicy::decide_read(const std::string& table, const std::string& column) {
  // NULL in place of the hash, wherever the statement reads it: a four-digit
  // PIN is found from its hash at once.
  if (table == "users" && column == "pin_hash") return SQLITE_IGNORE;
  if (role_) return SQLITE_OK;
  if (table == "users") {
    if (column == "email" || column == "phone") {
      return deny("Authenticated user session required to read full user profiles");
    }
    return SQLITE_OK;
  }
  if (table == "settings" && settings_open_) return SQLITE_OK;
  return deny("Authenticated user session (X-Tarvenix-Session) required for business queries");
}

int NetworkStatementPolicy::decide_write(int action, const std::string& table) {
  if (schema_table(table)) return SQLITE_OK;
  if (mode_ == SqlMode::ReadOnly) return deny("Only read-only SELECT queries are allowed on /api/query");
  if (!role_) return deny("User authentication (X-Tarvenix-Session) is required before executing writes over LAN");
  std::string role = ascii_lower(role_->c_str());
  if (role == "owner" || role == "admin") return SQLITE_OK;
  if (role == "accountant") return deny("Accountant accounts are read-only and cannot modify host records");
  if (table == "schema_version" || table == "settings" || table == "users") {
    return deny("Role '" + *role_ + "' is not authorized to modify table '" + ascii_upper(table) + "'");
  }
  if (action == SQLITE_DELETE) return deny("Role '" + *role_ + "' cannot perform DELETE operations over LAN");
  return SQLITE_OK;
}

}  // namespace tarvenix::lan
