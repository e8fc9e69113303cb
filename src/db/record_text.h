#pragma once
// JSON text of the records as it comes over the network: parsed into a value
// for the record readers, with what only the text knows (where each value
// lies, and the first field that a record repeats). A public header of db:
// the network server reads request records with it too.
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"

namespace tarvenix {

// Which objects of a text are records, whose fields may not be repeated: the
// root object, and the objects inside the root's array field `list_field`.
struct RecordShape {
  std::span<const std::string_view> root_fields;
  std::string_view list_field;  // empty: no nested records
  std::span<const std::string_view> element_fields;
};

// Byte offsets in the text: `fault` is where a reader error about the value
// points (just after a scalar, at the opening bracket of an array or object),
// `end` is just after the value.
struct TextPlace {
  std::size_t fault = 0;
  std::size_t end = 0;
};

// A record field given a second time. The parse stops there, so the value
// holds only what came before it.
struct DuplicateField {
  std::string object;        // JSON pointer of the record object
  std::size_t keys_before;   // distinct keys of that object read before it
  std::string key;
  std::size_t at;            // just after the repeated key
};

struct RecordText {
  std::string_view text;
  Json root;
  // By JSON pointer ("" is the root, "/steps/0/query" a field of a step), for
  // values at most three levels deep.
  std::map<std::string, TextPlace, std::less<>> places;
  std::optional<DuplicateField> duplicate;

  // " at line <l> column <c>", the column counting the bytes before `offset`
  // on its line.
  std::string line_column(std::size_t offset) const;
};

// Parses `text` as one JSON value (nothing but white space after it). Fails
// with the parser's description of a syntax error, which names its line and
// column, or with "recursion limit exceeded at line <l> column <c>" for
// arrays and objects nested 128 deep.
Result<RecordText> parse_record_text(std::string_view text, const RecordShape& shape);

}  // namespace tarvenix
