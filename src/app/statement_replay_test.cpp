// The guard's replay of recorded page statements, and the schema check: no
// table of the page's schema, its migrations or the host's own table
// statements resolves a conflict by REPLACE.
#include "app/statement_replay.h"

#include <gtest/gtest.h>

#include <sstream>

#include "backup/restore_copy.h"
#include "core/json.h"
#include "lan/sql_guard.h"
#include "platform/files.h"

namespace tarvenix {
namespace {

// The macro names a file; only its folder matters, where schema.ts and migrations.ts are read.
const std::filesystem::path kPageShell = std::filesystem::path(TARVENIX_PAGE_SCHEMA).parent_path();

// The page's schema text: the template literal SCHEMA_SQL of schema.ts.
std::string page_schema() {
  // A file that cannot be read becomes empty text and yields an empty schema, which the test's
  // search for the settings table then turns into a failure.
  std::string page = platform::read_file(kPageShell / "schema.ts").value_or("");
  std::size_t begin = page.find("SCHEMA_SQL = `");
  if (begin == std::string::npos) return "";
  begin += std::string("SCHEMA_SQL = `").size();
  return page.substr(begin, page.find("`;", begin) - begin);
}

// Every quoted text of a TypeScript file ('…', "…" or `…`), comments passed over.
std::vector<std::string> quoted_texts(const std::string& source) {
  std::vector<std::string> out;
  // One pass that consumes comments and quoted texts whole, so an apostrophe in a comment opens no
  // text and // inside a text starts no comment.
  for (std::size_t at = 0; at < source.size(); ++at) {
    if (source.compare(at, 2, "//") == 0) {
      at = source.find('\n', at);
      if (at == std::string::npos) break;
      continue;
    }
    if (source.compare(at, 2, "/*") == 0) {
      at = source.find("*/", at);
      if (at == std::string::npos) break;
      // Steps onto the closing slash, and the loop's own step goes past it, so that slash cannot
      // open another comment.
      ++at;
      continue;
    }
    char quote = source[at];
    if (quote != '\'' && quote != '"' && quote != '`') continue;
    std::size_t end = at + 1;
    while (end < source.size() && source[end] != quote) end += source[end] == '\\' ? 2 : 1;
    // Taken raw, escapes included: 'it\'s' gives it\'s, since the scan above skips a backslash
    // with the character after it. An unclosed quote takes the rest of the source and ends the
    // loop.
    out.push_back(source.substr(at + 1, end - at - 1));
    at = end;
  }
  return out;
}

struct MemoryDatabase {
  sqlite3* db = nullptr;
  explicit MemoryDatabase(const std::string& script) {
    sqlite3_open(":memory:", &db);
    EXPECT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  }
  ~MemoryDatabase() { sqlite3_close(db); }
};

TEST(SchemaConflicts, NoTableResolvesConflictsByReplace) {
  std::string page = page_schema();
  // An empty schema has no REPLACE either and would pass the check below, so the text must first
  // prove to hold the page's tables.
  ASSERT_NE(page.find("CREATE TABLE IF NOT EXISTS settings"), std::string::npos);
  // The temporary database lives until the whole expression ends, so `db` stays open during the
  // call.
  EXPECT_EQ(replace_conflicts_in_schema(MemoryDatabase(page).db), std::vector<std::string>{});
  EXPECT_EQ(replace_conflicts_in_schema(MemoryDatabase(backup::kRestoreSchemaSql).db), std::vector<std::string>{});
  // the migrations' statements, as their module writes them
  auto migrations = platform::read_file(kPageShell / "migrations.ts");
  ASSERT_TRUE(migrations);
  std::size_t statements = 0;
  for (const std::string& text : quoted_texts(*migrations)) {
    // A text with both words adds one. The count only shows that the scan found statements at all;
    // the check itself runs on every quoted text.
    statements += text.find("CREATE ") != std::string::npos || text.find("ALTER ") != std::string::npos;
    EXPECT_FALSE(lan::schema_replaces_on_conflict(text)) << text;
  }
  EXPECT_GT(statements, 10u);

  // The counterpart: a column constraint and a trigger body that do replace must be found, while
  // the plain table stock is not listed.
  MemoryDatabase replacing(
      "CREATE TABLE products (id INTEGER PRIMARY KEY, barcode TEXT UNIQUE ON CONFLICT REPLACE);"
      "CREATE TABLE stock (id INTEGER PRIMARY KEY, n INTEGER);"
      "CREATE TRIGGER keep AFTER UPDATE ON stock BEGIN INSERT OR REPLACE INTO products (id) VALUES (new.id); END;");
  EXPECT_EQ(replace_conflicts_in_schema(replacing.db), (std::vector<std::string>{"table products", "trigger keep"}));
}

// How a screen's new statement fails the replay: refused for the role that
// sent it, by the text rules or by the authorizer on the recorded schema.
TEST(StatementReplay, ReportsEveryStatementTheGuardRefuses) {
  Json schema = Json::array();
  schema.push_back("CREATE TABLE settings ([key] TEXT PRIMARY KEY, value TEXT NOT NULL)");
  schema.push_back("CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT, email TEXT, pin_hash TEXT, role TEXT)");
  schema.push_back("CREATE TABLE invoices (id INTEGER PRIMARY KEY, invoice_number TEXT UNIQUE, total REAL)");
  // Present so that the aliased query further down reads a real table: it is refused for what it
  // reads, not for a table that does not exist.
  schema.push_back("CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)");
  // Passing nullptr as the role writes JSON null, which the replay reads as no session.
  auto line = [](const char* mode, const Json& role, const char* sql, const Json& values = Json::array()) {
    return dump_compact(Json{{"mode", mode}, {"role", role}, {"sql", sql}, {"values", values}}) + "\n";
  };
  std::stringstream record;
  record << dump_compact(Json{{"schema", schema}}) << "\n"
         << line("read", nullptr, "SELECT value FROM settings WHERE [key] = ?", Json::array({"businessName"}))
         << line("read", nullptr, "SELECT id, name, role FROM users")
         << line("write", "Cashier", "INSERT INTO invoices (invoice_number, total) VALUES (?, ?)", Json::array({"INV-1", 59}))
         << line("write", "Cashier", "INSERT INTO invoices (invoice_number, total) VALUES (?, ?)", Json::array({"INV-1", 59}))
         << line("read", "Owner", "SELECT * FROM settings")
         // what would fail: a login screen reading every setting, a counter deleting,
         // a statement only the authorizer sees through, one the schema does not hold
         << line("read", nullptr, "SELECT * FROM settings")
         << line("write", "Cashier", "DELETE FROM invoices WHERE id = ?", Json::array({7}))
         << line("read", nullptr, "SELECT name FROM customers AS users")
         << line("read", "Owner", "SELECT nope FROM invoices")
         << dump_compact(Json{{"schema", Json::array({"CREATE TABLE later (a TEXT UNIQUE ON CONFLICT REPLACE)"})}})
         << "\n";
  ReplayReport report = replay_page_statements(record);
  // Nine statement lines, the repeated INSERT counted twice; the two schema lines are not counted.
  // Only eight distinct ones are checked.
  EXPECT_EQ(report.statements, 9u);
  EXPECT_EQ(report.by_role, (std::map<std::string, std::size_t>{{"no session", 4}, {"Cashier", 3}, {"Owner", 2}}));
  // Four of the eight are refused, in record order. The table `later` does not appear, because a
  // second schema line is skipped.
  EXPECT_EQ(report.problems,
            (std::vector<std::string>{
                "refused without a session on the read route: Authenticated user session (X-Tarvenix-Session) "
                "required for business queries\n    SELECT * FROM settings",
                "refused as Cashier on a write route: Role 'Cashier' cannot perform DELETE operations over LAN\n"
                "    DELETE FROM invoices WHERE id = ?\n    values [7]",
                "refused without a session on the read route: Authenticated user session (X-Tarvenix-Session) "
                "required for business queries\n    SELECT name FROM customers AS users",
                "refused as Owner on the read route: it does not prepare on the main counter's schema: no such "
                "column: nope\n    SELECT nope FROM invoices",
            }));

  std::stringstream replacing;
  replacing << dump_compact(Json{{"schema", Json::array({"CREATE TABLE t (a TEXT UNIQUE ON CONFLICT REPLACE)"})}})
            << "\n"
            << line("read", "Cashier", "SELECT a FROM t");
  // The SELECT itself passes, so the table's conflict clause is the one problem.
  EXPECT_EQ(replay_page_statements(replacing).problems,
            std::vector<std::string>{"the table t resolves conflicts by REPLACE, which deletes rows"});
}

}  // namespace
}  // namespace tarvenix
