#include "lan/pin_login.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "db/record_text.h"
#include "db/statement.h"
#include "lan/credentials.h"
#include "lan/lan_database.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "core/json.h"

namespace tarvenix::lan {
namespace {

constexpr const char* kLockedOut = "Too many failed attempts. Please wait.";
constexpr const char* kFindUsers =
    "SELECT id, COALESCE(email, ''), COALESCE(name, ''), COALESCE(business_name, ''), COALESCE(phone, ''), "
    "COALESCE(profile_pic, ''), COALESCE(role, 'Staff'), COALESCE(is_active, 1), COALESCE(pin_hash, '') FROM users";

using Wide = unsigned __int128;

LoginReply reply(int status, const SortedJson& body) { return LoginReply{status, dump_compact(body)}; }

LoginReply refusal(int status, const std::string& error) {
  return reply(status, SortedJson{{"error", error}, {"ok", false}});
}

LoginReply locked_out(Wide remaining_seconds) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  auto seconds = remaining_seconds > kMax ? kMax : static_cast<std::uint64_t>(remaining_seconds);
  return reply(429, SortedJson{{"error", kLockedOut}, {"lockoutSeconds", seconds}, {"ok", false}});
}

// A column read as text: its value when it is TEXT in valid UTF-8, else nothing.
std::optional<std::string> column_text(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) != SQLITE_TEXT) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                   static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
  if (!platform::valid_utf8(text)) return std::nullopt;
  return text;
}

