#pragma once
// Care of the database file itself: the integrity check the page runs at
// start, and the write-ahead-log checkpoint run at exit and before updates.
#include <cstdint>
#include <string>

#include "core/json.h"
#include "core/reply.h"

namespace tarvenix {

// The outcome of check_db_integrity.
struct IntegrityReport {
  bool ok = false;               // passed the check, or no file yet
  std::string message;
  bool db_exists = false;
  std::string db_path;           // empty when the folder could not be resolved
  std::uint64_t db_size_bytes = 0;  // the main file only, not its log
  std::int64_t users_count = 0;     // the counts are 0 unless the check passed
  std::int64_t invoices_count = 0;
  std::int64_t products_count = 0;
};

// {"ok","message","db_exists","db_path","db_size_bytes","users_count","invoices_count","products_count"}
Json to_json(const IntegrityReport& report);

// Runs the engine's quick check on "tarvenix.db" and counts its users,
// invoices and products. Never fails: every failure is a report with `ok`
// false; a missing file is `ok` true with "Database not yet initialized".
IntegrityReport run_integrity_check();

// The command body: run_integrity_check() as JSON.
Json check_db_integrity();

// Copies the write-ahead log into "tarvenix.db" and truncates the log,
// waiting up to 5,000 ms for other connections. Does nothing when there is no
// file. A checkpoint that cannot finish still succeeds; fails only with the
// path's error text or the engine's description of a failed open.
Reply checkpoint_db();

}  // namespace tarvenix
