/*
 * Takes one SQL statement from text to finish: prepare_first compiles it, bind_values fills its
 * placeholders and run_to_completion steps it. A null statement, from text that holds no SQL, goes
 * through as one that needs no values and does nothing. Failures come back as text, not as result
 * codes.
 */
#include "db/statement.h"

#include <algorithm>
#include <string>

#include "db/database.h"

namespace tarvenix {

Result<Statement> prepare_first(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  Statement statement(raw);
  if (rc == SQLITE_OK) return statement;
  std::string message = engine_message(db);
  int offset = sqlite3_error_offset(db);
  // The low byte is the primary code, so an extended code such as 257 (0x101) still counts as
  // SQLITE_ERROR (1). The offset is -1 when the error belongs to no place in the text.
  if ((rc & 0xff) == SQLITE_ERROR && offset >= 0) {
    return Failure{message + " in " + std::string(sql) + " at offset " + std::to_string(offset)};
  }
  return Failure{message};
}

Status bind_values(sqlite3* db, sqlite3_stmt* statement, const std::vector<SqlValue>& values) {
  int needed = statement != nullptr ? sqlite3_bind_parameter_count(statement) : 0;
  if (values.size() != static_cast<std::size_t>(needed)) {
    // With 2 needed, 5 values are reported as 3, and 1 value as 1.
    std::size_t got = std::min(values.size(), static_cast<std::size_t>(needed) + 1);
    return Failure{"Wrong number of parameters passed to query. Got " + std::to_string(got) + ", needed " +
                   std::to_string(needed)};
  }
  for (int i = 0; i < needed; ++i) {
    const SqlValue& value = values[static_cast<std::size_t>(i)];
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value)) {
      rc = sqlite3_bind_null(statement, i + 1);
    } else if (auto* integer = std::get_if<std::int64_t>(&value)) {
      rc = sqlite3_bind_int64(statement, i + 1, *integer);
    } else if (auto* real = std::get_if<double>(&value)) {
      rc = sqlite3_bind_double(statement, i + 1, *real);
    } else {
      const auto& text = std::get<std::string>(value);
      // SQLITE_TRANSIENT has SQLite copy the text, so `values` may go away before the step.
      rc = sqlite3_bind_text64(statement, i + 1, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) return Failure{engine_message(db)};
  }
  return {};
}

Status run_to_completion(sqlite3* db, sqlite3_stmt* statement) {
  if (statement == nullptr) return {};
  int rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) return {};
  if (rc == SQLITE_ROW) return Failure{"Execute returned results - did you mean to call query?"};
  return Failure{engine_message(db)};
}

}  // namespace tarvenix
