#pragma once
// JSON types shared by the host. Records whose key order is part of their
// contract are built as `Json` (insertion order kept); `SortedJson` writes
// object keys in byte order, which is what bound object values and the
// network server's own replies use.
#include <nlohmann/json.hpp>
#include <string>

namespace tarvenix {

using Json = nlohmann::ordered_json;
using SortedJson = nlohmann::json;

// Compact text of a value; invalid UTF-8 is replaced rather than thrown on.
inline std::string dump_compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
inline std::string dump_compact(const SortedJson& value) {
  return value.dump(-1, ' ', false, SortedJson::error_handler_t::replace);
}

}  // namespace tarvenix
