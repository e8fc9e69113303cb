#pragma once
// The page's SQL access, "plugin:sql|<command>":
//   load    {db}                 → db            opens the connection (once per name)
//   execute {db, query, values}  → {rowsAffected, lastInsertId}
//   select  {db, query, values}  → [row objects, keys in column order]
//   close   {db?}                → true          one connection, or all of them
// A database string is "sqlite:" and a plain file name in the application-data
// folder. Each name has one connection on a thread of its own: the page's
// statements run in the order they arrive, and the window's thread only hands
// them over, so it never waits on the engine or on another connection's lock.
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"
#include "shell/plugin.h"

namespace tarvenix {

std::unique_ptr<Plugin> make_sql_plugin();

// The file name that a database string names inside the application-data
// folder: "sqlite:" followed by letters, digits, ".", "_" and "-", beginning
// with a letter or digit and ending in ".db", ".sqlite" or ".sqlite3". Paths,
// "..", ":memory:", URIs and other files are refused with an error text that
// quotes the string.
Result<std::string> sql_database_file(std::string_view db);

}  // namespace tarvenix
