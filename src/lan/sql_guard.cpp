#include "lan/sql_guard.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/text.h"

namespace tarvenix::lan {
namespace {

constexpr std::array<std::string_view, 8> kRestricted = {"DROP",   "ALTER",  "ATTACH", "DETACH",
                                                         "PRAGMA", "VACUUM", "CREATE", "REINDEX"};
constexpr std::array<std::string_view, 4> kWriteWords = {"INSERT", "UPDATE", "DELETE", "REPLACE"};
constexpr std::array<std::string_view, 3> kProtectedTables = {"SCHEMA_VERSION", "SETTINGS", "USERS"};
// The login screen's settings, readable before anyone has logged in.
constexpr std::array<std::string_view, 5> kOpenSettingsKeys = {"businessName", "pinLockoutUntil", "failedPinAttempts",
                                                               "businessType", "enforceStockOnPOS"};

// Characters outside ASCII whose full upper case holds ASCII letters.
constexpr std::array<std::pair<char32_t, std::string_view>, 17> kUpperExpansions = {{
    {0x00df, "SS"},           {0x0131, "I"},            {0x0149, "\u02bcN"},      {0x017f, "S"},
    {0x01f0, "J\u030c"},      {0x1e96, "H\u0331"},      {0x1e97, "T\u0308"},      {0x1e98, "W\u030a"},
    {0x1e99, "Y\u030a"},      {0x1e9a, "A\u02be"},      {0xfb00, "FF"},           {0xfb01, "FI"},
    {0xfb02, "FL"},           {0xfb03, "FFI"},          {0xfb04, "FFL"},          {0xfb05, "ST"},
    {0xfb06, "ST"},
}};

bool is_word_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view word) {
  return std::ranges::find(list, word) != list.end();
}

bool has_word(const std::vector<std::string>& words, std::string_view word) {
  return std::ranges::find(words, word) != words.end();
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Where the quoted text or comment that begins at `at` ends (one past it), or
// `at` when none begins there. `quotes` lists the quote characters that open
// a quoted text.
std::size_t skip_literal(std::string_view text, std::size_t at, std::string_view quotes) {
  char c = text[at];
  if (quotes.find(c) != std::string_view::npos) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
      if (text[i] != c) continue;
      if (i + 1 < text.size() && text[i + 1] == c) {
        ++i;  // a doubled quote stands for one inside the text
        continue;
      }
      return i + 1;
    }
    return text.size();
  }
  if (text.substr(at, 2) == "--") {
    std::size_t line_feed = text.find('\n', at + 2);
    return line_feed == std::string_view::npos ? text.size() : line_feed;
  }
  if (text.substr(at, 2) == "/*") {
    std::size_t close = text.find("*/", at + 2);
    return close == std::string_view::npos ? text.size() : close + 2;
  }
  return at;
}

// The statement's names for the rules that must see a table or column
// however it is spelled: plain words, and the names inside double quotes,
// brackets and backquotes as single tokens; "." stays a token of its own so
// that a schema name can be passed over. Quoted texts and comments are gone.
struct NameTokens {
  std::vector<std::string> tokens;

