/*
 * Checks which folder the safety vault is placed in, how the config and status records are read
 * and written, and how the device identifier and name are found. Tests that touch the environment
 * or the disk first build a BackupSandbox, then change its variables or files and call the real
 * functions; the parsing tests work on text alone. Several tests are sequences in which one call
 * leaves a file that the next one reads, so their statements cannot be reordered.
 */
#include "backup/vault.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "backup/device_id.h"
#include "backup/test_support.h"
#include "platform/files.h"

namespace tarvenix::backup {
namespace {

using testing::BackupSandbox;
using testing::names_in;

std::filesystem::path vault_in(const std::filesystem::path& base) { return base / "Tarvenix Pro" / "ZidoviVuzav"; }

// --- the vault folder ------------------------------------------------------------

TEST(VaultFolder, FirstWritableCandidateInOrder) {
  BackupSandbox sandbox;
  const auto program_data = sandbox.root() / "ProgramData";
  const auto public_dir = sandbox.root() / "Public";
  const auto local = sandbox.root() / "LocalAppData";
  const auto xdg = sandbox.root();  // XDG_DATA_HOME of the sandbox
  const auto last_resort = vault_in(sandbox.root() / "C");
  const auto blocked = sandbox.unusable("x");

  struct Case {
    const char* what;
    // Unset and blocked are different inputs: with the other two blocked or unset, an unset
    // LOCALAPPDATA leads to the XDG data folder, while a blocked one leads to the last resort.
    std::optional<std::filesystem::path> program_data, public_dir, local;  // nullopt: unset
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"all writable", program_data, public_dir, local, vault_in(program_data)},
      {"ProgramData blocked", blocked, public_dir, local, vault_in(public_dir)},
      {"ProgramData and PUBLIC blocked", blocked, blocked, local, vault_in(local)},
      {"PUBLIC unset has no stand-in", blocked, std::nullopt, local, vault_in(local)},
      {"LOCALAPPDATA unset is the XDG data folder", blocked, std::nullopt, std::nullopt, vault_in(xdg)},
      {"a relative value is not used", blocked, std::filesystem::path("relative"), blocked, last_resort},
      {"none usable", blocked, blocked, blocked, last_resort},
  };
  for (const auto& c : cases) {
    // The environment outlives a row, so a nullopt has to remove the variable. Otherwise the fifth
    // row would still see the LOCALAPPDATA of the fourth and get vault_in(local).
    auto apply = [](const char* name, const std::optional<std::filesystem::path>& value) {
      if (value) BackupSandbox::set(name, *value);
      else unsetenv(name);
    };
    apply("ProgramData", c.program_data);
    apply("PUBLIC", c.public_dir);
    apply("LOCALAPPDATA", c.local);
    EXPECT_EQ(resolve_safety_vault_dir(), c.expected) << c.what;
    // The last resort is left out because the function returns that path without making the
    // folder, so there is nothing to list.
    if (c.expected != last_resort) {
      EXPECT_EQ(names_in(c.expected), std::vector<std::string>{}) << c.what << ": the probe file is gone";
    }
  }
  EXPECT_FALSE(std::filesystem::exists(sandbox.root() / "C")) << "the last resort is not created";
}

TEST(VaultFolder, InvalidTextIsNoCandidate) {
  BackupSandbox sandbox;
  // The bytes ff and fe never occur in valid UTF-8, though a Linux file name may hold them. The
  // value is thus passed over for its text, and the choice moves on to PUBLIC.
  setenv("ProgramData", (sandbox.root().string() + "/\xff\xfe").c_str(), 1);
  EXPECT_EQ(resolve_safety_vault_dir(), vault_in(sandbox.root() / "Public"));
}

// --- records ---------------------------------------------------------------------

TEST(VaultRecords, ConfigReadingRules) {
  struct Case {
    const char* text;
    std::optional<std::string> dir;
    bool auto_on;
  };
  // An unreadable record is dropped whole: the rows with "/a" expect no folder, although that key
  // is well formed. Repeating an unknown key is accepted, repeating a known one is not, even with
  // equal values. Null is accepted for the folder but not for the switch, and an empty folder text
  // stays "" instead of becoming nullopt. 1E999 overflows a double and spoils the record even
  // under an unknown key.
  const Case cases[] = {
      // readable
      {R"({"custom_backup_dir":"/mnt/usb/backups"})", "/mnt/usb/backups", true},
      {R"({"auto_backup_enabled":false})", std::nullopt, false},
      {R"({"custom_backup_dir":null,"auto_backup_enabled":true,"other":[1,2]})", std::nullopt, true},
      {R"({"custom_backup_dir":"","auto_backup_enabled":false,"x":1,"x":2})", "", false},
      // unreadable: the defaults
      {"", std::nullopt, true},
      {R"({"auto_backup_enabled":false,"auto_backup_enabled":false})", std::nullopt, true},
      {R"({"custom_backup_dir":"/a","auto_backup_enabled":"false"})", std::nullopt, true},
      {R"({"custom_backup_dir":"/a","auto_backup_enabled":null})", std::nullopt, true},
      {R"({"custom_backup_dir":5})", std::nullopt, true},
      {R"({"custom_backup_dir":"/a","other":1E999})", std::nullopt, true},
      {R"(["custom_backup_dir"])", std::nullopt, true},
  };
  for (const auto& c : cases) {
    // A refused text gives nullopt, which becomes a default VaultConfig here, so one comparison
    // serves both halves of the table.
    VaultConfig config = parse_vault_config(c.text).value_or(VaultConfig{});
    EXPECT_EQ(config.custom_backup_dir, c.dir) << c.text;
    EXPECT_EQ(config.auto_backup_enabled, c.auto_on) << c.text;
  }
}

TEST(VaultRecords, StatusNeedsItsRequiredKeys) {
  const char* full = R"({"last_attempt_at":"2026-01-02T03:04:05Z","last_success_at":null,"last_status":"warning",)"
                     R"("last_error":"Documents Folder failed: x","targets_written":["a"],"failed_targets":["b"]})";
  auto status = parse_vault_status(full);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->last_attempt_at, "2026-01-02T03:04:05Z");
  // A null time is accepted and read as nullopt, unlike a null last_status, which makes the record
  // unreadable below.
  EXPECT_EQ(status->last_success_at, std::nullopt);
  EXPECT_EQ(status->last_status, "warning");
  EXPECT_EQ(status->targets_written, std::vector<std::string>{"a"});

