/*
 * Creates and stores the access code, and signs and checks the session tokens that depend on it.
 * New codes and the session secret both come from SHA-256 over the clock, the process id, a shared
 * counter and system random bytes, but the code goes to a file while the secret stays in memory.
 * create_session_token and read_session_token meet in sign_session: a token is accepted only if
 * the same secret, code, user, role and expiry give the same digest, so a token signed under an
 * older code or another secret no longer matches. Both take secret, code and time as arguments and
 * touch neither file nor clock.
 */
#include "lan/credentials.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "db/db_path.h"
#include "platform/files.h"
#include "platform/local_address.h"
#include "platform/machine_id.h"
#include "platform/random.h"
#include "platform/text.h"

namespace tarvenix::lan {
namespace {

// Exactly 32 characters, without I, O, 0 and 1. access_code_from_digest takes bytes modulo 32, so
// a shorter alphabet would be read past its end.
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr std::size_t kMinimumStoredCode = 10;  // bytes; a code typed into the file by hand may be shorter than ours
// Both texts are part of every signature and secret: any fixed values of
// these lengths, never changed between builds.
constexpr std::string_view kSignatureTag = "tarvenix-sig-1";         // 14 characters
constexpr std::string_view kSecretTag = "tarvenix-lan-secret-1";     // 21 characters

// Makes two codes (or a code and the secret) drawn in the same nanosecond differ.
std::atomic<std::uint64_t> g_credential_counter{1};

// Held for a whole read-or-create and a whole renewal, file access included,
// so that two first uses never write two different codes.
std::mutex g_code_lock;

// Lowest byte first, whatever the machine's own byte order: 0x0102 in 4 bytes gives 02 01 00 00.
// `bytes` must not exceed 8, since shifting a 64-bit value by 64 or more is undefined.
void append_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t wall_clock_nanos() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A clock before 1970 gives a negative count; cast directly to unsigned it would become a time
  // far in the future.
  return nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0;
}

// The identifier when it can be read as text; the digests go on without it.
void append_machine_guid(std::string& out) {
  auto guid = platform::machine_guid();
  if (guid && platform::valid_utf8(*guid)) out += *guid;
}

void append_os_random(std::string& out) {
  unsigned char bytes[32];
  platform::random_bytes(bytes, sizeof bytes);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

Result<std::filesystem::path> code_dir() {
  auto dir = app_data_dir();
  if (!dir.ok()) return Failure{"Failed to resolve app_data_dir: " + dir.error()};
  ensure_private_dir(dir.value());  // a failure shows when the file is written
  return dir;
}

// The caller must hold g_code_lock. It is not taken here because std::mutex cannot be locked twice
// by one thread. The code is returned only after the write succeeded, so callers never see one
// that the file lacks.
Result<std::string> store_new_code(const std::filesystem::path& dir) {
  std::string code = generate_lan_token();
  if (auto failed = platform::write_file_atomically(access_code_path(dir), code, 0600)) {
    return Failure{"Failed to persist LAN token: " + *failed};
  }
  return code;
}

// "+"/"-" then one or more digits; nothing on any other character or overflow.
std::optional<std::int64_t> parse_i64(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  // 2^63 is the size of the most negative value, one more than the largest positive one. The loop
  // admits it for both signs, and the check after the loop then refuses it when there is no minus.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Tests before multiplying, so the product cannot wrap. With 922337203685477580 read so far, a
    // next digit 8 passes and gives 2^63, while 9 lowers the bound to 922337203685477579 and is
    // refused.
    if (magnitude > (kLimit - static_cast<std::uint64_t>(c - '0')) / 10) return std::nullopt;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!negative && magnitude == kLimit) return std::nullopt;
  // Negating as unsigned avoids signed overflow: for 2^63 the result is 2^63 again, which converts
  // to the smallest 64-bit integer.
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// An optional "+" then one or more digits; nothing otherwise or on overflow.
std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Empty pieces are kept: "a..b" gives three parts and empty text gives one, so a count of four
// means exactly three dots. The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> split_at_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

std::string make_session_secret() {
  std::string input(kSecretTag);
  append_le(input, wall_clock_nanos(), 8);
  append_le(input, 0, 8);  // high half of the 128-bit time
  append_le(input, static_cast<std::uint32_t>(getpid()), 4);
  append_le(input, g_credential_counter.fetch_add(1), 8);
  append_machine_guid(input);
  append_os_random(input);
  return platform::sha256_hex(input);
}

}  // namespace

std::filesystem::path access_code_path(const std::filesystem::path& dir) { return dir / std::string(kAccessCodeFile); }

std::string access_code_from_digest(const platform::Sha256Digest& digest) {
  std::string code = "QZ-";
  for (int i = 0; i < 12; ++i) {
    if (i == 4 || i == 8) code += '-';
    // 256 is a multiple of 32, so each letter stands for eight byte values and none is favoured.
    // Byte 0 gives "A", byte 33 gives "B" and byte 31 gives "9".
    code += kCodeAlphabet[digest[i] % 32];
  }
  return code;
}

std::string generate_lan_token() {
  std::string input;
  append_le(input, wall_clock_nanos(), 8);
  append_le(input, 0, 8);
  auto first = std::chrono::steady_clock::now();
  auto second = std::chrono::steady_clock::now();
  append_le(input, static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(second - first).count()), 8);
  append_le(input, 0, 8);
  append_le(input, static_cast<std::uint32_t>(getpid()), 4);
  // fetch_add hands each caller a different number, even when threads arrive together. The
  // addresses of this local and of the heap block below are mixed in as further varying input;
  // neither is ever read back as a pointer.
  std::uint64_t counter = g_credential_counter.fetch_add(1);
  append_le(input, counter, 8);
  append_le(input, reinterpret_cast<std::uintptr_t>(&counter), 8);
  auto block = std::make_unique<std::uint64_t>(counter);
  append_le(input, reinterpret_cast<std::uintptr_t>(block.get()), 8);
  append_machine_guid(input);
  append_os_random(input);  // the part that makes the code unpredictable
  return access_code_from_digest(platform::sha256(input));
}

