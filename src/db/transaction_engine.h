#pragma once
// The transaction engine: a list of steps run atomically on one connection,
// with row-id references between steps and guards before and after them.
#include <sqlite3.h>

#include <vector>

#include "core/result.h"
#include "db/transaction_records.h"
#include "core/json.h"
#include "core/reply.h"

namespace tarvenix {

// Runs `steps` in order inside one BEGIN IMMEDIATE transaction on `db` and
// commits, returning one result per step and the row ids saved by name. On the
// first failure nothing after it runs, the transaction is rolled back and the
// failure's text is returned ("Transaction cannot be empty",
// "Failed to begin database transaction: …", "Transaction step failed: …",
// an assertion's own `assertError`, …). The connection stays open.
Result<TransactionResult> run_db_transaction(sqlite3* db, const std::vector<TransactionStep>& steps);

// Opens a connection with open_database, runs `steps` on it and closes it.
// Replies with the transaction result as JSON, or with the open's or the
// run's error text.
Reply execute_db_transaction(const std::vector<TransactionStep>& steps);


}  // namespace tarvenix
