/*
 * Runs the download path from address check to staged record against a test release server, with
 * real curl transfers and a host that records emitted events. Tests that call hold() first plant
 * an accepted release, so download() needs no manifest; the others leave the slot empty or name a
 * different address to force a fetch. Results are judged by the error text, the files left in the
 * update folder, the staged record and the number of manifest requests. The last test feeds header
 * text straight to the length parser.
 */
#include "updater/download.h"

#include <gtest/gtest.h>

#include "platform/sha256.h"
#include "updater/manifest.h"
#include "updater/test_support.h"

namespace tarvenix::updater {
namespace {

using namespace testing;

// The verified release and the staged installer are process-wide, so SetUp empties both; otherwise
// one test's success could satisfy the next one's expectations.
class InstallerDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_verified_release();
    clear_staged_installer();
  }

  // The release the last check accepted, naming `url` and `digest`.
  void hold(const std::string& url, std::optional<std::string> digest) {
    UpdateCheckResult release;
    release.status = "available";
    release.current_version = "1.0.1";
    release.latest_version = "1.2.0";
    release.update_url = url;
    release.sha256 = std::move(digest);
    store_verified_release(release);
  }
  // Hashes whatever the server holds at the moment of the call, so a test that changes the body
  // must do so before asking for the digest.
  std::string digest_of_installer() { return platform::sha256_hex(server_.installer()); }

  Result<DownloadResult> download(const std::string& url, const std::string& version = "1.2.0",
                                  std::optional<std::string> expected = std::nullopt) {
    return download_update_installer(recorder_.host, url, version, expected);
  }

  // The order matters: the server is built from the sandbox and the recorder from the server's
  // manifest address, and members are initialised as declared and destroyed in reverse.
  UpdateSandbox sandbox_;
  ReleaseServer server_{sandbox_};
  RecordingHost recorder_{server_.manifest_url()};
};

TEST_F(InstallerDownload, OnlyHttpsAddresses) {
  // "https:/" has 7 characters, one short of the required prefix, and the two blanks are empty
  // once trimmed. The upper-case scheme shows that the comparison is exact.
  for (const char* url : {"http://127.0.0.1/setup.exe", "HTTPS://127.0.0.1/setup.exe", "https:/", "", "  "}) {
    auto r = download(url);
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(r.error(), "Update URL must use secure HTTPS.") << url;
  }
  // The gate comes before the manifest lookup, so a refused address causes no traffic.
  EXPECT_EQ(server_.manifest_requests(), 0);
}

TEST_F(InstallerDownload, HeldReleaseVouchesWithoutARequest) {
  hold(server_.url("/setup.exe"), digest_of_installer());
  // The blanks and the line break are trimmed before the address is compared with the held one;
  // untrimmed it would not match and would cost a manifest request.
  auto r = download("  " + server_.url("/setup.exe") + " \n");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(server_.manifest_requests(), 0);
  EXPECT_EQ(r.value().installer_path, (sandbox_.updates() / "Tarvenix_Pro_1.2.0_setup.exe").string());
  EXPECT_EQ(r.value().sha256, digest_of_installer());
  EXPECT_EQ(r.value().size_bytes, 150000u);
  EXPECT_EQ(read_text(r.value().installer_path), server_.installer());
  // The partial file was renamed, not copied, so nothing is left under its temporary name.
  EXPECT_FALSE(fs::exists(sandbox_.updates() / "Tarvenix_Pro_1.2.0_setup.exe.part"));
  auto staged = staged_installer();
  ASSERT_TRUE(staged);
  // The result carries the joined path and the record the canonical one, so the two are compared
  // after resolving the first.
  EXPECT_EQ(staged->path, fs::canonical(r.value().installer_path));
  EXPECT_EQ(staged->version, "1.2.0");
  EXPECT_EQ(staged->sha256, digest_of_installer());
}

