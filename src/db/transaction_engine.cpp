#include "db/transaction_engine.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "db/database.h"
#include "db/statement.h"
#include "platform/text.h"

namespace tarvenix {
namespace {

void rollback_if_open(sqlite3* db) {
  if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

Status exec_plain(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return Failure{engine_message(db)};
  return {};
}

// The statements of one run, prepared once per distinct text: a bill repeats
// the same three statements for every line. Finalized when the run ends.
class PreparedStatements {
 public:
  explicit PreparedStatements(sqlite3* db) : db_(db) {}

  // The first statement of `sql`, ready for values (every use resets it
  // afterwards); null for text that holds no statement. Fails as
  // prepare_first does.
  Result<sqlite3_stmt*> get(std::string_view sql) {
    if (auto found = cache_.find(sql); found != cache_.end()) return found->second.get();
    auto prepared = prepare_first(db_, sql);
    if (!prepared.ok()) return Failure{prepared.error()};
    return cache_.emplace(sql, std::move(prepared).value()).first->second.get();
  }

 private:
  sqlite3* db_;
  std::unordered_map<std::string_view, Statement> cache_;  // keys point into the steps
};

// Resets a statement when it goes out of use, so that none is still running
// at COMMIT and the next use starts afresh.
class InUse {
 public:
  explicit InUse(sqlite3_stmt* statement) : statement_(statement) {}
  ~InUse() {
    if (statement_ != nullptr) sqlite3_reset(statement_);
  }
  InUse(const InUse&) = delete;
  InUse& operator=(const InUse&) = delete;

 private:
  sqlite3_stmt* statement_;
};

std::string guard_error(const TransactionStep& step, std::string_view fallback) {
  return step.assert_error ? *step.assert_error : std::string(fallback);
}

// Whether the statement's first row has an INTEGER above 0 in its first column.
bool first_row_holds_positive_integer(sqlite3_stmt* statement) {
  return statement != nullptr && sqlite3_step(statement) == SQLITE_ROW &&
         sqlite3_column_type(statement, 0) == SQLITE_INTEGER && sqlite3_column_int64(statement, 0) > 0;
}

class TransactionRun {
 public:
  explicit TransactionRun(sqlite3* db) : db_(db), statements_(db) {}

  Status step(const TransactionStep& step) {
    if (step.assert_query) {
      if (auto held = check_precondition(step); !held.ok()) return held;
    }
    auto values = bind_step_values(step.values, result_.saved_ids);
    if (!values.ok()) return Failure{values.error()};

    // Counted as a difference so that a step that changes nothing does not
    // report the count of an earlier statement.
    sqlite3_int64 changes_before = sqlite3_total_changes64(db_);
    if (auto executed = execute(step.query, values.value()); !executed.ok()) {
      return Failure{"Transaction step failed: " + executed.error()};
    }
    StepResult done{sqlite3_last_insert_rowid(db_),
                    static_cast<std::uint64_t>(sqlite3_total_changes64(db_) - changes_before)};

    if (step.assert_min_changes && done.rows_affected < *step.assert_min_changes) {
      return Failure{guard_error(step, "Required database record was modified or unavailable")};
    }
    if (step.save_last_id_as) {
      std::string_view name = platform::trim_unicode_space(*step.save_last_id_as);
      if (!name.empty()) result_.saved_ids.insert_or_assign(std::string(name), done.last_insert_id);
    }
    result_.results.push_back(done);
    return {};
  }

  TransactionResult take_result() { return std::move(result_); }

 private:
  Status check_precondition(const TransactionStep& step) {
    auto values = bind_step_values(step.assert_values, result_.saved_ids);
    if (!values.ok()) return Failure{values.error()};
    auto statement = statements_.get(*step.assert_query);
    if (!statement.ok()) return Failure{"Transaction assertion prepare failed: " + statement.error()};
    InUse in_use(statement.value());
    // Any way of not reading a positive integer, a wrong number of values
    // included, means the precondition does not hold.
    bool holds = bind_values(db_, statement.value(), values.value()).ok() &&
                 first_row_holds_positive_integer(statement.value());
    if (!holds) return Failure{guard_error(step, "Transaction precondition failed")};
    return {};
  }

  Status execute(std::string_view sql, const std::vector<SqlValue>& values) {
    auto statement = statements_.get(sql);
    if (!statement.ok()) return Failure{statement.error()};
    InUse in_use(statement.value());
    if (auto bound = bind_values(db_, statement.value(), values); !bound.ok()) return bound;
    return run_to_completion(db_, statement.value());
  }

  sqlite3* db_;
  PreparedStatements statements_;
  TransactionResult result_;
};

}  // namespace

Result<TransactionResult> run_db_transaction(sqlite3* db, const std::vector<TransactionStep>& steps) {
  if (steps.empty()) return Failure{"Transaction cannot be empty"};
  if (auto begun = exec_plain(db, "BEGIN IMMEDIATE"); !begun.ok()) {
    return Failure{"Failed to begin database transaction: " + begun.error()};
  }
  TransactionResult result;
  {
    TransactionRun run(db);
    for (const TransactionStep& step : steps) {
      if (auto done = run.step(step); !done.ok()) {
        rollback_if_open(db);
        return Failure{done.error()};
      }
    }
    result = run.take_result();
  }  // its statements are finalized before the commit
  Status committed = exec_plain(db, "COMMIT");
  rollback_if_open(db);
  if (!committed.ok()) return Failure{"Failed to commit database transaction: " + committed.error()};
  return result;
}

Reply execute_db_transaction(const std::vector<TransactionStep>& steps) {
  auto db = open_database();
  if (!db.ok()) return Reply::failure(db.error());
  auto result = run_db_transaction(db.value().get(), steps);
  if (!result.ok()) return Reply::failure(result.error());
  return Reply::success(to_json(result.value()));
}

}  // namespace tarvenix