  static NameTokens of(std::string_view sql) {
    NameTokens out;
    std::string plain;
    auto flush_plain = [&] {
      std::string upper = upper_case_for_words(plain);
      std::string word;
      for (char c : upper) {
        if (is_word_char(c)) {
          word += c;
          continue;
        }
        if (!word.empty()) out.tokens.push_back(std::exchange(word, {}));
        if (c == '.') out.tokens.emplace_back(".");
      }
      if (!word.empty()) out.tokens.push_back(word);
      plain.clear();
    };
    for (std::size_t i = 0; i < sql.size();) {
      char c = sql[i];
      if (c == '"' || c == '`' || c == '[') {
        flush_plain();
        char close = c == '[' ? ']' : c;
        std::string name;
        std::size_t j = i + 1;
        for (; j < sql.size(); ++j) {
          if (sql[j] != close) {
            name += sql[j];
            continue;
          }
          if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
            name += close;
            ++j;
            continue;
          }
          break;
        }
        out.tokens.push_back(ascii_upper(name));
        i = std::min(j + 1, sql.size());
        continue;
      }
      if (std::size_t end = skip_literal(sql, i, "'"); end != i) {
        flush_plain();
        i = end;
        continue;
      }
      plain += c;
      ++i;
    }
    flush_plain();
    return out;
  }

  bool has(std::string_view name) const { return std::ranges::find(tokens, name) != tokens.end(); }

  // The index of the first token `name` at or after `from`, or size().
  std::size_t find(std::string_view name, std::size_t from) const {
    for (std::size_t i = from; i < tokens.size(); ++i) {
      if (tokens[i] == name) return i;
    }
    return tokens.size();
  }

  // The table named at `at`: the name itself, or the name after a schema
  // name and a dot. Nothing when no name stands there.
  std::optional<std::string> table_at(std::size_t at) const {
    if (at >= tokens.size() || tokens[at] == ".") return std::nullopt;
    if (at + 2 < tokens.size() && tokens[at + 1] == "." && tokens[at + 2] != ".") return tokens[at + 2];
    return tokens[at];
  }

  // The table a data-modifying statement of kind `first` writes to.
  std::optional<std::string> write_target(std::string_view first) const {
    std::size_t kind = find(first, 0);
    if (kind == tokens.size()) return std::nullopt;
    if (first == "INSERT" || first == "REPLACE") return table_at(find("INTO", kind + 1) + 1);
    if (first == "UPDATE") {
      std::size_t at = kind + 1;
      if (at < tokens.size() && tokens[at] == "OR") at += 2;  // a conflict clause, OR and its action
      return table_at(at);
    }
    std::size_t from = find("FROM", kind + 1);
    return table_at(from == tokens.size() ? kind + 1 : from + 1);
  }
};

std::string trim_trailing_semicolons(std::string_view masked) {
  std::string_view body = platform::trim_unicode_space(masked);
  while (!body.empty() && body.back() == ';') body.remove_suffix(1);
  return std::string(platform::trim_unicode_space(body));
}

// A token of the one shape a settings read without a session may take.
struct ShapeToken {
  enum Kind { Word, Name, Text, Param, Mark } kind;
  std::string text;  // Word: in upper case; Name: the quoted name; Text: its value; Mark: the character
};

