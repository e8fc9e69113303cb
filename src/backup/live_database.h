#pragma once
// The backup engine's own connections to databases: the live one, its
// snapshots and the plain copies it lists. They take only a path and open
// with their own settings; every read here has a fallback instead of a
// failure, because the backup goes on without what it could not read.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix::backup {

// Rows of `table`; 0 when they cannot be counted (a missing table, say).
std::int64_t count_rows(sqlite3* db, const char* table);

// The first column of the first row of `sql` when it is text; nothing when
// the query fails, gives no row or another kind of value.
std::optional<std::string> first_text(sqlite3* db, std::string_view sql);

// INSERT OR REPLACE of one settings row; false when it fails.
bool write_setting(sqlite3* db, std::string_view key, std::string_view value);

// write_setting on the live database when its file exists, on a connection of
// its own with a busy time-out of 5,000 ms. Every failure is ignored.
void write_setting_if_database_exists(std::string_view key, std::string_view value);

}  // namespace tarvenix::backup
