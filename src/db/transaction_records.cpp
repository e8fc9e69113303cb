/*
 * Reads transaction steps and SQL requests from JSON, writes transaction results back as JSON and
 * converts step values for binding. Reading descends from a request to its steps and fields:
 * `record` walks an object's keys and hands each to a lambda that fills the matching field, and
 * the first fault ends it. One reader serves parsed values and raw text alike; the path it carries
 * along is used to find a fault's line and column when there is a text. Once steps run,
 * bind_step_values swaps references for saved row ids and leaves the other values to
 * json_to_sql_value.
 */
#include "db/transaction_records.h"

#include <charconv>
#include <limits>
#include <utility>

#include "db/database.h"
#include "db/record_text.h"

namespace tarvenix {
namespace {

// Matched exactly at the very start of a string value; a leading space or other letter case makes
// it ordinary text.
constexpr std::string_view kRefPrefix = "$ref:";

// Field names of the records; the readers below and the text parser's
// duplicate check both go by them.
constexpr std::string_view kStepFields[] = {"query",       "values",       "saveLastIdAs", "assertMinChanges",
                                            "assertQuery", "assertValues", "assertError"};
constexpr std::string_view kTransactionRequestFields[] = {"steps"};
constexpr std::string_view kSqlRequestFields[] = {"query", "values"};

// Reader errors are worded as serde_json words them, which is what the page
// and the secondary counters have always been shown.

std::string float_text(double value) {
  // Fixed notation can be long: the largest double has 309 digits before the point, and tiny ones
  // have over 300 zeros after it.
  char buffer[512];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  // to_chars writes 5.0 as "5", which would read like an integer in the message, so it becomes
  // "5.0".
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

// What a value is, as named in a type error.
std::string unexpected(const Json& value) {
  // Signed and unsigned integers are kept apart because each needs its own getter:
  // 18446744073709551615 read as a signed number would be shown as -1.
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
    case Json::value_t::string: return "string " + as_string_literal(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::binary: return "byte array";
    default: return "map";
  }
}

// A null where the steps belong gives "invalid type: null, expected a sequence".
std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + unexpected(value) + ", expected " + std::string(expected);
}

// A field reader's description of a fault, not yet placed in any text.
using FieldError = std::optional<std::string>;

// Null is a fault here, and `out` keeps its old value when one is returned.
FieldError read_text(const Json& value, std::string& out) {
  if (!value.is_string()) return invalid_type(value, "a string");
  out = value.get<std::string>();
  return std::nullopt;
}

// Null clears the field without an error; an empty string is kept as a value of its own.
FieldError read_optional_text(const Json& value, std::optional<std::string>& out) {
  if (value.is_null()) {
    out.reset();
    return std::nullopt;
  }
  if (!value.is_string()) return invalid_type(value, "a string");
  out = value.get<std::string>();
  return std::nullopt;
}

// Refuses null, unlike the optional reader below. The elements are not checked, since a value of
// any JSON type can be bound later.
FieldError read_array(const Json& value, Json& out) {
  if (!value.is_array()) return invalid_type(value, "a sequence");
  out = value;
  return std::nullopt;
}

// Null becomes an empty array, so code that goes through the values needs no special case for it.
FieldError read_optional_array(const Json& value, Json& out) {
  if (value.is_null()) {
    out = Json::array();
    return std::nullopt;
  }
  return read_array(value, out);
}

FieldError read_optional_count(const Json& value, std::optional<std::uint64_t>& out) {
  if (value.is_null()) {
    out.reset();
    return std::nullopt;
  }
  // The JSON parser stores non-negative integers as unsigned, but a value built in C++ from an int
  // is signed, so both forms have to be accepted.
  if (value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
    out = value.get<std::uint64_t>();
    return std::nullopt;
  }
  // A negative integer has the right type but the wrong range, hence "invalid value" for -1. A 1.5
  // or even a 1.0 is a floating point number and is reported as "invalid type".
  if (value.is_number_integer()) return "invalid value: " + unexpected(value) + ", expected u64";
  return invalid_type(value, "u64");
}

// Reads records from parsed values. Given the text they were parsed from,
// errors also carry their line and column, and a repeated field is refused
// at the point where the text repeats it.
class RecordReader {
 public:
  // The text is borrowed, not copied, and must outlive the reader. Null means there is none, and
  // errors then carry no position.
  explicit RecordReader(const RecordText* text) : text_(text) {}

