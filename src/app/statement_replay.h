#pragma once
// The network guard's replay of what the page really sends. The end-to-end
// runs record every statement a page sent to a main counter's network server
// (lan/statement_record.h), with its bound values, its route's mode and the
// session's role: a secondary counter's login screen without a session, a
// Cashier on the screens a Cashier opens, an Owner on the rest. Each one is
// checked again here as the main counter would check it: the text rules for
// that role, then the engine's authorizer on the recorded schema. A screen
// that starts sending a statement the guard refuses for the role that sends
// it (a DELETE from the counter, a settings read on the login screen that
// does not name its key) fails the replay with that statement and the
// refusal; so does a table or trigger of the schema that resolves conflicts
// by REPLACE.
#include <sqlite3.h>

#include <istream>
#include <map>
#include <string>
#include <vector>

namespace tarvenix {

struct ReplayReport {
  std::size_t statements = 0;                    // lines replayed
  std::map<std::string, std::size_t> by_role;    // "no session" or the role → lines
  std::vector<std::string> problems;             // one text per refused statement or schema object
};

// Replays the record's lines (see lan/statement_record.h), each distinct
// statement once.
ReplayReport replay_page_statements(std::istream& record);

// The tables and triggers of `db` that resolve a conflict by REPLACE, as
// "table <name>" or "trigger <name>".
std::vector<std::string> replace_conflicts_in_schema(sqlite3* db);

}  // namespace tarvenix