TEST_F(InstallerDownload, OtherAddressIsCheckedAgainstOneFreshManifest) {
  hold(server_.url("/old.exe"), std::nullopt);
  // This manifest is valid but names a third address, which separates a mismatch from a failed
  // lookup.
  server_.set_manifest(R"({"version":"1.3.0","url":")" + server_.url("/elsewhere.exe") + R"("})");
  auto r = download(server_.url("/setup.exe"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Security error: Update download URL does not match official release manifest.");
  EXPECT_EQ(server_.manifest_requests(), 1);
  EXPECT_EQ(last_verified_release()->latest_version, "1.3.0");  // replaced all the same

  server_.set_manifest(R"({"version":"1.3.0","url":")" + server_.url("/setup.exe") + R"(","sha256":")" +
                       digest_of_installer() + R"("})");
  // The held release now names "/elsewhere.exe", so this address needs a second fetch, and this
  // time the manifest agrees.
  r = download(server_.url("/setup.exe"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(server_.manifest_requests(), 2);

  server_.set_manifest("not json");
  // "/busy.exe" is not the held address, so the unreadable manifest is fetched. It cannot be
  // parsed, and the last good release stays held.
  r = download(server_.url("/busy.exe"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Unable to verify update URL against Tarvenix release server.");
  EXPECT_EQ(last_verified_release()->latest_version, "1.3.0");
}

// A certificate file named in the programs is the only trust the manifest
// check, the size probe and the transfer have; without it (and without
// curl's own setting) the system's authorities do not know the server.
TEST_F(InstallerDownload, CertificateFileIsTheTrustOfEveryTransfer) {
  // curl also takes its authorities from this variable, so it must be gone for the first half to
  // fail.
  unsetenv("CURL_CA_BUNDLE");
  server_.set_manifest(R"({"version":"1.2.0","url":")" + server_.url("/setup.exe") + R"(","sha256":")" +
                       digest_of_installer() + R"("})");
  EXPECT_EQ(check_update_manifest(recorder_.host).status, "error");
  EXPECT_FALSE(download(server_.url("/setup.exe")).ok());
  // A failed TLS handshake looks like an unknown size to the probe, not like an error.
  EXPECT_EQ(probe_download_size(server_.url("/setup.exe"), recorder_.host.programs), 0u);

  // The same three operations are repeated with nothing changed but this setting, so their success
  // can be put down to it.
  recorder_.host.programs.ca_file = sandbox_.cert().string();
  EXPECT_EQ(check_update_manifest(recorder_.host).status, "available");
  EXPECT_EQ(probe_download_size(server_.url("/setup.exe"), recorder_.host.programs), 150000u);
  auto r = download(server_.url("/setup.exe"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(read_text(r.value().installer_path), server_.installer());
}

TEST_F(InstallerDownload, DigestChoice) {
  const std::string real = digest_of_installer();
  std::string upper = real;
  // The cast to unsigned char is required: toupper is undefined for negative values other than
  // EOF.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Well formed with its 64 hex digits but not the installer's hash, so it passes the format check
  // and can fail only at the comparison.
  const std::string other(64, 'b');
  struct Case {
    const char* name;
    std::optional<std::string> held;      // the release's digest
    std::optional<std::string> expected;  // the page's
    const char* error;                    // nullptr: downloaded
  };
  // In the first case the page's digest is wrong, so success proves it was ignored; in the third
  // it is right and still does not rescue the release's wrong one. The last two differ in what is
  // broken: one digit too few, or the right length with a character that is not hex.
  const Case cases[] = {
      {"release digest wins over the page's", real, other, nullptr},
      {"page's digest when the release has none", std::nullopt, "  " + upper + " ", nullptr},
      {"release digest that does not match", other, real,
       "Security error: Downloaded installer checksum mismatch. Aborting installation."},
      {"no digest anywhere", std::nullopt, std::nullopt, "Security error: Release metadata carries no SHA-256 digest."},
      {"page's blank digest is none", std::nullopt, "   ", "Security error: Release metadata carries no SHA-256 digest."},
      {"63 digits", std::nullopt, real.substr(1), "Security error: Invalid SHA-256 digest format in release metadata."},
      {"a g in it", std::nullopt, "g" + real.substr(1),
       "Security error: Invalid SHA-256 digest format in release metadata."},
  };
  for (const auto& c : cases) {
    // An accepted case stages an installer, which would break the check for an empty record in a
    // refused case after it.
    clear_staged_installer();
    hold(server_.url("/setup.exe"), c.held);
    auto r = download(server_.url("/setup.exe"), "1.2.0", c.expected);
    if (c.error == nullptr) {
      EXPECT_TRUE(r.ok()) << c.name << ": " << r.error();
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
    EXPECT_FALSE(staged_installer()) << c.name;
  }
}

TEST_F(InstallerDownload, SizeAndSignature) {
  const std::string windows = "Downloaded file is not a valid Windows installer package (corrupted or HTML page).";
  const std::string debian = "Downloaded file is not a valid Debian package (corrupted or HTML page).";
  struct Case {
    const char* path;
    std::string body;
    std::string refusal;  // "": accepted
    const char* file;
  };
  // 99,999 and 100,000 bytes sit on either side of the minimum. Swapping the bodies, a package at
  // the ".exe" address and a Windows file at the ".deb" one, shows that the address decides which
  // signature is expected. The query after ".deb" does not change the kind.
  const Case cases[] = {
      {"/setup.exe", installer_bytes(99999), windows, nullptr},
      {"/setup.exe", installer_bytes(100000), "", "Tarvenix_Pro_1.2.0_setup.exe"},
      {"/setup.exe", std::string("ZM") + installer_bytes(150000).substr(2), windows, nullptr},
      {"/setup.exe", package_bytes(150000), windows, nullptr},
      {"/tarvenix-pro.deb", package_bytes(100000), "", "Tarvenix_Pro_1.2.0.deb"},
      {"/tarvenix-pro.deb", package_bytes(99999), debian, nullptr},
      {"/tarvenix-pro.deb", installer_bytes(150000), debian, nullptr},
      {"/tarvenix-pro.deb?build=7", package_bytes(150000), "", "Tarvenix_Pro_1.2.0.deb"},
  };
  for (const auto& c : cases) {
    clear_staged_installer();
    // Set before hold(), which hashes the current body. The digest therefore matches in each case,
    // and a refusal can come only from size or signature.
    server_.set_installer(c.body);
    hold(server_.url(c.path), digest_of_installer());
    auto r = download(server_.url(c.path));
    if (c.refusal.empty()) {
      ASSERT_TRUE(r.ok()) << c.path << " " << c.body.size() << " " << r.error();
      EXPECT_EQ(fs::path(r.value().installer_path).filename(), c.file);
      EXPECT_EQ(staged_installer()->path, fs::canonical(r.value().installer_path));
    } else {
      ASSERT_FALSE(r.ok()) << c.path << " " << c.body.size();
      EXPECT_EQ(r.error(), c.refusal) << c.path << " " << c.body.size();
      EXPECT_FALSE(staged_installer());
    }
  }
}

TEST_F(InstallerDownload, HtmlPageIsRefusedAndItsPartialFileDeleted) {
  // A well-formed digest gets the request past the format check. The page's signature is tested
  // before its hash, so the error speaks of the file type and not of a checksum.
  hold(server_.url("/page.exe"), std::string(64, 'a'));
  auto r = download(server_.url("/page.exe"));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Downloaded file is not a valid Windows installer package (corrupted or HTML page).");
  // The folder itself stays, but the refused partial file is gone and no final file was made.
  EXPECT_EQ(names_in(sandbox_.updates()), std::vector<std::string>{});
}

TEST_F(InstallerDownload, ProgressEventsOfASlowTransfer) {
  hold(server_.url("/slow.exe"), digest_of_installer());
  auto r = download(server_.url("/slow.exe"));
  ASSERT_TRUE(r.ok()) << r.error();
  Json events = recorder_.recorded();
  ASSERT_GE(events.size(), 4u) << events.dump();
  for (const auto& e : events) EXPECT_EQ(e["event"], "update-download-progress");
  // The first report is made before any bytes have arrived, while the total is already known from
  // the probe.
  EXPECT_EQ(dump_compact(events.front()["payload"]), R"({"downloaded_bytes":0,"total_bytes":150000,"percent":0})");
  EXPECT_EQ(dump_compact(events.back()["payload"]), R"({"downloaded_bytes":150000,"total_bytes":150000,"percent":100})");
  bool saw_between = false;
  // The last event is left out because it comes from the finished download, not from the reporter.
  // The others must equal the rounded-down share: 50,000 of 150,000 bytes gives 33.
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    const Json& p = events[i]["payload"];
    EXPECT_LT(p["percent"].get<int>(), 100);
    EXPECT_EQ(p["percent"].get<std::uint64_t>(), p["downloaded_bytes"].get<std::uint64_t>() * 100 / 150000);
    if (p["percent"] > 0) saw_between = true;
  }
  EXPECT_TRUE(saw_between) << events.dump();
  // Longer than two of the reporter's 200 ms pauses, so a thread still running after the reply
  // would have added an event.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(recorder_.recorded().size(), events.size());  // nothing after the reply
}

TEST_F(InstallerDownload, WithoutASizeProgressIsFifty) {
  hold(server_.url("/nohead.exe"), digest_of_installer());
  ASSERT_TRUE(download(server_.url("/nohead.exe")).ok());
  Json events = recorder_.recorded();
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    // Here the probe found no length, so the total stays 0 and the percentage says only whether
    // bytes have arrived.
    const Json& p = events[i]["payload"];
    EXPECT_EQ(p["total_bytes"], 0);
    EXPECT_EQ(p["percent"].get<int>(), p["downloaded_bytes"].get<std::uint64_t>() > 0 ? 50 : 0);
  }
  // The closing event uses the size of the file that was read, so it reaches 100 even though the
  // total was unknown.
  EXPECT_EQ(events.back()["payload"]["percent"], 100);
}

TEST_F(InstallerDownload, ProgressPercent) {
  // A full file, and even five times the total, stays at 99. In the last case the multiplication
  // saturates, so the maximum divided by itself gives 1.
  const std::tuple<std::uint64_t, std::uint64_t, unsigned> cases[] = {
      {0, 0, 0},   {1, 0, 50},    {0, 100, 0},   {99, 100, 99},
      {100, 100, 99}, {500, 100, 99}, {UINT64_MAX, UINT64_MAX, 1},
  };
  for (auto [downloaded, total, percent] : cases)
    EXPECT_EQ(progress_percent(downloaded, total), percent) << downloaded << "/" << total;
}

TEST_F(InstallerDownload, MismatchKeepsTheEarlierInstallerAndRecord) {
  hold(server_.url("/setup.exe"), digest_of_installer());
  auto first = download(server_.url("/setup.exe"));
  ASSERT_TRUE(first.ok());
  const std::string earlier = server_.installer();
  // A valid installer in size and signature, so the hash is the one check left to refuse it.
  server_.set_installer(installer_bytes(150000, 'y'));
  // Uses the same version and so the same final name, which is where an early deletion would
  // destroy the first file.
  auto second = download(server_.url("/setup.exe"));  // the held digest is the earlier file's
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "Security error: Downloaded installer checksum mismatch. Aborting installation.");
  EXPECT_EQ(read_text(first.value().installer_path), earlier);
  EXPECT_EQ(names_in(sandbox_.updates()), std::vector<std::string>{"Tarvenix_Pro_1.2.0_setup.exe"});
  EXPECT_EQ(staged_installer()->sha256, platform::sha256_hex(earlier));
}

TEST_F(InstallerDownload, FailedTransfersSayWhy) {
  // Where the fallback cannot start, or ends without a word (the program's
  // own launcher refuses such a script so), curl says why.
  const std::string silent_host = write_stub(sandbox_.root() / "silent-host", "echo refused; exit 2").string();
  struct Case {
    const char* path;
    std::string script_host;
    std::string error_start;
  };
  // curl's codes tell the causes apart: 22 for an HTTP error, 18 for a body that ended early, 1
  // for a protocol that is not allowed.
  const Case cases[] = {
      {"/missing.exe", "/nonexistent/host", "Update download failed: curl: (22) The requested URL returned error: 404"},
      {"/missing.exe", silent_host, "Update download failed: curl: (22) The requested URL returned error: 404"},
      {"/cut.exe", silent_host, "Update download failed: curl: (18) "},
      // The redirect to plain http is not followed.
      {"/to-http.exe", "/nonexistent/host", "Update download failed: curl: (1) "},
  };
  for (const auto& c : cases) {
    recorder_.host.programs.script_host = c.script_host;
    hold(server_.url(c.path), digest_of_installer());
    auto r = download(server_.url(c.path));
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_TRUE(r.error().starts_with(c.error_start)) << c.path << ": " << r.error();
    EXPECT_EQ(r.error().find('\n'), std::string::npos) << r.error();
  }

  // A fallback that says why it failed is heard. The partial path's quotes
  // reach its script doubled.
  const fs::path quoted_temp = sandbox_.root() / "o'brien\u2019s tmp";
  // The update folder is placed under this name, which brings a straight and a typographic
  // apostrophe into the partial file's path.
  UpdateSandbox::set("TMPDIR", quoted_temp);
  const fs::path count = sandbox_.root() / "fallback.count";
  const fs::path script = sandbox_.root() / "fallback.script";
  // The stub adds a line to the count file, saves its sixth argument, the script text, and then
  // fails with a message on standard error.
  recorder_.host.programs.script_host =
      write_stub(sandbox_.root() / "script-host", "echo run >> '" + count.string() + "'; printf '%s' \"$6\" > '" +
                                                      script.string() + "'; printf 'HTTP 404' >&2; exit 1")
          .string();
  for (const char* path : {"/missing.exe", "/busy.exe"}) {
    std::error_code ignored;
    // The stub appends, so the count file is removed each round; a single "run" then proves that
    // each download tried the fallback once.
    fs::remove(count, ignored);
    hold(server_.url(path), digest_of_installer());
    auto r = download(server_.url(path));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Update download failed: HTTP 404") << path;
    EXPECT_EQ(read_text(count), "run\n") << path;
    // Both kinds of apostrophe must arrive doubled.
    EXPECT_EQ(read_text(script),
              "[Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12; $wc = New-Object "
              "System.Net.WebClient; $wc.Headers.Add('User-Agent', 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) "
              "TarvenixPro/1.0'); $wc.DownloadFile('" +
                  server_.url(path) + "', '" + sandbox_.root().string() +
                  "/o''brien\u2019\u2019s tmp/Tarvenix_Updates/Tarvenix_Pro_1.2.0_setup.exe.part')");
  }
  EXPECT_FALSE(staged_installer());
}

TEST_F(InstallerDownload, VersionNamesTheFiles) {
  // The Devanagari digits are not ASCII, and the slash and plus are dropped too, so just the dot
  // is left of the third version.
  const std::pair<const char*, const char*> cases[] = {
      {"V2.0", "Tarvenix_Pro_V2.0_setup.exe"},
      {"2.0 (beta)", "Tarvenix_Pro_2.0beta_setup.exe"},
      {"\u0967.\u0968/+", "Tarvenix_Pro_._setup.exe"},
  };
  // One held release serves all the versions: the version argument names the file and the record,
  // and is not compared with the release's own.
  hold(server_.url("/setup.exe"), digest_of_installer());
  for (const auto& [version, file] : cases) {
    auto r = download(server_.url("/setup.exe"), version);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(fs::path(r.value().installer_path).filename(), file);
    EXPECT_EQ(staged_installer()->version, sanitize_version(version));
  }
  EXPECT_EQ(sanitize_version("  v1.2.0-rc_1+build/7 "), "v1.2.0-rc_1build7");
}

TEST_F(InstallerDownload, UpdateFolderIsPrivate) {
  hold(server_.url("/setup.exe"), digest_of_installer());
  ASSERT_TRUE(download(server_.url("/setup.exe")).ok());
  // Exactly the owner's three permissions, with nothing for group or others.
  EXPECT_EQ(fs::status(sandbox_.updates()).permissions() & fs::perms::all, fs::perms::owner_all);

  fs::remove_all(sandbox_.updates());
  fs::create_directories(sandbox_.root() / "planted");
  // Puts a link where the folder was. Following it would place the installer in a directory
  // someone else chose.
  fs::create_directory_symlink(sandbox_.root() / "planted", sandbox_.updates());
  auto r = download(server_.url("/setup.exe"));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("Failed creating update cache directory: ")) << r.error();
  EXPECT_NE(r.error().find("link"), std::string::npos) << r.error();

  fs::remove(sandbox_.updates());
  fs::create_directory(sandbox_.updates());
  // A real folder this time, but writable by the group, which must be refused as well.
  fs::permissions(sandbox_.updates(), fs::perms::owner_all | fs::perms::group_write);
  r = download(server_.url("/setup.exe"));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("Failed creating update cache directory: ")) << r.error();
  // Neither refused attempt wrote anything through to the link's target.
  EXPECT_EQ(names_in(sandbox_.root() / "planted"), std::vector<std::string>{});
}

TEST(ContentLength, LastParseableHeaderWins) {
  // Traced through: 12 is taken from the redirect, then replaced by 150000 once the blanks and the
  // plus are removed; "1x" and "-" do not parse and leave it standing.
  EXPECT_EQ(content_length_of("HTTP/1.1 302 Found\r\nContent-Length: 12\r\n\r\nHTTP/1.1 200 OK\r\n"
                              "CONTENT-LENGTH:  +150000 \r\ncontent-length: 1x\r\ncontent-length: -\r\n"),
            150000u);
  // Too large for 64 bits, so the line is skipped and the result is still its initial 0.
  EXPECT_EQ(content_length_of("content-length: 99999999999999999999999\n"), 0u);
  EXPECT_EQ(content_length_of("content-length:\n"), 0u);
}

}  // namespace
}  // namespace tarvenix::updater
