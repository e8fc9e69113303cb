/*
 * Runs the release check in two halves. The first feeds manifest texts straight to the parser and
 * compares whole records, with no network. The second uses a fixture that runs programs against a
 * loopback HTTPS server, or shell stubs in their place, so that exit codes, error output and
 * arguments can be compared exactly. The verified release is shared by the whole process, so the
 * fixture clears it before each test.
 */
#include "updater/manifest.h"

#include <gtest/gtest.h>

#include "updater/test_support.h"

namespace tarvenix::updater {
namespace {

using namespace testing;

// --- reading the manifest ---------------------------------------------------------

struct ManifestCase {
  const char* name;
  const char* body;
  const char* status;  // nullptr: rejected
  // The defaults serve the rejected rows, which are never compared field by field.
  const char* latest = "";
  Json fixes = Json::array();
  // A nullptr here expects the record to have no address at all, not an empty one.
  const char* url = nullptr;
};

// An update is "available" only with both a newer version and an address: 1.2.0 without one is
// "up_to_date". A key that is present settles the matter even when null, so "url":null hides the
// usable update_url. A success status may lack a version, and then the running 1.0.1 is reported
// as the latest; plain "ok" may not. With 1.0.1-hotfix the numbers equal the running ones, so it
// is not newer, yet its text and address are kept.
TEST(UpdateManifest, KeysAliasesAndDecision) {
  const std::string digest(64, 'a');
  const ManifestCase cases[] = {
      {"available", R"({"status":"ok","version":"v1.2.0","url":"https://d.example/s.exe","fixes":["  a ",3,"","b"]})",
       "available", "1.2.0", {"a", "b"}, "https://d.example/s.exe"},
      {"no address", R"({"status":"ok","version":"v1.2.0","fixes":["a"]})", "up_to_date", "1.2.0", {"a"}},
      {"null url decides", R"({"version":"1.2.0","url":null,"update_url":"https://d.example/s.exe"})", "up_to_date",
       "1.2.0"},
      {"second alias", R"({"latest_version":" V2.0.0 ","download_url":" https://d.example/s.exe "})", "available",
       "2.0.0", Json::array(), "https://d.example/s.exe"},
      {"status ERROR", R"({"status":"ERROR","version":"1.2.0","url":"https://d.example/s.exe"})", nullptr},
      {"status failed", R"({"status":"failed","version":"1.2.0"})", nullptr},
      {"up_to_date without version", R"({"status":"up_to_date"})", "up_to_date", "1.0.1"},
      {"Success without version", R"({"status":"Success","version":"  v "})", "up_to_date", "1.0.1"},
      {"ok without version", R"({"status":"ok"})", nullptr},
      {"63-digit digest", R"({"version":"1.2.0","sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})",
       nullptr},
      {"digest with g", R"({"version":"1.2.0","sha256":"gaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})",
       nullptr},
      {"blank digest", R"({"version":"1.2.0","sha256":"   "})", "up_to_date", "1.2.0"},
      {"suffix is not newer", R"({"version":"1.0.1-hotfix","url":"https://d.example/s.exe"})", "up_to_date",
       "1.0.1-hotfix", Json::array(), "https://d.example/s.exe"},
      {"not JSON", "<html>502 Bad Gateway</html>", nullptr},
      {"only white space", " \n\t ", nullptr},
      {"array at the top", R"([{"version":"9.0.0"}])", nullptr},
  };
  for (const auto& c : cases) {
    auto r = parse_update_manifest(c.body, "1.0.1");
    // Rejected rows must leave the loop here, as there is no record to read below.
    if (c.status == nullptr) {
      EXPECT_FALSE(r.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(r.has_value()) << c.name;
    EXPECT_EQ(r->status, c.status) << c.name;
    EXPECT_EQ(r->current_version, "1.0.1") << c.name;
    EXPECT_EQ(r->latest_version, c.latest) << c.name;
    // In the first row "  a " is trimmed, while the number 3 and the empty string are dropped,
    // which leaves ["a","b"].
    EXPECT_EQ(Json(r->fixes), c.fixes) << c.name;
    EXPECT_EQ(r->update_url, c.url ? std::optional<std::string>(c.url) : std::nullopt) << c.name;
  }
}

// Covers what the table leaves out: 1.0.10 beats 1.0.9 as numbers, the digest is trimmed and
// lower-cased, and pub_date and changelog are read as release_date and notes. The comparison is on
// the full text, so key order and the explicit null of error_message count too.
TEST(UpdateManifest, RecordOnTheWire) {
  auto r = parse_update_manifest(R"({"version":"1.0.10","url":"https://d.example/s.exe","sha256":" )" +
                                     std::string(64, 'A') +
                                     R"( ","pub_date":"2026-12-01","changelog":" Faster ","mandatory":"true"})",
                                 "1.0.9");
  ASSERT_TRUE(r);
  EXPECT_EQ(dump_compact(to_json(*r)),
            R"({"status":"available","current_version":"1.0.9","latest_version":"1.0.10",)"
            R"("update_url":"https://d.example/s.exe","sha256":")" +
                std::string(64, 'a') +
                R"(","release_date":"2026-12-01","notes":"Faster","fixes":[],"mandatory":false,"error_message":null})");
  // Only the JSON value true makes a release mandatory; the string "true" above gave false.
  EXPECT_TRUE(parse_update_manifest(R"({"version":"2.0.0","mandatory":true})", "1.0.1")->mandatory);
}

