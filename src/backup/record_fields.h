#pragma once
// Reading the backup engine's JSON records (vault records, archive manifest)
// by their rules: one object; each of the record's own keys at most once;
// other keys ignored; a value of the wrong kind makes the record unreadable.
// The error texts follow the deserializer wording the page shows elsewhere
// ("missing field `x`", "invalid type: null, expected a string").
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/json.h"

namespace tarvenix::backup {

// Parses `text` as one JSON object. Fails with the parser's description of a
// syntax error, "invalid type: <kind>, expected a map" for another value, or
// "duplicate field `<key>`" when one of `fields` is given twice.
Result<Json> parse_record(std::string_view text, std::initializer_list<std::string_view> fields);

// Takes the fields out of a parsed record; the first problem met is kept in
// error() and every later read gives a default value.
class RecordFields {
 public:
  explicit RecordFields(const Json& record) : record_(record) {}

  // A text, or nothing for a missing key or null.
  std::optional<std::string> text_or_null(const char* key);
  std::string text(const char* key);
  // `absent` for a missing key.
  bool boolean(const char* key, bool absent);
  std::vector<std::string> text_list(const char* key);
  // A whole number from 0 to `max`; `kind` names it in errors ("u32", "u64").
  std::uint64_t unsigned_number(const char* key, std::uint64_t max, const char* kind);
  std::int64_t signed_number(const char* key);

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  // The key's value, or nullptr (noting a missing required key).
  const Json* find(const char* key, bool required);
  void invalid_type(const Json& value, const char* expected);
  void invalid_value(const Json& value, const char* expected);

  const Json& record_;
  std::string error_;
};

}  // namespace tarvenix::backup
