#pragma once
// The JSON records of database work: transaction steps, single SQL requests
// and transaction results, how they are read (from a command's arguments or
// from a network body) and how JSON values become SQL values.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "core/json.h"

namespace tarvenix {

// An SQL value as bound to a statement: NULL, INTEGER, REAL or TEXT. No JSON
// value becomes a BLOB.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// One step of a transaction: a statement with positional values, and the
// guards around it. Absent and null optional fields both read as absent.
struct TransactionStep {
  std::string query;
  Json values = Json::array();
  std::optional<std::string> save_last_id_as;
  std::optional<std::uint64_t> assert_min_changes;
  std::optional<std::string> assert_query;
  Json assert_values = Json::array();  // used only with assert_query
  std::optional<std::string> assert_error;
};

// The body of the network route for transactions.
struct TransactionRequest {
  std::vector<TransactionStep> steps;
};

// The body of the network routes for a single read or write.
struct SqlRequest {
  std::string query;
  Json values = Json::array();
};

struct StepResult {
  std::int64_t last_insert_id = 0;
  std::uint64_t rows_affected = 0;
};

// Row ids saved by the steps of one transaction, by name.
using SavedIds = std::map<std::string, std::int64_t, std::less<>>;

struct TransactionResult {
  std::vector<StepResult> results;
  SavedIds saved_ids;
};

// {"lastInsertId":…,"rowsAffected":…}
Json to_json(const StepResult& result);
// {"results":[…],"savedIds":{…}}
Json to_json(const TransactionResult& result);

// Reads a list of steps from an already parsed value (the `steps` argument of
// execute_db_transaction). Unknown keys are ignored. Fails with the reader's
// description of the first fault, such as "missing field `query`" or
// "invalid type: null, expected a sequence".
Result<std::vector<TransactionStep>> read_transaction_steps(const Json& value);

// Read a record from JSON text (a network body). As read_transaction_steps,
// and further: a field given twice is "duplicate field `<name>`", and every
// error ends with " at line <l> column <c>" (bytes read on that line).
Result<TransactionRequest> parse_transaction_request_text(std::string_view text);
Result<SqlRequest> parse_sql_request_text(std::string_view text);

// The SQL value of one JSON value: null NULL; booleans INTEGER 1 and 0;
// integers in the signed 64-bit range INTEGER; larger integers and other
// numbers REAL; strings TEXT unchanged; arrays and objects TEXT holding their
// compact JSON with object keys in byte order.
SqlValue json_to_sql_value(const Json& value);

// The SQL values of a step's array, resolving each string "$ref:<name>" to the
// row id saved under exactly that name. Fails with
// "Transaction reference '$ref:<name>' was not produced by a prior step".
Result<std::vector<SqlValue>> bind_step_values(const Json& values, const SavedIds& saved);

}  // namespace tarvenix
