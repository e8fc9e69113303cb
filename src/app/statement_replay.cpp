/*
 * Turns a record of JSON lines into a list of problems. The first schema line fills an in-memory
 * database, which is searched at once for REPLACE conflicts. Each distinct statement meets the
 * text rules and, when they let it through, the authorizer while SQLite prepares it; recorded
 * statements are never run. The schema line has to come first: statements before it get the text
 * rules alone, and a later repeat is not checked again. A refusal does not end the replay, so one
 * run reports them all.
 */
#include "app/statement_replay.h"

#include <set>
#include <tuple>

#include "core/json.h"
#include "db/statement.h"
#include "lan/lan_authorizer.h"
#include "lan/sql_guard.h"

namespace tarvenix {
namespace {

using lan::SqlMode;

struct Recorded {
  SqlMode mode = SqlMode::ReadOnly;
  std::optional<std::string> role;
  std::string sql;
  Json values = Json::array();

  std::string who() const { return role ? "as " + *role : "without a session"; }
  std::string route() const { return mode == SqlMode::ReadOnly ? "the read route" : "a write route"; }
  std::string shown() const {
    std::string text = "    " + sql;
    if (!values.empty()) text += "\n    values " + dump_compact(values);
    return text;
  }
};

// Only a missing or non-string `sql` rejects a line. A mode text other than "write" means the read
// route, and a role that is not a string means no session.
std::optional<Recorded> statement_of(const Json& line) {
  if (!line.is_object() || !line.contains("sql") || !line["sql"].is_string()) return std::nullopt;
  Recorded r;
  r.mode = line.value("mode", "") == "write" ? SqlMode::Write : SqlMode::ReadOnly;
  if (line.contains("role") && line["role"].is_string()) r.role = line["role"].get<std::string>();
  r.sql = line["sql"].get<std::string>();
  if (line.contains("values") && line["values"].is_array()) r.values = line["values"];
  return r;
}

// A fresh in-memory database with the recorded schema.
struct SchemaDatabase {
  sqlite3* db = nullptr;
  SchemaDatabase() { sqlite3_open(":memory:", &db); }
  ~SchemaDatabase() { sqlite3_close(db); }
  void load(const Json& statements, std::vector<std::string>& problems) {
    for (const Json& statement : statements) {
      if (!statement.is_string()) continue;
      // A failing statement is reported and the rest still load, so one bad table does not hide
      // later ones.
      if (sqlite3_exec(db, statement.get<std::string>().c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        problems.push_back("the recorded schema does not load: " + std::string(sqlite3_errmsg(db)) + "\n    " +
                           statement.get<std::string>());
      }
    }
  }
};

// What the main counter's authorizer says to the statement on the recorded
// schema: nothing when it prepares.
std::optional<std::string> authorizer_refusal(sqlite3* schema, const Recorded& r) {
  lan::NetworkStatementPolicy policy(r.mode, r.role);
  // Has to precede the prepare below, since the authorizer is called during it.
  if (!r.role && r.mode == SqlMode::ReadOnly && lan::reads_only_open_settings(r.sql, r.values)) {
    policy.open_settings_read();
  }
  policy.install(schema);
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(schema, r.sql.c_str(), static_cast<int>(r.sql.size()), &statement, nullptr);
  // Copied now, because the finalize and the calls after it can replace the connection's message.
  std::string engine = sqlite3_errmsg(schema);
  sqlite3_finalize(statement);
  // The connection outlives `policy`, so its hooks come off before that local is destroyed.
  sqlite3_set_authorizer(schema, nullptr, nullptr);
  sqlite3_progress_handler(schema, 0, nullptr, nullptr);
  // A denial also makes the prepare fail; testing it first gives the guard's own reason instead of
  // SQLite's general one.
  if (policy.denial()) return *policy.denial();
  if (rc != SQLITE_OK) return "it does not prepare on the main counter's schema: " + engine;
  return std::nullopt;
}

}  // namespace

std::vector<std::string> replace_conflicts_in_schema(sqlite3* db) {
  std::vector<std::string> found;
  auto statement = prepare_first(
      db, "SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'trigger') AND sql IS NOT NULL");
  if (!statement.ok() || !statement.value()) return {"the schema cannot be read"};
  sqlite3_stmt* s = statement.value().get();
  while (sqlite3_step(s) == SQLITE_ROW) {
    std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
    if (lan::schema_replaces_on_conflict(sql)) {
      found.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) + " " +
                      reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
    }
  }
  return found;
}

ReplayReport replay_page_statements(std::istream& record) {
  ReplayReport report;
  SchemaDatabase schema;
  bool schema_loaded = false;
  std::set<std::tuple<int, std::string, std::string, std::string>> seen;
  std::string text;
  for (std::size_t number = 1; std::getline(record, text); ++number) {
    if (text.empty()) continue;
    // Without exceptions, a broken line parses to a discarded value, which is no object, so
    // statement_of rejects it and its number is reported.
    Json line = Json::parse(text, nullptr, false);
    if (line.is_object() && line.contains("schema")) {
      if (schema_loaded) continue;  // every harness records the same page schema
      schema.load(line["schema"], report.problems);
      for (const std::string& object : replace_conflicts_in_schema(schema.db)) {
        report.problems.push_back("the " + object + " resolves conflicts by REPLACE, which deletes rows");
      }
      schema_loaded = true;
      continue;
    }
    auto r = statement_of(line);
    if (!r) {
      report.problems.push_back("line " + std::to_string(number) + " of the record is not a statement: " + text);
      continue;
    }
    // Repeats count as lines here, before the check for distinct ones below drops them.
    ++report.statements;
    ++report.by_role[r->role.value_or("no session")];
    // The key holds all that the checks take from the line. "\x01" keeps a statement without a
    // session apart from one whose role is an empty text.
    if (!seen.emplace(static_cast<int>(r->mode), r->role.value_or("\x01"), r->sql, dump_compact(r->values)).second) {
      continue;
    }
    std::optional<std::string> refusal = lan::check_lan_sql(r->sql, r->mode, r->role, r->values);
    if (!refusal && schema_loaded) refusal = authorizer_refusal(schema.db, *r);
    if (refusal) {
      report.problems.push_back("refused " + r->who() + " on " + r->route() + ": " + *refusal + "\n" + r->shown());
    }
  }
  if (!schema_loaded && report.statements > 0) report.problems.push_back("the record holds no schema");
  return report;
}

}  // namespace tarvenix