// The statement's tokens, or nothing when it holds anything that shape has
// no use for: a comment, a numbered or named parameter, an unclosed quote, an
// operator other than "=", a character outside ASCII.
std::optional<std::vector<ShapeToken>> shape_tokens(std::string_view sql) {
  std::vector<ShapeToken> out;
  for (std::size_t i = 0; i < sql.size();) {
    char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
    } else if (is_word_char(c)) {
      std::size_t end = i;
      while (end < sql.size() && is_word_char(sql[end])) ++end;
      out.push_back({ShapeToken::Word, ascii_upper(sql.substr(i, end - i))});
      i = end;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      char close = c == '[' ? ']' : c;
      std::string inner;
      std::size_t j = i + 1;
      for (;; ++j) {
        if (j >= sql.size()) return std::nullopt;
        if (sql[j] != close) {
          inner += sql[j];
        } else if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
          inner += close;
          ++j;
        } else {
          break;
        }
      }
      out.push_back({c == '\'' ? ShapeToken::Text : ShapeToken::Name, std::move(inner)});
      i = j + 1;
    } else if (c == '?') {
      if (i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') return std::nullopt;
      out.push_back({ShapeToken::Param, "?"});
      ++i;
    } else if (std::string_view("*,()=;").find(c) != std::string_view::npos) {
      if (c == '=' && i + 1 < sql.size() && sql[i + 1] == '=') return std::nullopt;
      out.push_back({ShapeToken::Mark, std::string(1, c)});
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Reads the settings shape token by token; each test consumes the token it
// matches.
class SettingsShape {
 public:
  SettingsShape(const std::vector<ShapeToken>& tokens, const Json& values) : tokens_(tokens), values_(values) {}

  bool matches() {
    if (!keyword("SELECT")) return false;
    if (!mark('*')) {
      do {
        if (!column("KEY") && !column("VALUE")) return false;
        if (keyword("AS") && !any_name()) return false;
      } while (mark(','));
    }
    if (!keyword("FROM") || !column("SETTINGS") || !keyword("WHERE") || !column("KEY")) return false;
    if (mark('=')) {
      if (!open_key()) return false;
    } else {
      if (!keyword("IN") || !mark('(')) return false;
      do {
        if (!open_key()) return false;
      } while (mark(','));
      if (!mark(')')) return false;
    }
    while (mark(';')) {
    }
    return at_ == tokens_.size();
  }

 private:
  const ShapeToken* next() const { return at_ < tokens_.size() ? &tokens_[at_] : nullptr; }

  bool take(bool ok) {
    if (ok) ++at_;
    return ok;
  }

  bool keyword(std::string_view word) {
    const ShapeToken* t = next();
    return take(t && t->kind == ShapeToken::Word && t->text == word);
  }

  bool mark(char c) {
    const ShapeToken* t = next();
    return take(t && t->kind == ShapeToken::Mark && t->text[0] == c);
  }

  // A table or column name, plain or quoted as a name; `upper` in capitals.
  bool column(std::string_view upper) {
    const ShapeToken* t = next();
    return take(t && (t->kind == ShapeToken::Word || t->kind == ShapeToken::Name) && ascii_upper(t->text) == upper);
  }

  bool any_name() {
    const ShapeToken* t = next();
    return take(t && (t->kind == ShapeToken::Word || t->kind == ShapeToken::Name));
  }

  // A quoted text or a "?" whose bound value is a text, naming an open key
  // exactly: the column compares byte for byte.
  bool open_key() {
    const ShapeToken* t = next();
    if (!t) return false;
    std::optional<std::string> key;
    if (t->kind == ShapeToken::Text) key = t->text;
    if (t->kind == ShapeToken::Param) {
      std::size_t index = parameters_++;
      if (values_.is_array() && index < values_.size() && values_[index].is_string()) {
        key = values_[index].get<std::string>();
      }
    }
    return take(key && listed(kOpenSettingsKeys, *key));
  }

  const std::vector<ShapeToken>& tokens_;
  const Json& values_;
  std::size_t at_ = 0;
  std::size_t parameters_ = 0;
};

SqlRefusal check_read(const std::vector<std::string>& words, std::string_view sql,
                      const std::optional<std::string>& role, const Json& values) {
  constexpr const char* kBusiness = "Authenticated user session (X-Tarvenix-Session) required for business queries";
  std::string lower = platform::to_lower_unicode(sql);
  if (has_word(words, "PIN_HASH") || lower.find("pin_hash") != std::string::npos) {
    return "Access to PIN hashes over LAN is forbidden";
  }
  if (role) return std::nullopt;
  NameTokens names = NameTokens::of(sql);
  if (has_word(words, "USERS") || names.has("USERS")) {
    bool full_profile = sql.find('*') != std::string_view::npos || has_word(words, "EMAIL") ||
                        has_word(words, "PHONE") || names.has("EMAIL") || names.has("PHONE");
    if (full_profile) return "Authenticated user session required to read full user profiles";
    // The account list opens no door to the settings.
    if (has_word(words, "SETTINGS") || names.has("SETTINGS")) return kBusiness;
    return std::nullopt;
  }
  if (reads_only_open_settings(sql, values)) return std::nullopt;
  return kBusiness;
}

// The words of a data-modifying statement (comments and quoted texts gone,
// in capitals) resolve its conflicts by REPLACE. A conflict clause stands
// only right after the verb; REPLACE elsewhere is the text function.
bool replaces(const std::vector<std::string>& words) {
  if (words.empty()) return false;
  if (words.front() == "REPLACE") return true;
  return (words.front() == "INSERT" || words.front() == "UPDATE") && words.size() > 2 && words[1] == "OR" &&
         words[2] == "REPLACE";
}

// The words of a text as the guard reads them: comments and quoted texts
// gone, in capitals.
std::vector<std::string> masked_words(std::string_view sql) {
  return split_sql_tokens(upper_case_for_words(mask_sql_literals(sql)));
}

SqlRefusal check_write(const std::vector<std::string>& words, std::string_view sql,
                       const std::optional<std::string>& role) {
  if (!role) return "User authentication (X-Tarvenix-Session) is required before executing writes over LAN";
  std::string_view carried = platform::trim_unicode_space(*role);
  std::string lowered(carried);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lowered == "owner" || lowered == "admin") return std::nullopt;
  if (lowered == "accountant") return "Accountant accounts are read-only and cannot modify host records";
  if (auto target = NameTokens::of(sql).write_target(words.front()); target && listed(kProtectedTables, *target)) {
    return "Role '" + std::string(carried) + "' is not authorized to modify table '" + *target + "'";
  }
  // REPLACE deletes the rows that stand in its way: a delete all the same.
  if (words.front() == "DELETE" || replaces(words)) {
    return "Role '" + std::string(carried) + "' cannot perform DELETE operations over LAN";
  }
  return std::nullopt;
}

}  // namespace