Result<std::string> get_or_create_lan_token() {
  std::lock_guard lock(g_code_lock);
  auto dir = code_dir();
  if (!dir.ok()) return Failure{dir.error()};
  // An unreadable, badly encoded or too short file is treated like a missing one: control falls
  // through and the file is replaced. A stored code that passes is returned trimmed, so a line
  // break left by an editor does not become part of it, and the file stays as it is.
  if (auto stored = platform::read_file(access_code_path(dir.value())); stored && platform::valid_utf8(*stored)) {
    std::string_view code = platform::trim_unicode_space(*stored);
    if (code.size() >= kMinimumStoredCode) return std::string(code);
  }
  return store_new_code(dir.value());
}

Result<std::string> regenerate_lan_token() {
  std::lock_guard lock(g_code_lock);
  auto dir = code_dir();
  if (!dir.ok()) return Failure{dir.error()};
  return store_new_code(dir.value());
}

Result<Json> get_lan_connection_info(std::uint16_t port) {
  std::string ip = platform::local_ipv4_or_loopback();
  // Takes g_code_lock inside, so this must not be called with the lock held. On first use it also
  // creates the code file.
  auto code = get_or_create_lan_token();
  if (!code.ok()) return Failure{code.error()};
  Json info = Json::object();
  info["ip"] = ip;
  info["port"] = port;
  info["url"] = "http://" + ip + ":" + std::to_string(port);
  info["token"] = code.value();
  return info;
}

const std::string& session_secret() {
  // Never destroyed: the server's detached workers may still read it while
  // the process ends.
  static const std::string& secret = *new std::string(make_session_secret());
  return secret;
}

std::uint64_t unix_seconds_now() { return wall_clock_nanos() / 1'000'000'000; }
std::uint64_t unix_millis_now() { return wall_clock_nanos() / 1'000'000; }

std::string clean_session_role(std::string_view role) {
  std::string cleaned;
  for (char c : platform::trim_unicode_space(role)) {
    // Dropping "." keeps the role from adding a field to the token, which is split at dots. Bytes
    // outside ASCII fail every range, so accented letters vanish whole: " Shop.Manager " becomes
    // "ShopManager".
    bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (kept) cleaned += c;
  }
  return cleaned.empty() ? "Cashier" : cleaned;
}

std::string sign_session(std::string_view secret, std::string_view access_code, std::int64_t user_id,
                         std::string_view role, std::uint64_t expires_at) {
  std::string text(kSignatureTag);
  // The digest covers tag|secret|code|user|role|expiry, for instance ...|5|Cashier|44200. Issuing
  // and checking share this one layout, so a change to it invalidates tokens already handed out.
  for (std::string_view piece : {secret, access_code}) (text += '|') += piece;
  text += '|' + std::to_string(user_id) + '|';
  text += role;
  text += '|' + std::to_string(expires_at);
  return platform::sha256_hex(text);
}

std::string create_session_token(std::string_view secret, std::string_view access_code, std::int64_t user_id,
                                 std::string_view role, std::uint64_t now_seconds) {
  std::string cleaned = clean_session_role(role);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Compares by subtraction because the sum itself could wrap to a small number and yield a token
  // that is already expired. Normally 1000 becomes 44200.
  std::uint64_t expires_at = now_seconds > kMax - kSessionLifetimeSeconds ? kMax : now_seconds + kSessionLifetimeSeconds;
  // The cleaned role is both written and signed; signing the raw one would make the check fail
  // whenever cleaning changed something.
  return std::to_string(user_id) + "." + cleaned + "." + std::to_string(expires_at) + "." +
         sign_session(secret, access_code, user_id, cleaned, expires_at);
}

std::optional<SessionToken> read_session_token(std::string_view header_value, std::string_view access_code,
                                               std::string_view secret, std::optional<std::uint64_t> now_seconds) {
  auto parts = split_at_dots(platform::trim_unicode_space(header_value));
  if (parts.size() != 4) return std::nullopt;
  auto user_id = parse_i64(parts[0]);
  if (!user_id) return std::nullopt;
  // Role and signature may have spaces around them, but the two numbers may not: the parsers
  // refuse "5 ".
  std::string_view role = platform::trim_unicode_space(parts[1]);
  auto expires_at = parse_u64(parts[2]);
  if (!expires_at) return std::nullopt;
  std::string_view signature = platform::trim_unicode_space(parts[3]);
  if (access_code.empty() || role.empty()) return std::nullopt;
  // The expiry second itself still counts as valid; refusal starts one second later.
  if (now_seconds && *now_seconds > *expires_at) return std::nullopt;
  std::string expected = sign_session(secret, access_code, *user_id, role, *expires_at);
  // An ordinary comparison may stop at the first difference, and its timing would then tell how
  // much of a signature was right.
  if (!platform::constant_time_equal(expected, signature)) return std::nullopt;
  return SessionToken{*user_id, std::string(role), *expires_at, std::move(expected)};
}

std::optional<std::string> check_session_token(std::string_view header_value, std::string_view access_code,
                                               std::string_view secret, std::optional<std::uint64_t> now_seconds) {
  auto token = read_session_token(header_value, access_code, secret, now_seconds);
  if (!token) return std::nullopt;
  return std::move(token->role);
}

}  // namespace tarvenix::lan