  Result<TransactionRequest> transaction_request(const Json& value) const {
    return record<TransactionRequest>(
        value, "", "struct TransactionRequest", "steps",
        [&](const std::string& key, const Json& field, TransactionRequest& request) -> std::optional<Failure> {
          if (key != "steps") return std::nullopt;
          auto steps = this->steps(field, "/steps");
          // Handed on as it is: `steps` has already added the position, and `placed` would add a
          // second one.
          if (!steps.ok()) return Failure{steps.error()};
          request.steps = std::move(steps).value();
          return std::nullopt;
        });
  }

  Result<std::vector<TransactionStep>> steps(const Json& value, const std::string& pointer) const {
    if (!value.is_array()) return at_fault(invalid_type(value, "a sequence"), pointer);
    std::vector<TransactionStep> steps;
    steps.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      // The path grows with each level, so the query of the third step is looked up as
      // "/steps/2/query".
      auto step = this->step(value[i], pointer + "/" + std::to_string(i));
      if (!step.ok()) return Failure{step.error()};
      steps.push_back(std::move(step).value());
    }
    return steps;
  }

  Result<TransactionStep> step(const Json& value, const std::string& pointer) const {
    // A field needs a branch here to be stored and an entry in kStepFields for the duplicate
    // check; a key without a branch is skipped silently.
    return record<TransactionStep>(
        value, pointer, "struct TransactionStep", "query",
        [&](const std::string& key, const Json& field, TransactionStep& step) -> std::optional<Failure> {
          if (key == "query") return placed(read_text(field, step.query), pointer, key);
          if (key == "values") return placed(read_array(field, step.values), pointer, key);
          if (key == "saveLastIdAs") return placed(read_optional_text(field, step.save_last_id_as), pointer, key);
          if (key == "assertMinChanges") {
            return placed(read_optional_count(field, step.assert_min_changes), pointer, key);
          }
          if (key == "assertQuery") return placed(read_optional_text(field, step.assert_query), pointer, key);
          if (key == "assertValues") return placed(read_optional_array(field, step.assert_values), pointer, key);
          if (key == "assertError") return placed(read_optional_text(field, step.assert_error), pointer, key);
          return std::nullopt;
        });
  }

  Result<SqlRequest> sql_request(const Json& value) const {
    return record<SqlRequest>(
        value, "", "struct SqlRequest", "query",
        [&](const std::string& key, const Json& field, SqlRequest& request) -> std::optional<Failure> {
          if (key == "query") return placed(read_text(field, request.query), "", key);
          if (key == "values") return placed(read_array(field, request.values), "", key);
          return std::nullopt;
        });
  }

 private:
  // Reads one record object's keys in their order; `read_field` fills the
  // record and returns a placed failure, or nothing (also for keys that are
  // not fields, which are ignored).
  template <class Record, class ReadField>
  Result<Record> record(const Json& value, const std::string& pointer, std::string_view record_name,
                        std::string_view required, ReadField read_field) const {
    // The record's name takes the place of the expected type, as in "expected struct
    // TransactionStep".
    if (!value.is_object()) return at_fault(invalid_type(value, record_name), pointer);
    Record record;
    bool has_required = false;
    std::size_t index = 0;
    for (auto it = value.begin(); it != value.end(); ++it, ++index) {
      // Checked before the key at this position is read, so faults are reported in the order of
      // the keys: an earlier bad field wins over the repetition, a later one loses to it.
      if (auto duplicate = duplicate_at(pointer, index)) return *duplicate;
      // Being present is enough at this point; a null query is then reported as a wrong type, not
      // as missing.
      if (it.key() == required) has_required = true;
      if (auto failure = read_field(it.key(), it.value(), record)) return *failure;
    }
    // The loop checks only positions that have a key. If one key is held and the repetition comes
    // after it, the position is 1 and only this check sees it.
    if (auto duplicate = duplicate_at(pointer, index)) return *duplicate;
    // A missing field has no place of its own, so the error points to the end of the object.
    if (!has_required) return at_end("missing field `" + std::string(required) + "`", pointer);
    return record;
  }

  std::optional<Failure> placed(FieldError error, const std::string& pointer, const std::string& key) const {
    if (!error) return std::nullopt;
    // The key is joined without JSON pointer escaping, which works because only the plain field
    // names compared in the lambdas get here.
    return at_fault(std::move(*error), pointer + "/" + key);
  }

  Failure at_fault(std::string message, const std::string& pointer) const {
    return located(std::move(message), pointer, &TextPlace::fault);
  }

  Failure at_end(std::string message, const std::string& pointer) const {
    return located(std::move(message), pointer, &TextPlace::end);
  }