  const char* unreadable[] = {
      R"({"last_status":"ok","targets_written":[]})",                            // lacks failed_targets
      R"({"last_status":null,"targets_written":[],"failed_targets":[]})",        // required text null
      R"({"last_status":"ok","targets_written":[1],"failed_targets":[]})",       // list of numbers
      R"({"last_status":"ok","last_status":"ok","targets_written":[],"failed_targets":[]})",
  };
  for (const char* text : unreadable) EXPECT_FALSE(parse_vault_status(text).has_value()) << text;
}

TEST(VaultRecords, WrittenPrettyWithKeysInOrderAndReadBack) {
  BackupSandbox sandbox;
  VaultStatus status;
  status.last_attempt_at = "2026-01-02T03:04:05Z";
  status.last_status = "failed";
  status.last_error = "Backup failed";
  save_vault_status(status);
  // The whole text is compared, which fixes the key order, the two-space indent, the written nulls
  // and the absence of a final newline. A missing file shows up as "?" in the failure message.
  EXPECT_EQ(platform::read_file(sandbox.vault() / "vault_status.json").value_or("?"),
            "{\n"
            "  \"last_attempt_at\": \"2026-01-02T03:04:05Z\",\n"
            "  \"last_success_at\": null,\n"
            "  \"last_status\": \"failed\",\n"
            "  \"last_error\": \"Backup failed\",\n"
            "  \"targets_written\": [],\n"
            "  \"failed_targets\": []\n"
            "}");
  VaultStatus read = load_vault_status();
  EXPECT_EQ(read.last_attempt_at, status.last_attempt_at);
  EXPECT_EQ(read.last_error, status.last_error);
  EXPECT_EQ(read.last_status, "failed");

  // Cuts the record off in the middle, as an interrupted write might. The unnamed stream is closed
  // at the end of the statement, so the load that follows sees this text.
  std::ofstream(sandbox.vault() / "vault_status.json") << "{\"last_status\":";
  read = load_vault_status();
  EXPECT_EQ(read.last_status, "never");
  EXPECT_EQ(read.last_attempt_at, std::nullopt);
  EXPECT_TRUE(read.targets_written.empty() && read.failed_targets.empty());

  EXPECT_EQ(record_text(to_json(VaultConfig{"/mnt/usb", false})),
            "{\n  \"custom_backup_dir\": \"/mnt/usb\",\n  \"auto_backup_enabled\": false\n}");
}