TEST(UpdateManifest, ParseVersion) {
  // The text is cut at the first "-" or "+", which is why "+1.2.3" gives three zeros and not {0,
  // 2, 3}. A bad piece zeroes only itself: "1.2.3abc" keeps 1 and 2. 4294967295 is the largest
  // 32-bit value, so one more counts as 0, and a fourth piece is ignored.
  const std::pair<const char*, VersionTriple> cases[] = {
      {"v1.2.3-beta+7", {1, 2, 3}}, {"1.2", {1, 2, 0}},          {"1.2.3abc", {1, 2, 0}},
      {"1..3", {1, 0, 3}},          {"01.002.3", {1, 2, 3}},     {"", {0, 0, 0}},
      {" Vv2.0.1 ", {2, 0, 1}},     {"4294967295.1.1", {4294967295u, 1, 1}},
      {"4294967296.1.1", {0, 1, 1}}, {"1.2.3.4", {1, 2, 3}},     {"+1.2.3", {0, 0, 0}},
      {"-1.2", {0, 0, 0}},
  };
  for (const auto& [text, triple] : cases) EXPECT_EQ(parse_version(text), triple) << text;
  // Compared as text, "1.0.10" would sort before "1.0.9".
  EXPECT_GT(parse_version("1.0.10"), parse_version("1.0.9"));
}

// --- fetching it --------------------------------------------------------------------

class ManifestFetch : public ::testing::Test {
 protected:
  void SetUp() override { clear_verified_release(); }
  // The order of these members matters: the server loads the certificate the sandbox makes, and
  // the recorder needs the server's port in its address. Destruction runs backwards, so the server
  // stops before its sandbox goes.
  UpdateSandbox sandbox_;
  ReleaseServer server_{sandbox_};
  RecordingHost recorder_{server_.manifest_url()};
};

// Three checks in a row share one held release: the first stores 1.2.0, and neither a rejected
// manifest nor a failed fetch may replace or clear it.
TEST_F(ManifestFetch, AcceptedManifestIsHeldAndFailuresKeepIt) {
  server_.set_manifest(R"({"status":"success","version":"1.2.0","url":")" + server_.url("/setup.exe") + R"("})");
  UpdateCheckResult r = check_update_manifest(recorder_.host);
  EXPECT_EQ(r.status, "available");
  ASSERT_TRUE(last_verified_release());
  EXPECT_EQ(last_verified_release()->update_url, server_.url("/setup.exe"));

  server_.set_manifest(R"({"status":"error"})");
  r = check_update_manifest(recorder_.host);
  EXPECT_EQ(r.status, "error");
  EXPECT_EQ(r.error_message, "Update server returned an unexpected response.");
  // An error record has no release to name, so it repeats the running version as the latest.
  EXPECT_EQ(r.latest_version, "1.0.1");
  EXPECT_EQ(last_verified_release()->latest_version, "1.2.0");

  recorder_.host.manifest_url = server_.url("/missing.exe");
  r = check_update_manifest(recorder_.host);
  EXPECT_EQ(r.status, "error");
  // The recorder's script host is a path that does not exist, so both programs fail and the
  // message carries both reasons. Only the beginning is compared, since the rest is the system's
  // own text for the failed start.
  EXPECT_TRUE(r.error_message->starts_with("Unable to reach update server: Network check failed: curl: (22) The "
                                           "requested URL returned error: 404 (the fallback could not be started: "))
      << *r.error_message;
  EXPECT_EQ(last_verified_release()->latest_version, "1.2.0");
}

