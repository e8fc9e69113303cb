// The access code and its file, session tokens, the local address.
#include "lan/credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <limits>
#include <regex>
#include <set>

#include "lan/lan_commands.h"
#include "lan/lan_server.h"
#include "lan/test_fixture.h"
#include "platform/local_address.h"

namespace tarvenix::lan {
namespace {

using testing::TempDataHome;

const std::regex kCodePattern("QZ-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}");

// Binary mode and the stream buffer iterator keep every byte, spaces and line ends included, so
// callers can compare the exact content. A file that can't be opened reads as an empty string.
std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces earlier content. The temporary stream is closed at the end of its statement, so the
// bytes are in the file before the caller has it read.
void write_text(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

TEST(AccessCode, FormatAndAlphabet) {
  platform::Sha256Digest digest{};
  // With a step of 8 the low five bits repeat every four bytes: 31 gives '9', 7 gives 'H', 15
  // gives 'R', 23 gives 'Z', hence 9HRZ three times. From i = 29 the sum passes 255 and the cast
  // wraps it, but the code uses only the first twelve bytes.
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<unsigned char>(i * 8 + 31);
  // low five bits of bytes 0..11: 31, 7, 15, 23, 31, ...
  EXPECT_EQ(access_code_from_digest(digest), "QZ-9HRZ-9HRZ-9HRZ");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    std::string code = generate_lan_token();
    EXPECT_TRUE(std::regex_match(code, kCodePattern)) << code;
    seen.insert(code);
  }
  // Twelve characters of five bits make 2^60 possible codes, so a repeat among 50 means the
  // generator is not random enough.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(AccessCode, FileIsCreatedPrivateAndKept) {
  TempDataHome home;
  auto file = home.app_dir() / "lan_access_token.key";
  // The first call finds no file and creates one; the later calls in this test must read that same
  // file back.
  auto first = get_or_create_lan_token();
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_TRUE(std::regex_match(first.value(), kCodePattern));
  EXPECT_EQ(read_text(file), first.value());  // no line end
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode, leaving the permissions: read and write for
  // the owner, nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(get_or_create_lan_token().value(), first.value());

  auto renewed = regenerate_lan_token();
  ASSERT_TRUE(renewed.ok());
  EXPECT_NE(renewed.value(), first.value());
  // Renewal must reach the file and not just the returned value, or the next read would bring the
  // old code back.
  EXPECT_EQ(get_or_create_lan_token().value(), renewed.value());
}

// A stored code is trimmed, Unicode spaces included, and kept if at least ten bytes of valid text
// remain; otherwise a new code overwrites the file. The last row is longer than ten bytes, so it
// is its invalid UTF-8 that gets it replaced.
TEST(AccessCode, StoredContentRules) {
  TempDataHome home;
  auto file = home.app_dir() / "lan_access_token.key";
  struct Row {
    std::string stored;
    std::string kept;  // "" when a new code replaces it
  };
  for (const Row& r : std::vector<Row>{
           {"  ABCDEFGHIJ \n", "ABCDEFGHIJ"},  // a hand-typed code of ten bytes
           {"\u3000my-own-code-2026\t", "my-own-code-2026"},
           {"ABCDEFGHI", ""},                  // nine
           {"", ""},
           {"   \n", ""},
           {"\xff\xfe not text at all", ""},
       }) {
    write_text(file, r.stored);
    auto code = get_or_create_lan_token();
    ASSERT_TRUE(code.ok());
    if (!r.kept.empty()) {
      EXPECT_EQ(code.value(), r.kept);
      // Trimming applies to the returned code only; the file keeps its spaces and line end.
      EXPECT_EQ(read_text(file), r.stored) << "left unchanged";
    } else {
      EXPECT_TRUE(std::regex_match(code.value(), kCodePattern)) << r.stored;
      EXPECT_EQ(read_text(file), code.value());
    }
  }
}

TEST(AccessCode, UnwritableFileFails) {
  TempDataHome home;
  // A folder where the file should be: unreadable as a code, and nothing can
  // be renamed over it.
  std::filesystem::create_directories(home.app_dir() / "lan_access_token.key" / "x");
  // Both calls run before the loop body starts. Reading falls through to creating a code, so the
  // two end in the same storing error.
  for (const auto& result : {get_or_create_lan_token(), regenerate_lan_token()}) {
    ASSERT_FALSE(result.ok());
    // Only the prefix is compared, because the rest of the text depends on the cause of the
    // failure.
    EXPECT_TRUE(result.error().starts_with("Failed to persist LAN token: ")) << result.error();
  }
  // The connection info includes the code, so it fails as a whole when no code can be stored, and
  // so does its command.
  EXPECT_FALSE(get_lan_connection_info(kLanPort).ok());
  EXPECT_FALSE(get_lan_connection_info_command(Json::object()).ok);
}

TEST(AccessCode, ConnectionInfo) {
  TempDataHome home;
  auto info = get_lan_connection_info(41234);
  ASSERT_TRUE(info.ok());
  const Json& value = info.value();
  std::vector<std::string> keys;
  for (const auto& [key, _] : value.items()) keys.push_back(key);
  // The keys must come in the order they were inserted; sorted by name, "token" would stand before
  // "url".
  EXPECT_EQ(keys, (std::vector<std::string>{"ip", "port", "url", "token"}));
  EXPECT_EQ(value["port"], 41234);
  EXPECT_EQ(value["url"], "http://" + value["ip"].get<std::string>() + ":41234");
  EXPECT_EQ(value["token"], get_or_create_lan_token().value());
  // the command names the port the server is set to listen on
  setenv("TARVENIX_LAN_PORT", "41234", 1);
  // The environment counts only while no server has bound a port in this process; after
  // start_lan_host_server binds one, that port is returned instead.
  EXPECT_EQ(lan_server_port(), 41234);
  EXPECT_EQ(get_lan_connection_info_command(Json::object()).value, value);
  // The variable belongs to the whole process and would otherwise change the port seen by later
  // tests.
  unsetenv("TARVENIX_LAN_PORT");
  EXPECT_EQ(lan_server_port(), kLanPort);
  Reply renewed = regenerate_lan_token_command(Json::object());
  ASSERT_TRUE(renewed.ok);
  EXPECT_EQ(renewed.value, get_or_create_lan_token().value());
}

// --- Session tokens -------------------------------------------------------

constexpr const char* kSecret = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr const char* kCode = "QZ-ABCD-EFGH-JKLM";
constexpr std::uint64_t kNow = 1'800'000'000;

TEST(SessionToken, MadeAndAccepted) {
  // The expiry is twelve hours after the given time: 1800000000 + 43200 = 1800043200. The token
  // reads id, role, expiry and signature, joined by dots.
  std::string token = create_session_token(kSecret, kCode, 7, "Cashier", kNow);
  EXPECT_TRUE(std::regex_match(token, std::regex("7\\.Cashier\\.1800043200\\.[0-9a-f]{64}"))) << token;
  EXPECT_EQ(check_session_token(token, kCode, kSecret, kNow), "Cashier");
  EXPECT_EQ(check_session_token("  " + token + "\n", kCode, kSecret, kNow), "Cashier");
  // still valid in the second it names, not one later
  EXPECT_EQ(check_session_token(token, kCode, kSecret, kNow + 43'200), "Cashier");
  EXPECT_EQ(check_session_token(token, kCode, kSecret, kNow + 43'201), std::nullopt);
  // Without a usable clock reading the expiry can't be judged, and the token is accepted on its
  // signature alone.
  EXPECT_EQ(check_session_token(token, kCode, kSecret, std::nullopt), "Cashier") << "clock before 1970";
  // another code (renewed, or another main counter) or another process's secret
  EXPECT_EQ(check_session_token(token, "QZ-ABCD-EFGH-JKLN", kSecret, kNow), std::nullopt);
  EXPECT_EQ(check_session_token(token, "", kSecret, kNow), std::nullopt);
  std::string other_secret(kSecret);
  // The secret ends in 'f', so this changes one character and keeps the length.
  other_secret.back() = '0';
  EXPECT_EQ(check_session_token(token, kCode, other_secret, kNow), std::nullopt);
}

// Cleaning drops spaces, dots and other punctuation but keeps '-' and '_'. A dot must not survive,
// since it separates the parts of a token. When nothing is left, the role becomes Cashier.
TEST(SessionToken, Roles) {
  EXPECT_EQ(clean_session_role("Store Manager"), "StoreManager");
  EXPECT_EQ(clean_session_role("  ...  "), "Cashier");
  EXPECT_EQ(clean_session_role("a.b-c_d!"), "ab-c_d");
  EXPECT_EQ(create_session_token(kSecret, kCode, 1, "", kNow).substr(0, 10), "1.Cashier.");
  // Adding 43200 here would wrap around to 43194, a time long past; the expiry stops at the
  // largest 64-bit value instead.
  auto expiry = create_session_token(kSecret, kCode, 1, "Owner", std::numeric_limits<std::uint64_t>::max() - 5);
  EXPECT_NE(expiry.find(".18446744073709551615."), std::string::npos) << expiry;
}

TEST(SessionToken, MalformedTokensAreNoSession) {
  // One valid signature, for user 42, role Staff and expiry 1800000100, is attached to each
  // variant the lambda builds. A row is therefore accepted only if its parts come down to exactly
  // these values.
  std::string sig = sign_session(kSecret, kCode, 42, "Staff", kNow + 100);
  auto token = [&](const std::string& id, const std::string& role, const std::string& expiry) {
    return id + "." + role + "." + expiry + "." + sig;
  };
  struct Row {
    std::string value;
    std::optional<std::string> role;
  };
  for (const Row& r : std::vector<Row>{
           {token("42", "Staff", "1800000100"), "Staff"},
           // the number is written back in plain decimal before signing
           {token("+42", "Staff", "1800000100"), "Staff"},
           {token("0042", "Staff", "+01800000100"), "Staff"},
           {token("42", " Staff ", "1800000100"), "Staff"},
           // not four parts
           {"42.Staff.1800000100", std::nullopt},
           {token("42", "Staff", "1800000100") + ".x", std::nullopt},
           {token("4.2", "Staff", "1800000100"), std::nullopt},
           // not numbers
           {token("4a", "Staff", "1800000100"), std::nullopt},
           {token("-", "Staff", "1800000100"), std::nullopt},
           {token("", "Staff", "1800000100"), std::nullopt},
           {token("4 2", "Staff", "1800000100"), std::nullopt},
           {token("42 ", "Staff", "1800000100"), std::nullopt},
           {token("99999999999999999999", "Staff", "1800000100"), std::nullopt},
           {token("42", "Staff", "-1800000100"), std::nullopt},
           {token("42", "", "1800000100"), std::nullopt},
           // signed for another user, role or expiry
           {token("43", "Staff", "1800000100"), std::nullopt},
           {token("42", "Owner", "1800000100"), std::nullopt},
           {token("42", "Staff", "1800000101"), std::nullopt},
           {"42.Staff.1800000100." + sig.substr(1), std::nullopt},
       }) {
    EXPECT_EQ(check_session_token(r.value, kCode, kSecret, kNow), r.role) << r.value;
  }
  // The user number is signed, so the smallest 64-bit value is accepted with its minus sign, while
  // a minus sign on the expiry is refused above.
  std::string negative = "-9223372036854775808.Staff.1800000100." +
                         sign_session(kSecret, kCode, std::numeric_limits<std::int64_t>::min(), "Staff", kNow + 100);
  EXPECT_EQ(check_session_token(negative, kCode, kSecret, kNow), "Staff");
}

TEST(SessionToken, SecretIsMadeOnce) {
  const std::string& secret = session_secret();
  EXPECT_TRUE(std::regex_match(secret, std::regex("[0-9a-f]{64}")));
  // Comparing addresses shows that both calls return the same object, not an equal copy. A secret
  // made anew would invalidate the tokens already signed.
  EXPECT_EQ(&session_secret(), &secret);
}

// --- The machine's address ------------------------------------------------

TEST(LocalAddress, DefaultRouteInterfaces) {
  // A default route has destination and mask 00000000. The first wlan0 row names a network and
  // doesn't count, and eth0, which has two default routes, is listed once.
  const std::string table =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "wlan0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
      "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
      "eth0\t00000000\t0201A8C0\t0003\t0\t0\t200\t00000000\t0\t0\t0\n";
  auto interfaces = platform::default_route_interfaces(table);
  EXPECT_EQ(interfaces, (std::vector<std::string>{"eth0", "wlan0"}));
  std::vector<platform::InterfaceAddress> addresses = {
      {"lo", "127.0.0.1"}, {"docker0", "172.17.0.1"}, {"wlan0", "192.168.1.20"}, {"eth0", "10.0.0.7"}};
  // the adapter list's order decides, not the route table's
  EXPECT_EQ(platform::pick_default_route_ipv4(interfaces, addresses), "192.168.1.20");
  // With no default route there is no fallback to some other adapter in the list.
  EXPECT_EQ(platform::pick_default_route_ipv4({}, addresses), std::nullopt);
  EXPECT_TRUE(platform::default_route_interfaces("Iface\tDestination\n").empty());
  Reply ip = get_local_ip_command(Json::object());
  ASSERT_TRUE(ip.ok);
  EXPECT_EQ(ip.value, platform::local_ipv4_or_loopback());
}

}  // namespace
}  // namespace tarvenix::lan