// --- device identifier -------------------------------------------------------------

bool has_id_shape(const std::string& id) {
  // 32 hex digits in groups of 8, 4, 4, 4 and 12, with four dashes between them, make 36
  // characters.
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    // Works both ways: a dash outside the four positions fails, and so does another character at
    // one of them.
    if (dash != (id[i] == '-')) return false;
    if (!dash && !((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f'))) return false;
  }
  return true;
}

TEST(DeviceId, MachineIdentifierWinsAndIsCached) {
  BackupSandbox sandbox;
  const auto cache = sandbox.root() / "vault" / ".hw_device_id";
  std::string id = device_id_from("3d1219c7c4c5404aaa1f6d2a48adfda4\n", cache);
  EXPECT_TRUE(has_id_shape(id)) << id;
  EXPECT_EQ(platform::read_file(cache), id);
  EXPECT_EQ(device_id_from(" 3d1219c7c4c5404aaa1f6d2a48adfda4 ", cache), id) << "white space does not count";
  // The cache already holds an identifier at this point, so a different result shows that the
  // machine identifier is used ahead of the cached text.
  EXPECT_NE(device_id_from("3D1219C7C4C5404AAA1F6D2A48ADFDA4", cache), id) << "letter case does";

  std::ofstream(cache) << "edited by hand";
  EXPECT_EQ(device_id_from("3d1219c7c4c5404aaa1f6d2a48adfda4", cache), id);
  EXPECT_EQ(platform::read_file(cache), id) << "the cache is rewritten";
}

TEST(DeviceId, WithoutMachineIdentifier) {
  BackupSandbox sandbox;
  const auto cache = sandbox.root() / ".hw_device_id";
  // Without a machine identifier the cached text is returned trimmed, and its shape is not
  // checked.
  std::ofstream(cache) << "  not-a-guid-shape \n";
  EXPECT_EQ(device_id_from("   ", cache), "not-a-guid-shape") << "a blank identifier counts as missing";
  EXPECT_EQ(device_id_from(std::nullopt, cache), "not-a-guid-shape");

  // With neither a machine identifier nor a cache left, the next call has to make up an
  // identifier.
  std::filesystem::remove(cache);
  std::string made = device_id_from(std::nullopt, cache);
  EXPECT_TRUE(has_id_shape(made)) << made;
  EXPECT_EQ(device_id_from(std::nullopt, cache), made) << "the fallback is cached";

  const auto unwritable = sandbox.unusable(".hw_device_id");
  // When the made-up identifier cannot be stored, the next call makes another, so two calls in a
  // row differ.
  EXPECT_NE(device_id_from(std::nullopt, unwritable), device_id_from(std::nullopt, unwritable));
}

TEST(DeviceId, DeviceName) {
  BackupSandbox sandbox;
  EXPECT_EQ(device_name(), "COUNTER-1");
  setenv("COMPUTERNAME", "", 1);
  EXPECT_EQ(device_name(), "") << "an empty name is used as it is";
  unsetenv("COMPUTERNAME");
  // gethostname may leave a cut-off name without its end mark. The zeroed buffer and the size
  // reduced by one keep the text terminated.
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(device_name(), host);
}

}  // namespace
}  // namespace tarvenix::backup
