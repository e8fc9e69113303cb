#include "lan/session_store.h"

#include <utility>

#include "db/statement.h"
#include "lan/credentials.h"
#include "platform/text.h"

namespace tarvenix::lan {

std::string session_ended_role_changed(std::string_view role) {
  return "Your role was changed on the main counter (now " + std::string(role) + "). Sign in again.";
}

std::string SessionStore::issue(std::string_view access_code, std::int64_t user_id, std::string_view role,
                                std::uint64_t now_seconds) {
  std::string token = create_session_token(session_secret(), access_code, user_id, role, now_seconds);
  auto read = read_session_token(token, access_code, session_secret(), std::nullopt);
  if (!read) return token;  // no access code: a token no request can carry
  std::lock_guard lock(lock_);
  forget_expired(now_seconds);
  sessions_[read->signature] = Entry{read->expires_at, std::nullopt};
  return token;
}

SessionState SessionStore::find(std::string_view header_value, std::string_view access_code,
                                std::optional<std::uint64_t> now_seconds) {
  auto token = read_session_token(header_value, access_code, session_secret(), now_seconds);
  if (!token) return {};
  std::lock_guard lock(lock_);
  auto found = sessions_.find(token->signature);
  if (found == sessions_.end()) return {};
  SessionState state{SessionState::Live, token->user_id, std::move(token->role), std::move(token->signature), {}};
  if (found->second.ended_because) {
    state.kind = SessionState::Ended;
    state.ended_because = *found->second.ended_because;
  }
  return state;
}

Result<std::optional<std::string>> SessionStore::confirm(sqlite3* db, const SessionState& session) {
  // Read as the network login reads the account: a role that is not valid
  // text is Staff, an is_active that is not a number counts as active.
  auto statement = prepare_first(db, "SELECT role, is_active FROM users WHERE id = ?");
  if (!statement.ok()) return Failure{statement.error()};
  sqlite3_stmt* s = statement.value().get();
  if (auto bound = bind_values(db, s, {session.user_id}); !bound.ok()) return Failure{bound.error()};
  int rc = sqlite3_step(s);
  std::optional<std::string> because;
  if (rc == SQLITE_DONE) {
    // No account of that id: the shop's data was emptied when no account is
    // left at all (only a factory reset removes the Owner).
    auto any = prepare_first(db, "SELECT EXISTS (SELECT 1 FROM users)");
    if (!any.ok()) return Failure{any.error()};
    if (sqlite3_step(any.value().get()) != SQLITE_ROW) return Failure{sqlite3_errmsg(db)};
    because = sqlite3_column_int64(any.value().get(), 0) == 0 ? kSessionEndedReset : kSessionEndedRemoved;
  } else if (rc != SQLITE_ROW) {
    return Failure{sqlite3_errmsg(db)};
  } else if (sqlite3_column_type(s, 1) == SQLITE_INTEGER && sqlite3_column_int64(s, 1) == 0) {
    because = kSessionEndedDeactivated;
  } else {
    std::string role = "Staff";
    if (sqlite3_column_type(s, 0) == SQLITE_TEXT) {
      role.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                  static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    }
    // The login takes a text that is not valid UTF-8 as Staff too: the same
    // account must give the same role here, or its every login would end.
    if (!platform::valid_utf8(role)) role = "Staff";
    if (clean_session_role(role) != session.role) because = session_ended_role_changed(role);
  }
  if (because) end(session.key, *because);
  return because;
}

void SessionStore::end(const std::string& key, const std::string& because) {
  std::lock_guard lock(lock_);
  auto found = sessions_.find(key);
  if (found != sessions_.end() && !found->second.ended_because) found->second.ended_because = because;
}

void SessionStore::end_all(const std::string& because) {
  std::lock_guard lock(lock_);
  for (auto& [key, entry] : sessions_) {
    if (!entry.ended_because) entry.ended_because = because;
  }
}

void SessionStore::forget_expired(std::uint64_t now_seconds) {
  std::erase_if(sessions_, [now_seconds](const auto& entry) { return entry.second.expires_at < now_seconds; });
}

SessionStore& shared_session_store() {
  static SessionStore& store = *new SessionStore;  // never destroyed, like the workers that use it
  return store;
}

}  // namespace tarvenix::lan
