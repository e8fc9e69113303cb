/*
 * Reads the arguments of one command out of a JSON payload and gives back either a typed value or
 * the error text that ends the request. Each reader looks its key up through find, the required
 * kinds by way of required_raw, and then checks the type without converting between kinds. A raw
 * bytes payload is reported first, then a missing key, then a wrong type. The object keeps only a
 * reference to the payload, which must outlive it and the raw pointers it hands out.
 */
#include "core/command_args.h"

namespace tarvenix {

// Strings and floating point numbers go through dump, so a text appears quoted and escaped: no
// becomes string "no".
std::string describe_json_value(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    // Kept apart from the signed case so that numbers above the int64 maximum are printed as they
    // are and not as negative ones.
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case Json::value_t::string: return "string " + v.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::binary: return "byte array";
    default: return "value";
  }
}

// For a value of the wrong kind. A number of the right kind but out of range is worded "invalid
// value" in byte_array instead.
static std::string invalid_type(const Json& v, const char* expected) {
  return "invalid type: " + describe_json_value(v) + ", expected " + expected;
}

std::string CommandArgs::missing(const std::string& key) const {
  return "command " + command_ + " missing required key " + key;
}

std::string CommandArgs::invalid(const std::string& key, const std::string& description) const {
  return "invalid args `" + key + "` for command `" + command_ + "`: " + description;
}

std::string CommandArgs::bytes_payload(const std::string& key) const {
  return "command " + command_ + " expected a value for key " + key + " but the IPC call used a bytes payload";
}

// Sets `bytes` on each call, whatever the result. A payload that is neither an object nor bytes,
// such as an array, gives nullptr with `bytes` false and so counts as a missing key.
const Json* CommandArgs::find(const std::string& key, bool& bytes) const {
  bytes = args_.is_binary();
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

const Json* CommandArgs::required_raw(const std::string& key, std::string& error) const {
  bool bytes = false;
  const Json* v = find(key, bytes);
  // The pointer is null for a bytes payload too, so this test has to come first or the error would
  // say that the key is missing.
  if (bytes) error = bytes_payload(key);
  else if (v == nullptr) error = missing(key);
  return bytes ? nullptr : v;
}

// A null counts as present here and fails as a wrong type, while the optional readers take it as
// absent.
Arg<std::string> CommandArgs::required_text(const std::string& key) const {
  std::string error;
  const Json* v = required_raw(key, error);
  if (v == nullptr) return Arg<std::string>::fail(error);
  if (!v->is_string()) return Arg<std::string>::fail(invalid(key, invalid_type(*v, "a string")));
  return {v->get<std::string>(), {}};
}

// The outer optional tells whether the read succeeded, the inner one whether a text was given.
Arg<std::optional<std::string>> CommandArgs::optional_text(const std::string& key) const {
  using R = Arg<std::optional<std::string>>;
  bool bytes = false;
  const Json* v = find(key, bytes);
  // Has to precede the null test below, which would otherwise pass a bytes payload off as an
  // absent argument.
  if (bytes) return R::fail(bytes_payload(key));
  if (v == nullptr || v->is_null()) return {std::optional<std::string>{}, {}};
  if (!v->is_string()) return R::fail(invalid(key, invalid_type(*v, "a string")));
  return {std::optional<std::string>{v->get<std::string>()}, {}};
}

Arg<std::optional<bool>> CommandArgs::optional_bool(const std::string& key) const {
  using R = Arg<std::optional<bool>>;
  bool bytes = false;
  const Json* v = find(key, bytes);
  if (bytes) return R::fail(bytes_payload(key));
  if (v == nullptr || v->is_null()) return {std::optional<bool>{}, {}};
  if (!v->is_boolean()) return R::fail(invalid(key, invalid_type(*v, "a boolean")));
  return {std::optional<bool>{v->get<bool>()}, {}};
}

Arg<std::vector<std::uint8_t>> CommandArgs::byte_array(const std::string& key) const {
  using R = Arg<std::vector<std::uint8_t>>;
  std::string error;
  const Json* v = required_raw(key, error);
  if (v == nullptr) return R::fail(error);
  if (!v->is_array()) return R::fail(invalid(key, invalid_type(*v, "a sequence")));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(v->size());
  for (const auto& item : *v) {
    // Parsed text gives unsigned numbers, values built in the host signed ones.
    bool in_range = item.is_number_unsigned()
                        ? item.get<std::uint64_t>() <= 255
                        : item.is_number_integer() && item.get<std::int64_t>() >= 0 && item.get<std::int64_t>() <= 255;
    if (in_range) {
      // The value is known to lie in 0 to 255 here, so neither conversion can change it.
      bytes.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
      continue;
    }
    // 256 and -1 are integers out of range and give "invalid value"; 1.5 or a text gives "invalid
    // type". The first bad item ends the read, and the bytes gathered so far are dropped.
    if (item.is_number_integer() || item.is_number_unsigned())
      return R::fail(invalid(key, "invalid value: " + describe_json_value(item) + ", expected u8"));
    return R::fail(invalid(key, invalid_type(item, "u8")));
  }
  return {std::move(bytes), {}};
}

// An empty list is a given value with no items, distinct from a missing key or null.
Arg<std::optional<std::vector<std::string>>> CommandArgs::optional_text_array(const std::string& key) const {
  using R = Arg<std::optional<std::vector<std::string>>>;
  bool bytes = false;
  const Json* v = find(key, bytes);
  if (bytes) return R::fail(bytes_payload(key));
  if (v == nullptr || v->is_null()) return {std::optional<std::vector<std::string>>{}, {}};
  if (!v->is_array()) return R::fail(invalid(key, invalid_type(*v, "a sequence")));
  std::vector<std::string> out;
  for (const auto& item : *v) {
    // The error describes the item but names only the key, not the item's position.
    if (!item.is_string()) return R::fail(invalid(key, invalid_type(item, "a string")));
    out.push_back(item.get<std::string>());
  }
  return {std::optional<std::vector<std::string>>{std::move(out)}, {}};
}

}  // namespace tarvenix
