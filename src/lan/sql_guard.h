#pragma once
// The first line of checks on SQL that arrives over the network: rules on the
// statement's text, by the route's mode and the session's role. They decide
// the refusal texts the counters show. The database engine's authorizer
// (lan/lan_authorizer.h) is the second line, for what text alone cannot see.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace tarvenix::lan {

enum class SqlMode { ReadOnly, Write };

// Nothing when the statement may run, else the refusal text.
using SqlRefusal = std::optional<std::string>;

// Checks one statement. `role` is the session's role, nothing without a
// session; `values` are the statement's bound values (a JSON array), which
// only a settings read without a session depends on. Pure: never prepares or
// runs the statement.
SqlRefusal check_lan_sql(std::string_view sql, SqlMode mode, const std::optional<std::string>& role,
                         const Json& values = Json());

// Whether the statement, with its bound values, can give nothing but the
// settings a counter without a session may read (the login screen's): it
// must be exactly
//   SELECT * | <key and value columns> FROM settings
//   WHERE [key] = <key> | [key] IN (<key>, ...)
// where each <key> is a quoted text or a plain "?" bound to a text, naming
// one of those settings exactly. No comment, no other clause or operator.
bool reads_only_open_settings(std::string_view sql, const Json& values);

// Whether a schema statement (a table's or a trigger's CREATE text) makes the
// statements on its table resolve conflicts by REPLACE: ON CONFLICT REPLACE
// on a constraint, or a trigger body that inserts or updates OR REPLACE (or
// REPLACE INTO). Such a schema would let a role that may not delete do so.
bool schema_replaces_on_conflict(std::string_view create_statement);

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