// A failed check says why, also where the fallback is the program's own
// launcher, which refuses the script without a word on its error output.
TEST_F(ManifestFetch, AFailedCheckNamesItsReason) {
  // The launcher stands in as a fallback that fails silently, so the reason has to come from the
  // transfer program.
  recorder_.host.programs.script_host = TARVENIX_UPDATER_LAUNCHER;
  // the real transfer program: a refused connection, an HTTP status
  recorder_.host.manifest_url = "https://127.0.0.1:1/api/check_update.php";
  std::string refused = check_update_manifest(recorder_.host).error_message.value_or("");
  EXPECT_TRUE(refused.starts_with("Unable to reach update server: curl: (7) Failed to connect to 127.0.0.1 port 1"))
      << refused;
  recorder_.host.manifest_url = server_.url("/busy.exe");
  EXPECT_EQ(check_update_manifest(recorder_.host).error_message,
            "Unable to reach update server: curl: (22) The requested URL returned error: 503");

  struct Case {
    const char* transfer;  // the stand-in transfer program's body; nullptr: none there
    const char* fallback;  // the stand-in fallback's body; nullptr: the launcher
    const char* reason;
  };
  // The rows fix which reason is reported. Words from the fallback beat a bare exit code, as in
  // the last row; a silent fallback leaves the transfer program's own words, and failing those the
  // meaning of its exit code. Output of only white space, such as " \r\n", counts as silence, so
  // exit 7 still reads "no network connection".
  for (const Case& c : std::vector<Case>{
           {"printf 'curl: (6) Could not resolve host: updates.example\\n' >&2; exit 6", nullptr,
            "curl: (6) Could not resolve host: updates.example"},
           {"exit 6", nullptr, "no network connection"},
           {"exit 7", nullptr, "no network connection"},
           {"exit 22", nullptr, "the update server answered with an HTTP error status"},
           {"exit 28", nullptr, "the update server did not answer in time"},
           {"exit 35", nullptr, "the transfer program ended with exit code 35"},
           {nullptr, nullptr, "the transfer program could not be started: No such file or directory (os error 2)"},
           {"exit 7", "printf ' \\r\\n' >&2; exit 1", "no network connection"},
           {"exit 7", "printf 'The remote name could not be resolved' >&2; exit 1",
            "The remote name could not be resolved"},
       }) {
    const fs::path transfer = sandbox_.root() / "transfer";
    // The stub of the row before must go, or the row without a transfer program would find it and
    // run it.
    fs::remove(transfer);
    // The row without a body still points at this path, so the start fails with "No such file or
    // directory" and the installed curl is not used.
    recorder_.host.programs.transfer = c.transfer ? write_stub(transfer, c.transfer).string() : transfer.string();
    recorder_.host.programs.script_host =
        c.fallback ? write_stub(sandbox_.root() / "fallback", c.fallback).string() : TARVENIX_UPDATER_LAUNCHER;
    // Fetching directly gives the bare reason, without the "Unable to reach update server: " that
    // the full check puts in front.
    auto body = fetch_update_manifest("https://updates.example/api/check_update.php", recorder_.host.programs);
    ASSERT_FALSE(body.ok()) << c.reason;
    EXPECT_EQ(body.error(), c.reason);
  }
}

