#pragma once
// Reading a command's arguments with the shell's own error texts:
//   "command {} missing required key {}"
//   "invalid args `{}` for command `{}`: {}"
//   "command {} expected a value for key {} but the IPC call used a bytes payload"
// The description inside the second text is the JSON reader's, worded like a
// serde-style deserializer ("invalid type: null, expected a string").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace tarvenix {

// A value or the error text that ends the request.
template <class T>
struct Arg {
  std::optional<T> value;
  std::string error;
  explicit operator bool() const { return value.has_value(); }
  T& operator*() { return *value; }
  static Arg fail(std::string text) { return Arg{std::nullopt, std::move(text)}; }
};

// How a JSON value is named in a type error ("integer `5`", "null", "map").
std::string describe_json_value(const Json& value);

class CommandArgs {
 public:
  CommandArgs(std::string command, const Json& args) : command_(std::move(command)), args_(args) {}

  Arg<std::string> required_text(const std::string& key) const;
  Arg<std::optional<std::string>> optional_text(const std::string& key) const;
  Arg<std::optional<bool>> optional_bool(const std::string& key) const;
  Arg<std::vector<std::uint8_t>> byte_array(const std::string& key) const;
  Arg<std::optional<std::vector<std::string>>> optional_text_array(const std::string& key) const;

  // The raw value of a key for readers of their own (transaction steps):
  // nullptr with `error` set when the key is missing or the payload is bytes.
  const Json* required_raw(const std::string& key, std::string& error) const;

  std::string missing(const std::string& key) const;
  std::string invalid(const std::string& key, const std::string& description) const;

 private:
  // Looks the key up; nullptr when missing. Sets `bytes` when the payload is raw bytes.
  const Json* find(const std::string& key, bool& bytes) const;
  std::string bytes_payload(const std::string& key) const;

  std::string command_;
  const Json& args_;
};

}  // namespace tarvenix
