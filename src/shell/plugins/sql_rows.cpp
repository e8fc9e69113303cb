#include "shell/plugins/sql_rows.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/json.h"
#include "db/database.h"
#include "db/statement.h"

namespace tarvenix {
namespace {

// Length of the well-formed UTF-8 sequence at `p` (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF), or 0.
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  auto follows = [&](std::size_t k, unsigned char lo, unsigned char hi) {
    return end - p > static_cast<std::ptrdiff_t>(k) && p[k] >= lo && p[k] <= hi;
  };
  unsigned char b = p[0];
  if (b >= 0xC2 && b <= 0xDF) return follows(1, 0x80, 0xBF) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
    unsigned char hi = b == 0xED ? 0x9F : 0xBF;
    return follows(1, lo, hi) && follows(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
    return follows(1, lo, hi) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

bool append_valid_utf8(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  const auto* run = p;  // start of the bytes that go out as they are
  auto flush = [&](const unsigned char* upto) { out.append(reinterpret_cast<const char*>(run), upto - run); };
  while (p < end) {
    unsigned char b = *p;
    if (b >= 0x80) {
      std::size_t length = utf8_sequence(p, end);
      if (length == 0) return false;
      p += length;
      continue;
    }
    if (b >= 0x20 && b != '"' && b != '\\') {
      ++p;
      continue;
    }
    flush(p);
    out += '\\';
    switch (b) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '\b': out += 'b'; break;
      case '\t': out += 't'; break;
      case '\n': out += 'n'; break;
      case '\f': out += 'f'; break;
      case '\r': out += 'r'; break;
      default:
        out += "u00";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    run = ++p;
  }
  flush(end);
  return true;
}

void append_integer(std::string& out, sqlite3_int64 value) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out.append(buffer, end);
}

void append_real(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[64];
  char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, end);
}

void append_value(std::string& out, sqlite3_stmt* s, int i) {
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER: return append_integer(out, sqlite3_column_int64(s, i));
    case SQLITE_FLOAT: return append_real(out, sqlite3_column_double(s, i));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
      return append_json_string(out, std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(s, i))));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, i));
      int size = sqlite3_column_bytes(s, i);
      out += '[';
      for (int k = 0; k < size; ++k) {
        if (k > 0) out += ',';
        append_integer(out, bytes[k]);
      }
      out += ']';
      return;
    }
    default: out += "null";
  }
}

// One key of the row objects: `"name"` as written, and the column whose
// value it takes. A name given to several columns keeps its first place and
// the last column's value, as assigning the keys in column order does.
struct Key {
  std::string text;
  int column;
};

std::vector<Key> row_keys(sqlite3_stmt* s) {
  std::vector<Key> keys;
  std::vector<std::string> names;
  int columns = sqlite3_column_count(s);
  for (int i = 0; i < columns; ++i) {
    const char* name = sqlite3_column_name(s, i);
    std::string key = name != nullptr ? name : "";
    std::size_t k = 0;
    while (k < names.size() && names[k] != key) ++k;
    if (k < names.size()) {
      keys[k].column = i;
      continue;
    }
    std::string text;
    append_json_string(text, key);
    keys.push_back({std::move(text), i});
    names.push_back(std::move(key));
  }
  return keys;
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t start = out.size();
  if (!append_valid_utf8(out, text)) {
    // Rare (a blob cast to text): the library's own replacement rules.
    out.resize(start - 1);
    out += dump_compact(Json(std::string(text)));
    return;
  }
  out += '"';
}

Result<std::string> encode_rows(sqlite3* db, sqlite3_stmt* s, std::size_t chunk_bytes, RowShape shape) {
  std::vector<Key> keys = row_keys(s);
  const bool arrays = shape == RowShape::Arrays;
  std::string out = "[";
  std::size_t chunk_start = 0;
  bool first = true;
  if (arrays) {
    out += '[';
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (k > 0) out += ',';
      out += keys[k].text;
    }
    out += ']';
    first = false;
  }
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (!first) {
      if (out.size() - chunk_start >= chunk_bytes) {
        out += '\n';
        chunk_start = out.size();
      }
      out += ',';
    }
    first = false;
    out += arrays ? '[' : '{';
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (k > 0) out += ',';
      if (!arrays) {
        out += keys[k].text;
        out += ':';
      }
      append_value(out, s, keys[k].column);
    }
    out += arrays ? ']' : '}';
  }
  if (rc != SQLITE_DONE) return Failure{engine_message(db)};
  out += ']';
  return out;
}

}  // namespace tarvenix
