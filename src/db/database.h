#pragma once
// Connections of the host to the business database. Each native operation
// opens its own connection, uses it on one thread and drops it when done.
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tarvenix {

struct ConnectionCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
// An open connection; closing it is dropping it.
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// Opens `path` read-write, creating the file when it is missing, with URI
// file names allowed and without the engine's internal mutex (one thread per
// connection). No settings are applied. Fails with the engine's description.
Result<Connection> open_host_connection(const std::filesystem::path& path);

// A fresh connection to "tarvenix.db" in the application-data folder (created
// when missing), with write-ahead logging, a busy time-out of 5,000 ms and
// synchronous NORMAL. A failing setting is ignored: the connection is returned
// with the engine's defaults for what did not run. Fails with
// "Failed to resolve app_data_dir: <cause>" or
// "Failed to open database at \"<path>\": <engine's description>".
Result<Connection> open_database();

// The engine's description of the last failure on `db`.
std::string engine_message(sqlite3* db);

// `text` as a string literal: in double quotes, with backslashes, quotes and
// control characters escaped.
std::string as_string_literal(std::string_view text);

}  // namespace tarvenix