TEST_F(ManifestFetch, BodyThatIsNotUtf8IsADecodingError) {
  server_.set_manifest("{\"version\":\"1.2.0\xff\"}");
  auto body = fetch_update_manifest(server_.manifest_url(), recorder_.host.programs);
  ASSERT_FALSE(body.ok());
  // The index counts bytes from 0: {"version":" takes 0 to 11 and 1.2.0 takes 12 to 16, so the bad
  // byte is at 17. The error comes back as it is, with no word of the fallback.
  EXPECT_EQ(body.error(), "invalid utf-8 sequence of 1 bytes from index 17");
}

// The plain server would answer with a valid manifest, so a followed redirect would show up as a
// success. The fallback cannot start here and cannot hide the result.
TEST_F(ManifestFetch, RedirectToPlainHttpIsNotFollowed) {
  auto body = fetch_update_manifest(server_.url("/api/to-http.php"), recorder_.host.programs);
  EXPECT_FALSE(body.ok());
}

// The fallback runs the script host with the exact arguments, the address's
// quotes doubled (all five kinds), and passes its error output on.
TEST_F(ManifestFetch, FallbackArgumentsAndQuoting) {
  const fs::path log = sandbox_.root() / "args.log";
  // A silent exit 7 sends the fetch on to the fallback and leaves no words of its own to report.
  recorder_.host.programs.transfer = write_stub(sandbox_.root() / "no-curl", "exit 7").string();
  // Each argument is logged with a "--" line after it, so a split or joined argument changes the
  // log.
  recorder_.host.programs.script_host =
      write_stub(sandbox_.root() / "script-host",
                 "for a in \"$@\"; do printf '%s\\n--\\n' \"$a\" >> '" + log.string() + "'; done\n"
                 "printf 'no route to host' >&2; exit 1")
          .string();
  // PowerShell accepts all of these characters as single quotes, so each must be doubled or it
  // would end the quoted address early: it's becomes it''s.
  const std::string url = "https://d.example/it's\u2018\u2019\u201A\u201B.php";
  auto body = fetch_update_manifest(url, recorder_.host.programs);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error(), "no route to host");
  EXPECT_EQ(read_text(log),
            "-NoProfile\n--\n-NonInteractive\n--\n-WindowStyle\n--\nHidden\n--\n-Command\n--\n"
            "[Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12; (Invoke-WebRequest "
            "-Uri 'https://d.example/it''s\u2018\u2018\u2019\u2019\u201A\u201A\u201B\u201B.php' -UseBasicParsing "
            "-TimeoutSec 6 -UserAgent '" +
                std::string(kUpdateUserAgent) + "' -Headers @{'Accept'='application/json'}).Content\n--\n");

  // A fallback that succeeds is the body.
  recorder_.host.programs.script_host =
      write_stub(sandbox_.root() / "script-host-ok", "printf '{\"status\":\"up_to_date\"}'").string();
  // The transfer stub still exits with 7, so this body can only come from the fallback.
  auto ok = fetch_update_manifest(url, recorder_.host.programs);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value(), R"({"status":"up_to_date"})");
}

// The transfer program is given exactly its arguments, the https-only rule among them.
TEST_F(ManifestFetch, TransferArguments) {
  // The stub logs its arguments with "|" after each, then prints {} and succeeds, so the fetch
  // returns without needing the fallback.
  const fs::path log = sandbox_.root() / "curl.log";
  recorder_.host.programs.transfer =
      write_stub(sandbox_.root() / "curl-stub",
                 "for a in \"$@\"; do printf '%s|' \"$a\" >> '" + log.string() + "'; done; printf '{}'")
          .string();
  auto body = fetch_update_manifest("https://d.example/m.php", recorder_.host.programs);
  ASSERT_TRUE(body.ok());
  // The "=" in =https permits that protocol alone, and -f turns an HTTP error status into a
  // failing exit code instead of a body.
  EXPECT_EQ(read_text(log), "-fsSL|--proto|=https|--max-time|5|-A|" + std::string(kUpdateUserAgent) +
                                "|-H|Accept: application/json|https://d.example/m.php|");
}

}  // namespace
}  // namespace tarvenix::updater
