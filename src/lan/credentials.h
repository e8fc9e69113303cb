#pragma once
// The two credentials of the local-network server: the access code that
// every counter and phone of the shop is given, kept in a file of the
// application-data folder, and the session tokens that the network login
// hands out, signed with a secret that lives only in this process's memory.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "platform/sha256.h"
#include "core/json.h"

namespace tarvenix::lan {

inline constexpr std::uint16_t kLanPort = 8765;
inline constexpr std::string_view kAccessCodeFile = "lan_access_token.key";
inline constexpr std::uint64_t kSessionLifetimeSeconds = 43'200;  // twelve hours

// --- Access code ------------------------------------------------------------

// A fresh code "QZ-XXXX-XXXX-XXXX" over the alphabet
// "ABCDEFGHJKLMNPQRSTUVWXYZ23456789", drawn from a digest of the clocks, the
// process, a process-wide counter, the machine identifier and 32 bytes of
// the system's random source. Stores nothing.
std::string generate_lan_token();

// The current code: the content of the code file, without white space at its
// ends, when that is valid text of at least 10 bytes; otherwise a new code,
// written to the file (mode 0600, atomically) first. The file is read afresh
// on every call. Fails with "Failed to resolve app_data_dir: <cause>" or
// "Failed to persist LAN token: <cause>" (no code is handed out then).
Result<std::string> get_or_create_lan_token();

// Always makes a new code and stores it as above; from then on the old code
// and every session signed with it are refused. Fails as above.
Result<std::string> regenerate_lan_token();

// {"ip", "port", "url", "token"} for the network settings panel, in that key
// order, with the port the server listens on. Fails as
// get_or_create_lan_token does.
Result<Json> get_lan_connection_info(std::uint16_t port);

// --- Session tokens ---------------------------------------------------------

// The per-process session secret: 64 lowercase hexadecimal digits, made at
// the first call (concurrent first calls wait for it) and never stored.
const std::string& session_secret();

// The current time in whole unix seconds and milliseconds; 0 before 1970.
std::uint64_t unix_seconds_now();
std::uint64_t unix_millis_now();

// The role as a token carries it: trimmed, only ASCII letters, digits, "-"
// and "_" kept, "Cashier" when nothing is left.
std::string clean_session_role(std::string_view role);

// Lowercase hexadecimal SHA-256 of the version tag, the secret, the access
// code, the user id, the role and the expiry, joined by "|".
std::string sign_session(std::string_view secret, std::string_view access_code, std::int64_t user_id,
                         std::string_view role, std::uint64_t expires_at);

// "<user id>.<cleaned role>.<expiry>.<signature>", valid for twelve hours
// from `now_seconds` (the expiry saturates at the largest 64-bit number).
std::string create_session_token(std::string_view secret, std::string_view access_code, std::int64_t user_id,
                                 std::string_view role, std::uint64_t now_seconds);

// What a token that passed its checks says.
struct SessionToken {
  std::int64_t user_id = 0;
  std::string role;
  std::uint64_t expires_at = 0;
  std::string signature;  // names the session: no two tokens share one
};

// The parts of a well-formed, unexpired token signed with `secret` and
// `access_code`; nothing otherwise (an empty code accepts no token). With
// `now_seconds` absent (a clock before 1970) the expiry is not checked.
std::optional<SessionToken> read_session_token(std::string_view header_value, std::string_view access_code,
                                               std::string_view secret, std::optional<std::uint64_t> now_seconds);

// The role of such a token.
std::optional<std::string> check_session_token(std::string_view header_value, std::string_view access_code,
                                               std::string_view secret, std::optional<std::uint64_t> now_seconds);

// --- Internal, for tests ----------------------------------------------------

// The code made from a 32-byte digest: "QZ-" and the alphabet letters of the
// low five bits of bytes 0 to 11, grouped by four.
std::string access_code_from_digest(const platform::Sha256Digest& digest);

// The code file in `dir`.
std::filesystem::path access_code_path(const std::filesystem::path& dir);

}  // namespace tarvenix::lan
