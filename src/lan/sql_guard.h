#pragma once
// The first line of checks on SQL that arrives over the network: rules on the
// statement's text, by the route's mode and the session's role. They decide
// the refusal texts the counters show. The database engine's authorizer
// (lan/lan_authorizer.h) is the second line, for what text alone cannot see.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvenix::lan {

enum class SqlMode { ReadOnly, Write };

// Nothing when the statement may run, else the refusal text.
using SqlRefusal = std::optional<std::string>;

// Checks one statement. `role` is the session's role, nothing without a
// session. Pure: never prepares or runs the statement, never reads `values`.
SqlRefusal check_lan_sql(std::string_view sql, SqlMode mode, const std::optional<std::string>& role);

// The text with every quoted text ('…' or "…", doubled quotes inside) and
// every comment (-- to the line end, /* … */) replaced by one space; the line
// feed after a line comment is kept. Unclosed ones run to the end.
std::string mask_sql_literals(std::string_view text);

// The maximal runs of ASCII letters, digits and "_", in order.
std::vector<std::string> split_sql_tokens(std::string_view text);

// The text in upper case as far as the words are concerned: ASCII letters,
// and the few other characters whose full upper case holds ASCII letters
// ("ß" → "SS", "ſ" → "S", "ﬁ" → "FI", …). Other characters are kept.
std::string upper_case_for_words(std::string_view text);

}  // namespace tarvenix::lan
