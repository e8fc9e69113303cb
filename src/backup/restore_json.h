#pragma once
// The portable JSON export as the restore reads it: one pass that checks the
// whole text against the live tables before anything is deleted, and one that
// inserts its rows. Both read the text as a stream of events, so that neither
// holds more than one row beside the text, and both read it the same way.
#include <sqlite3.h>

#include <array>
#include <string_view>
#include <vector>

#include "backup/restore_copy.h"
#include "core/result.h"

namespace tarvenix::backup {

// For each of kRestoreTables, whether the export lists it as an array of rows.
using ListedTables = std::array<bool, kRestoreTables.size()>;

// The whole text checked as restore_from_json_backup describes, against the
// live `tables` (as read inside the restore transaction, after its schema), failing
// with the first of its refusals; sets `listed`.
Status check_export(std::string_view text, const std::vector<LiveTable>& tables, ListedTables& listed);

// Inserts every row of the listed live tables, in the text's order, into the
// emptied tables: the members named like live columns, in ascending byte
// order of their names, values bound. Fails with
// "Failed inserting row in <table>: <cause>".
Result<RestoreCounts> insert_export_rows(sqlite3* live, std::string_view text, const std::vector<LiveTable>& tables,
                                         const ListedTables& listed);

}  // namespace tarvenix::backup
