#include "backup/record_fields.h"

#include <algorithm>
#include <limits>

#include "core/command_args.h"

namespace tarvenix::backup {

Result<Json> parse_record(std::string_view text, std::initializer_list<std::string_view> fields) {
  std::optional<std::string> duplicate;
  std::vector<std::string> seen;
  Json::parser_callback_t note_keys = [&](int depth, Json::parse_event_t event, Json& parsed) {
    // Depth 1 holds the keys of the outermost object.
    if (event != Json::parse_event_t::key || depth != 1 || duplicate) return true;
    const std::string& key = parsed.get_ref<const std::string&>();
    if (std::find(fields.begin(), fields.end(), key) == fields.end()) return true;
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) duplicate = key;
    seen.push_back(key);
    return true;
  };
  Json record;
  try {
    record = Json::parse(text.begin(), text.end(), note_keys);
  } catch (const Json::exception& error) {
    // Syntax errors, and numbers too large for a double (an out_of_range
    // error). Drop nlohmann's "[json.exception.parse_error.101] " tag; the
    // rest names the place and the problem.
    std::string_view what = error.what();
    if (auto tag_end = what.find("] "); what.starts_with("[json.exception.") && tag_end != what.npos) {
      what.remove_prefix(tag_end + 2);
    }
    return Failure{std::string(what)};
  }
  if (!record.is_object()) return Failure{"invalid type: " + describe_json_value(record) + ", expected a map"};
  if (duplicate) return Failure{"duplicate field `" + *duplicate + "`"};
  return record;
}

const Json* RecordFields::find(const char* key, bool required) {
  if (!error_.empty()) return nullptr;
  auto it = record_.find(key);
  if (it == record_.end()) {
    if (required) error_ = std::string("missing field `") + key + "`";
    return nullptr;
  }
  return &*it;
}

void RecordFields::invalid_type(const Json& value, const char* expected) {
  error_ = "invalid type: " + describe_json_value(value) + ", expected " + expected;
}

void RecordFields::invalid_value(const Json& value, const char* expected) {
  error_ = "invalid value: " + describe_json_value(value) + ", expected " + expected;
}

std::optional<std::string> RecordFields::text_or_null(const char* key) {
  const Json* value = find(key, false);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_string()) {
    invalid_type(*value, "a string");
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::string RecordFields::text(const char* key) {
  const Json* value = find(key, true);
  if (value == nullptr) return {};
  if (!value->is_string()) {
    invalid_type(*value, "a string");
    return {};
  }
  return value->get<std::string>();
}

bool RecordFields::boolean(const char* key, bool absent) {
  const Json* value = find(key, false);
  if (value == nullptr) return absent;
  if (!value->is_boolean()) {
    invalid_type(*value, "a boolean");
    return absent;
  }
  return value->get<bool>();
}

std::vector<std::string> RecordFields::text_list(const char* key) {
  const Json* value = find(key, true);
  if (value == nullptr) return {};
  if (!value->is_array()) {
    invalid_type(*value, "a sequence");
    return {};
  }
  std::vector<std::string> out;
  for (const auto& item : *value) {
    if (!item.is_string()) {
      invalid_type(item, "a string");
      return {};
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::uint64_t RecordFields::unsigned_number(const char* key, std::uint64_t max, const char* kind) {
  const Json* value = find(key, true);
  if (value == nullptr) return 0;
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= max) return value->get<std::uint64_t>();
  if (value->is_number_integer()) invalid_value(*value, kind);
  else invalid_type(*value, kind);
  return 0;
}

std::int64_t RecordFields::signed_number(const char* key) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const Json* value = find(key, true);
  if (value == nullptr) return 0;
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= kMax) return value->get<std::int64_t>();
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  if (value->is_number_unsigned()) invalid_value(*value, "i64");
  else invalid_type(*value, "i64");
  return 0;
}

}  // namespace tarvenix::backup
