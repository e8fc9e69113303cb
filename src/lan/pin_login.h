#pragma once
// The network PIN login of a secondary counter: the PIN checked against this
// database's users, the shop-wide lockout shared with the page's own login
// (settings failedPinAttempts and pinLockoutUntil), and a session token on
// success.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "lan/session_store.h"

namespace tarvenix::lan {

// Lowercase hexadecimal SHA-256 of the fixed prefix "qzpinmx_" and the PIN,
// as the page's hashPin computes it; "" for an empty PIN.
std::string hash_pin(std::string_view pin);

// How long the shop-wide lockout lasts after `failures` wrong PINs in a row:
// none after 1 or 2, 2 minutes after 3 or 4, 5 minutes after 5 to 9,
// 15 minutes after 10 or more. In milliseconds.
std::uint64_t lockout_ms_for_count(std::uint64_t failures);

// Failed logins per peer address in a sliding window. A success does not
// reset it, unlike the shop-wide count, which any successful login clears.
class LoginThrottle {
 public:
  explicit LoginThrottle(std::size_t max_failures = 10, std::uint64_t window_ms = 15 * 60 * 1000)
      : max_failures_(max_failures), window_ms_(window_ms) {}

  // Milliseconds until `peer` may try again; 0 when it may try now.
  std::uint64_t blocked_for(const std::string& peer, std::uint64_t now_ms);
  void record_failure(const std::string& peer, std::uint64_t now_ms);

 private:
  void forget_before(std::uint64_t now_ms);

  std::size_t max_failures_;
  std::uint64_t window_ms_;
  std::map<std::string, std::deque<std::uint64_t>> failures_;
};

// Failed logins per account, by its name. A login without a name tries its
// PIN against every active account, so its failure counts against each of
// them, and it is refused while any of them is locked. Locked by the
// schedule of lockout_ms_for_count, like the shop-wide count, but only the
// account's own successful login (which a lock holds off until it has
// ended) clears its count, so logging in as another user between guesses,
// from address after address, resets nothing. A count is forgotten a day
// after its last failure.
class AccountLockout {
 public:
  // Milliseconds until `account` may be tried again; 0 when it may now.
  std::uint64_t blocked_for(const std::string& account, std::uint64_t now_ms);
  // Counts a failure; answers the account's count of failures.
  std::uint64_t record_failure(const std::string& account, std::uint64_t now_ms);
  void clear(const std::string& account) { accounts_.erase(account); }

 private:
  struct Failures {
    std::uint64_t count = 0;
    std::uint64_t last_ms = 0;
    std::uint64_t locked_until_ms = 0;
  };
  void forget_before(std::uint64_t now_ms);

  std::map<std::string, Failures> accounts_;
};

// The state the network logins of one process share: one lock around the
// read-count-write steps, so that parallel wrong PINs are all counted, and
// the per-address throttle and the per-account lockout it guards.
struct LoginGate {
  std::mutex lock;
  LoginThrottle throttle;
  AccountLockout accounts;
};

// The process's own gate.
LoginGate& shared_login_gate();

struct LoginContext {
  std::string peer;         // the connection's peer address
  std::string access_code;  // the access code this request proved
  std::function<std::uint64_t()> now_ms;  // unix milliseconds, 0 before 1970
  LoginGate* gate = nullptr;
  SessionStore* sessions = nullptr;  // where the session handed out is kept
};

// A reply of the login route: its status and compact JSON body, which always
// carries "ok".
struct LoginReply {
  int status = 200;
  std::string body;
};

// Runs one login for the body of POST /api/auth/login: {"pin", "name"?}.
// Answers 200 {"ok":true,"sessionToken","user"}, or 400, 401, 403, 429 and
// 500 with {"error", "ok":false} ("lockoutSeconds" with 429).
LoginReply network_pin_login(std::string_view body, const LoginContext& context);

}  // namespace tarvenix::lan
