#pragma once
// The sessions this process's network login has handed out. A token is a
// session only while its account stands as it was when the user logged in
// (the row is there, still active, with the same role) and the shop's data
// has not been reset or restored since. A session that ended is remembered,
// with why, until its token would have expired, so that the counter holding
// it is told why on each request and can send its user back to the sign-in.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tarvenix::lan {

// Why a session ended, as the counter that held it shows it.
inline constexpr const char* kSessionEndedRemoved = "Your account was removed on the main counter.";
inline constexpr const char* kSessionEndedDeactivated =
    "Your account was deactivated on the main counter. Contact your admin.";
inline constexpr const char* kSessionEndedReset =
    "The shop's data was reset on the main counter (factory reset). Sign in again once the shop is set up there.";
inline constexpr const char* kSessionEndedRestored =
    "The shop's data was restored from a backup on the main counter. Sign in again.";
std::string session_ended_role_changed(std::string_view role);

// What a request's session header names.
struct SessionState {
  enum Kind { None, Live, Ended } kind = None;
  std::int64_t user_id = 0;
  std::string role;           // as the token carries it
  std::string key;            // which session (the token's signature)
  std::string ended_because;  // Ended: why
};

class SessionStore {
 public:
  // A token for the user, valid for twelve hours from `now_seconds`, signed
  // with the process's session secret and `access_code`; remembered live.
  std::string issue(std::string_view access_code, std::int64_t user_id, std::string_view role,
                    std::uint64_t now_seconds);

  // The session of a header value: None for a token that fails its checks
  // (wrong form or signature, expired) or that this store did not issue.
  SessionState find(std::string_view header_value, std::string_view access_code,
                    std::optional<std::uint64_t> now_seconds);

  // Checks a live session's account on `db`: nothing when it stands, else
  // why it does not, and the session is ended for that reason. Fails when
  // the account cannot be read (the session is left as it was).
  Result<std::optional<std::string>> confirm(sqlite3* db, const SessionState& session);

  // Ends one session, or every live one; an ended session keeps its reason.
  void end(const std::string& key, const std::string& because);
  void end_all(const std::string& because);

 private:
  struct Entry {
    std::uint64_t expires_at = 0;
    std::optional<std::string> ended_because;
  };
  void forget_expired(std::uint64_t now_seconds);

  std::mutex lock_;
  std::map<std::string, Entry, std::less<>> sessions_;
};

// The process's own store, shared by the network server and the commands
// that reset or restore the data.
SessionStore& shared_session_store();

}  // namespace tarvenix::lan
