#pragma once
// Running single statements with bound values, and the descriptions of their
// failures that the page shows and matches.
#include <sqlite3.h>

#include <memory>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "db/transaction_records.h"

namespace tarvenix {

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Prepares the first statement of `sql`; any text after it is ignored. Text
// that holds no statement (empty, blanks, comments) gives a null Statement.
// Fails with the engine's message; when the engine places a general SQL error
// in the text, "<message> in <sql> at offset <byte offset>".
Result<Statement> prepare_first(sqlite3* db, std::string_view sql);

// Binds `values` to the statement's parameters by position. Fails with
// "Wrong number of parameters passed to query. Got <n>, needed <m>" (n counting
// at most one value too many) or the engine's message.
Status bind_values(sqlite3* db, sqlite3_stmt* statement, const std::vector<SqlValue>& values);

// Steps a prepared (possibly null) statement once, expecting it to finish.
// A statement that yields a row fails with
// "Execute returned results - did you mean to call query?"; any other failure
// with the engine's message. The statement is left for the caller to reset.
Status run_to_completion(sqlite3* db, sqlite3_stmt* statement);

}  // namespace tarvenix