std::string mask_sql_literals(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t end = skip_literal(text, i, "'\"");
    if (end == i) {
      out += text[i++];
      continue;
    }
    out += ' ';
    i = end;
  }
  return out;
}

std::vector<std::string> split_sql_tokens(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (is_word_char(c)) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::exchange(word, {}));
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string upper_case_for_words(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char32_t c = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = platform::decode_utf8(text, at, c);
    if (length == 0) {
      out += text[at++];
      continue;
    }
    if (c >= 'a' && c <= 'z') {
      out += static_cast<char>(c - 'a' + 'A');
    } else if (auto it = std::ranges::find(kUpperExpansions, c, &std::pair<char32_t, std::string_view>::first);
               it != kUpperExpansions.end()) {
      out += it->second;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

SqlRefusal check_lan_sql(std::string_view sql, SqlMode mode, const std::optional<std::string>& role,
                         const Json& values) {
  std::string body = trim_trailing_semicolons(mask_sql_literals(sql));
  if (body.empty()) return "Empty SQL statement is not allowed";
  if (body.find(';') != std::string::npos) return "Stacked SQL statements are forbidden over LAN";
  std::vector<std::string> words = split_sql_tokens(upper_case_for_words(body));
  if (words.empty()) return "Invalid SQL statement";

  for (const std::string& word : words) {
    if (listed(kRestricted, word)) return "SQL operation '" + word + "' is restricted over LAN";
  }
  if (mode == SqlMode::ReadOnly) {
    if (words.front() != "WITH" && words.front() != "SELECT") {
      return "Only read-only SELECT queries are allowed on /api/query";
    }
    for (const std::string& word : words) {
      if (listed(kWriteWords, word)) return "Write keyword '" + word + "' is not allowed on /api/query";
    }
    return check_read(words, sql, role, values);
  }
  if (!listed(kWriteWords, words.front())) return "Only data modification statements are permitted on /api/execute";
  return check_write(words, sql, role);
}

bool reads_only_open_settings(std::string_view sql, const Json& values) {
  auto tokens = shape_tokens(sql);
  return tokens && SettingsShape(*tokens, values).matches();
}

bool schema_replaces_on_conflict(std::string_view create_statement) {
  std::vector<std::string> words = masked_words(create_statement);
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string& next = words[i + 1];
    if (words[i] == "CONFLICT" && next == "REPLACE") return true;  // ON CONFLICT REPLACE
    if (words[i] == "REPLACE" && next == "INTO") return true;      // a trigger's REPLACE INTO
    if ((words[i] == "INSERT" || words[i] == "UPDATE") && next == "OR" && i + 2 < words.size() &&
        words[i + 2] == "REPLACE") {
      return true;
    }
  }
  return false;
}

}  // namespace tarvenix::lan