std::optional<std::int64_t> column_integer(sqlite3_stmt* statement, int column) {
  if (sqlite3_column_type(statement, column) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(statement, column);
}

// The settings value of `key` as text; "" when the row is missing or unreadable.
std::string setting(sqlite3* db, std::string_view key) {
  auto statement = prepare_first(db, "SELECT value FROM settings WHERE [key] = ?");
  if (!statement.ok() || !bind_values(db, statement.value().get(), {std::string(key)}).ok()) return "";
  if (sqlite3_step(statement.value().get()) != SQLITE_ROW) return "";
  return column_text(statement.value().get(), 0).value_or("");
}

// Runs a write whose failure does not change the reply.
void write_ignoring_failure(sqlite3* db, std::string_view sql, const std::vector<SqlValue>& values) {
  auto statement = prepare_first(db, sql);
  if (!statement.ok() || !bind_values(db, statement.value().get(), values).ok()) return;
  (void)run_to_completion(db, statement.value().get());
}

// An optional "+" and decimal digits fitting `max`; nothing otherwise.
std::optional<Wide> parse_unsigned(std::string_view text, Wide max) {
  text = platform::trim_unicode_space(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  Wide value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<Wide>(c - '0');
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string decimal(Wide value) {
  if (value == 0) return "0";
  std::string digits;
  for (; value > 0; value /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
  return digits;
}

struct UserRow {
  std::int64_t id = 0;
  std::string email, name, business_name, phone, profile_pic;
  std::string role = "Staff";
  std::int64_t is_active = 1;
  bool stored_bare_pin = false;
};

// The first row, in the order the query yields them, whose stored hash is
// the PIN's hash or the bare PIN itself. Any failure of the query counts as
// no match. `name_known` tells whether some row has the name.
std::optional<UserRow> find_user(sqlite3* db, const std::optional<std::string>& name, std::string_view pin,
                                 std::string_view hash, bool& name_known) {
  name_known = false;
  std::string sql = kFindUsers;
  if (name) sql += " WHERE name = ?";
  auto statement = prepare_first(db, sql);
  if (!statement.ok()) return std::nullopt;
  sqlite3_stmt* s = statement.value().get();
  if (name && !bind_values(db, s, {*name}).ok()) return std::nullopt;
  while (sqlite3_step(s) == SQLITE_ROW) {
    name_known = true;
    auto stored = column_text(s, 8);
    if (!stored) continue;
    bool by_hash = platform::constant_time_equal(*stored, hash);
    bool bare = platform::constant_time_equal(*stored, pin);
    if (!by_hash && !bare) continue;
    UserRow row;
    row.id = column_integer(s, 0).value_or(0);
    row.email = column_text(s, 1).value_or("");
    row.name = column_text(s, 2).value_or("");
    row.business_name = column_text(s, 3).value_or("");
    row.phone = column_text(s, 4).value_or("");
    row.profile_pic = column_text(s, 5).value_or("");
    row.role = column_text(s, 6).value_or("Staff");
    row.is_active = column_integer(s, 7).value_or(1);
    row.stored_bare_pin = bare;
    return row;
  }
  return std::nullopt;
}

// The names of the accounts a login without a name may match: the active
// ones. A failed read gives none.
std::vector<std::string> active_account_names(sqlite3* db) {
  std::vector<std::string> names;
  auto statement = prepare_first(db, "SELECT DISTINCT name FROM users WHERE COALESCE(is_active, 1) != 0");
  if (!statement.ok() || !statement.value()) return names;
  while (sqlite3_step(statement.value().get()) == SQLITE_ROW) {
    if (auto name = column_text(statement.value().get(), 0)) names.push_back(std::move(*name));
  }
  return names;
}

SortedJson user_json(const UserRow& user) {
  return SortedJson{{"business_name", user.business_name},
                    {"email", user.email},
                    {"id", user.id},
                    {"is_active", user.is_active},
                    {"name", user.name},
                    {"phone", user.phone},
                    {"profile_pic", user.profile_pic.empty() ? SortedJson(nullptr) : SortedJson(user.profile_pic)},
                    {"role", user.role}};
}

// The field as the login reads it: a JSON text, trimmed, and not empty.
std::optional<std::string> text_field(const Json& body, const char* key) {
  if (!body.is_object()) return std::nullopt;
  auto found = body.find(key);
  if (found == body.end() || !found->is_string()) return std::nullopt;
  std::string_view text = platform::trim_unicode_space(found->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// Counts a failure shop-wide; `account_count` is the highest count, after
// this failure, of the accounts it was a guess at, which may lock when the
// shop-wide one does not.
LoginReply wrong_pin(sqlite3* db, std::uint64_t now, std::uint64_t account_count) {
  constexpr Wide kMaxCount = std::numeric_limits<std::uint64_t>::max();
  Wide count = parse_unsigned(setting(db, "failedPinAttempts"), kMaxCount).value_or(0);
  if (count < kMaxCount) ++count;
  write_ignoring_failure(db, "INSERT OR REPLACE INTO settings ([key], value) VALUES ('failedPinAttempts', ?)",
                         {decimal(count)});
  std::uint64_t lock = lockout_ms_for_count(static_cast<std::uint64_t>(count));
  if (lock > 0) {
    write_ignoring_failure(db, "INSERT OR REPLACE INTO settings ([key], value) VALUES ('pinLockoutUntil', ?)",
                           {decimal(Wide{now} + lock)});
  }
  lock = std::max(lock, lockout_ms_for_count(account_count));
  if (lock > 0) return locked_out(lock / 1000);
  count = std::max<Wide>(count, account_count);
  auto remaining = 3 - static_cast<int>(count);
  return refusal(401, "Invalid PIN. " + std::to_string(remaining) + " attempt" + (remaining == 1 ? "" : "s") +
                          " remaining.");
}

}  // namespace

std::string hash_pin(std::string_view pin) {
  if (pin.empty()) return "";
  return platform::sha256_hex("qzpinmx_" + std::string(pin));
}

std::uint64_t lockout_ms_for_count(std::uint64_t failures) {
  if (failures >= 10) return 900'000;
  if (failures >= 5) return 300'000;
  if (failures >= 3) return 120'000;
  return 0;
}

void LoginThrottle::forget_before(std::uint64_t now_ms) {
  for (auto it = failures_.begin(); it != failures_.end();) {
    auto& times = it->second;
    while (!times.empty() && times.front() + window_ms_ <= now_ms) times.pop_front();
    it = times.empty() ? failures_.erase(it) : std::next(it);
  }
}

std::uint64_t LoginThrottle::blocked_for(const std::string& peer, std::uint64_t now_ms) {
  forget_before(now_ms);
  auto found = failures_.find(peer);
  if (found == failures_.end() || found->second.size() < max_failures_) return 0;
  // Blocked until enough of the failures have left the window.
  const auto& times = found->second;
  return times[times.size() - max_failures_] + window_ms_ - now_ms;
}

void LoginThrottle::record_failure(const std::string& peer, std::uint64_t now_ms) {
  failures_[peer].push_back(now_ms);
}

void AccountLockout::forget_before(std::uint64_t now_ms) {
  constexpr std::uint64_t kDay = 24ull * 60 * 60 * 1000;
  std::erase_if(accounts_, [&](const auto& entry) { return entry.second.last_ms + kDay <= now_ms; });
}

std::uint64_t AccountLockout::blocked_for(const std::string& account, std::uint64_t now_ms) {
  forget_before(now_ms);
  auto found = accounts_.find(account);
  if (found == accounts_.end() || found->second.locked_until_ms <= now_ms) return 0;
  return found->second.locked_until_ms - now_ms;
}

std::uint64_t AccountLockout::record_failure(const std::string& account, std::uint64_t now_ms) {
  Failures& failures = accounts_[account];
  if (failures.count < std::numeric_limits<std::uint64_t>::max()) ++failures.count;
  failures.last_ms = now_ms;
  if (std::uint64_t lock = lockout_ms_for_count(failures.count); lock > 0) failures.locked_until_ms = now_ms + lock;
  return failures.count;
}

LoginGate& shared_login_gate() {
  static LoginGate& gate = *new LoginGate;  // never destroyed, like the workers that use it
  return gate;
}

LoginReply network_pin_login(std::string_view body, const LoginContext& context) {
  if (!platform::valid_utf8(body)) return refusal(400, "Failed to read body");
  auto parsed = parse_record_text(body, RecordShape{});
  if (!parsed.ok()) return refusal(400, "Invalid JSON: " + parsed.error());
  auto pin = text_field(parsed.value().root, "pin");
  if (!pin) return refusal(400, "PIN is required");
  auto name = text_field(parsed.value().root, "name");

  auto db = open_lan_database();
  if (!db.ok()) return refusal(500, db.error());
  sqlite3* connection = db.value().get();

  // From the lockout test to the last write, one login at a time: the count
  // is read and written in separate statements.
  std::lock_guard lock(context.gate->lock);
  std::uint64_t now = context.now_ms();
  // The accounts this attempt is a guess at: the one named, or every one.
  const std::vector<std::string> accounts =
      name ? std::vector<std::string>{*name} : active_account_names(connection);
  std::uint64_t wait = context.gate->throttle.blocked_for(context.peer, now);
  for (const std::string& account : accounts) wait = std::max(wait, context.gate->accounts.blocked_for(account, now));
  if (wait > 0) return locked_out((Wide{wait} + 999) / 1000);
  constexpr Wide kMaxWide = ~Wide{0};
  if (auto until = parse_unsigned(setting(connection, "pinLockoutUntil"), kMaxWide)) {
    if (*until > now) return locked_out((*until - now + 999) / 1000);
    write_ignoring_failure(connection, "DELETE FROM settings WHERE [key] = 'pinLockoutUntil'", {});
  }

  std::string hash = hash_pin(*pin);
  bool name_known = false;
  auto user = find_user(connection, name, *pin, hash, name_known);
  if (!user) {
    context.gate->throttle.record_failure(context.peer, now);
    // A name no account has cannot be guessed at; counting it would let
    // made-up names fill the table.
    std::uint64_t account_count = 0;
    if (!name || name_known) {
      for (const std::string& account : accounts) {
        account_count = std::max(account_count, context.gate->accounts.record_failure(account, now));
      }
    }
    return wrong_pin(connection, now, account_count);
  }
  if (user->is_active == 0) return refusal(403, "This account has been deactivated. Contact your admin.");
  if (user->stored_bare_pin) {
    write_ignoring_failure(connection, "UPDATE users SET pin_hash = ? WHERE id = ?", {hash, user->id});
  }
  write_ignoring_failure(connection, "DELETE FROM settings WHERE [key] IN ('pinLockoutUntil', 'failedPinAttempts')", {});
  context.gate->accounts.clear(user->name);

  std::string token = context.sessions->issue(context.access_code, user->id, user->role, now / 1000);
  return reply(200, SortedJson{{"ok", true}, {"sessionToken", token}, {"user", user_json(*user)}});
}

}  // namespace tarvenix::lan
