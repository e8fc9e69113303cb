#pragma once
// A record of the statements pages send to this process's network server,
// kept for the test harness: the end-to-end runs leave it behind, and the
// guard's replay (lan-statement-replay) checks that every one of them passes.
// One JSON object a line, appended:
//   {"schema": [the database's CREATE statements]}   once per process, first
//   {"mode": "read"|"write", "role": text|null, "sql": text, "values": [...]}
#include <optional>
#include <string>

#include "core/json.h"
#include "lan/sql_guard.h"

namespace tarvenix::lan {

// Records into `path` (appending) from now on. The harness calls it before
// the network server starts; the program never does.
void record_page_statements_to(std::string path);

// Writes one statement into the record, when one is kept.
void record_page_statement(SqlMode mode, const std::optional<std::string>& role, const std::string& sql,
                           const Json& values);

// Whether a record is kept.
bool page_statements_recorded();

}  // namespace tarvenix::lan