  // `which` selects the start of the fault or the end of the value, so both kinds of error share
  // one lookup.
  Failure located(std::string message, const std::string& pointer, std::size_t TextPlace::*which) const {
    if (text_ == nullptr) return Failure{std::move(message)};
    auto place = text_->places.find(pointer);
    // A path without a recorded place falls back to the end of the text.
    std::size_t offset = place != text_->places.end() ? place->second.*which : text_->text.size();
    return Failure{std::move(message) + text_->line_column(offset)};
  }

  std::optional<Failure> duplicate_at(const std::string& pointer, std::size_t index) const {
    if (text_ == nullptr || !text_->duplicate) return std::nullopt;
    const DuplicateField& duplicate = *text_->duplicate;
    // Both the object and the position in it must match, or a repetition in the third step would
    // be reported while the first is being read.
    if (duplicate.keys_before != index || duplicate.object != pointer) return std::nullopt;
    return Failure{"duplicate field `" + duplicate.key + "`" + text_->line_column(duplicate.at)};
  }

  const RecordText* text_;
};

}  // namespace

Json to_json(const StepResult& result) {
  Json out = Json::object();
  out["lastInsertId"] = result.last_insert_id;
  out["rowsAffected"] = result.rows_affected;
  return out;
}

Json to_json(const TransactionResult& result) {
  Json results = Json::array();
  for (const StepResult& step : result.results) results.push_back(to_json(step));
  // Starts as an object so that savedIds is written as {} and not left out when no step saved an
  // id.
  Json saved = Json::object();
  for (const auto& [name, id] : result.saved_ids) saved[name] = id;
  Json out = Json::object();
  out["results"] = std::move(results);
  out["savedIds"] = std::move(saved);
  return out;
}

Result<std::vector<TransactionStep>> read_transaction_steps(const Json& value) {
  // Without a text the paths are never looked up, so the starting path has no effect on the
  // errors.
  return RecordReader(nullptr).steps(value, "");
}

Result<TransactionRequest> parse_transaction_request_text(std::string_view text) {
  static constexpr RecordShape kShape{kTransactionRequestFields, "steps", kStepFields};
  auto parsed = parse_record_text(text, kShape);
  if (!parsed.ok()) return Failure{parsed.error()};
  // The reader points into `parsed`, which lives until the request has been built and returned.
  return RecordReader(&parsed.value()).transaction_request(parsed.value().root);
}

Result<SqlRequest> parse_sql_request_text(std::string_view text) {
  static constexpr RecordShape kShape{kSqlRequestFields, "", {}};
  auto parsed = parse_record_text(text, kShape);
  if (!parsed.ok()) return Failure{parsed.error()};
  return RecordReader(&parsed.value()).sql_request(parsed.value().root);
}

SqlValue json_to_sql_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return nullptr;
    // SQLite has no boolean type, so true and false are bound as 1 and 0.
    case Json::value_t::boolean: return std::int64_t{value.get<bool>() ? 1 : 0};
    case Json::value_t::number_integer: return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      auto number = value.get<std::uint64_t>();
      // SQLite integers are signed 64-bit. Up to 9223372036854775807 the number stays exact; above
      // that it becomes a double and may be rounded, as 18446744073709551615 is to
      // 18446744073709551616.
      if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(number);
      }
      return static_cast<double>(number);
    }
    case Json::value_t::number_float: return value.get<double>();
    case Json::value_t::string: return value.get<std::string>();
    default: return dump_compact(SortedJson(value));  // arrays and objects
  }
}

// Returns one value per element in the same order, as the placeholders are filled by position. An
// unknown reference fails the whole list.
Result<std::vector<SqlValue>> bind_step_values(const Json& values, const SavedIds& saved) {
  std::vector<SqlValue> out;
  out.reserve(values.size());
  for (const Json& value : values) {
    // Only strings directly in the list can be references; one inside a nested array or object
    // stays part of its JSON text.
    if (value.is_string()) {
      std::string_view text = value.get_ref<const std::string&>();
      if (text.starts_with(kRefPrefix)) {
        // For "$ref:invoiceId" this is "invoiceId". The rest is taken as written, so a space after
        // the colon would be part of the name.
        std::string_view name = text.substr(kRefPrefix.size());
        auto found = saved.find(name);
        if (found == saved.end()) {
          return Failure{"Transaction reference '$ref:" + std::string(name) + "' was not produced by a prior step"};
        }
        out.emplace_back(found->second);
        // Skips the push below, which would add the reference's text as a second value and shift
        // those after it.
        continue;
      }
    }
    out.push_back(json_to_sql_value(value));
  }
  return out;
}

}  // namespace tarvenix
