#pragma once
// A select's rows written straight from the engine to JSON text, in one pass:
// no JSON tree, no key copied per row. The text is the one the JSON library
// would write for the row objects (keys in column order; a repeated column
// name keeps its first place and its last value; integers, reals, texts,
// nulls, blobs as arrays of bytes), so the page reads exactly what it read
// before.
//
// Rows are grouped in chunks of about `chunk_bytes` of text, separated by a
// newline before the comma between two rows. The newline is blank space to a
// JSON reader, so the text stays one array; the bridge may split it there and
// read a large reply a chunk at a time without holding the page for long.
#include <sqlite3.h>

#include <cstddef>
#include <string>

#include "core/result.h"

namespace tarvenix {

inline constexpr std::size_t kRowChunkBytes = 256 * 1024;

// How the rows are written: as objects, or as arrays of values after one
// array of the keys (`[["id","name"],[1,"Soap"],...]`), which for a large
// read is far less text to write and for the page to read. The keys and the
// values under them are those of the objects; the chunks are the same.
enum class RowShape { Objects, Arrays };

// Steps `statement` to its end. Fails with the engine's message.
Result<std::string> encode_rows(sqlite3* db, sqlite3_stmt* statement, std::size_t chunk_bytes = kRowChunkBytes,
                                RowShape shape = RowShape::Objects);

// Appends `text` as a JSON string, escaped as the JSON library escapes it
// (invalid UTF-8 replaced with U+FFFD).
void append_json_string(std::string& out, std::string_view text);

}  // namespace tarvenix
