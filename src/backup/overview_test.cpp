/*
 * Tests the backup listing, the copying of one backup file, the choice and suggestion of extra
 * folders, and the commands in front of them. Each test makes its own BackupSandbox first and
 * takes the vault, documents and other paths from it. Files are then laid out by a real backup
 * run, by plain_copy or by hand, and the results are compared with exact labels, paths and
 * messages. The listing and suggestion tests pass the drive roots in explicitly, so their outcome
 * does not hang on the drives mounted where they run.
 */
#include "backup/overview.h"

#include <gtest/gtest.h>

#include <fstream>

#include "backup/commands.h"
#include "backup/locations.h"
#include "backup/safe_backup.h"
#include "backup/test_support.h"
#include "core/task_runtime.h"
#include "platform/files.h"

namespace tarvenix::backup {
namespace {

using testing::BackupSandbox;
using testing::names_in;

const std::vector<std::filesystem::path> kNoDrives;

// A plain database copy as the installer leaves it.
void plain_copy(const std::filesystem::path& file, int users, const char* business = nullptr) {
  ::tarvenix::testing::TestConnection db(file);
  // A users argument of 0 leaves the table empty, which keeps the copy off the list; a null
  // business name leaves out the businessName row, which brings in the fallback name. The two
  // invoices are there for the count checked later.
  db.exec(testing::kBackupFixtureSchema);
  for (int i = 0; i < users; ++i) db.exec("INSERT INTO users (name, pin_hash) VALUES ('u', 'h')");
  db.exec("INSERT INTO invoices (invoice_number, total) VALUES ('A', 1), ('B', 2)");
  if (business) db.exec(std::string("INSERT INTO settings VALUES ('businessName', '") + business + "')");
}

// --- the listing ----------------------------------------------------------------

TEST(Overview, EachArchiveOnceAcrossThreeFolders) {
  BackupSandbox sandbox;
  // The last three numbers come back as the invoice, product and customer counts of the listed
  // entry: 6, 5 and 4.
  sandbox.seed(1, 6, 5, 4);
  const auto extra = sandbox.root() / "usb";
  // Written before the backup runs, since the extra folder is what brings the targets to three:
  // vault, documents and this one.
  sandbox.write_config(record_text(to_json(VaultConfig{extra.string(), true})));
  BackupResult made = perform_safe_backup("1.0.1", "manual", std::nullopt);
  ASSERT_EQ(made.targets_written.size(), 3u) << made.message;

  auto list = build_backup_overview(kNoDrives);
  // Three files with one name and one digest give one entry. Their times are equal, so the stable
  // sort leaves the vault's copy in front and the later two are dropped.
  ASSERT_EQ(list.size(), 1u);
  const BackupListEntry& e = list[0];
  EXPECT_EQ(e.location_label, "System ZidoviVuzav");
  EXPECT_EQ(e.file_path, (sandbox.vault() / made.file_name).string());
  EXPECT_EQ(e.id, made.manifest->sha256_db + "_" + made.file_name);
  EXPECT_EQ(e.created_at, made.manifest->created_at);
  EXPECT_EQ(e.local_date, made.manifest->local_date);
  EXPECT_EQ(e.backup_type, "manual");
  EXPECT_EQ(e.business_name, "Sharma Kirana");
  EXPECT_EQ(std::vector<std::int64_t>({e.invoices_count, e.products_count, e.customers_count}),
            std::vector<std::int64_t>({6, 5, 4}));
  EXPECT_EQ(e.size_bytes, made.size_bytes);
  EXPECT_EQ(e.format, "qzbackup");
  // Seven characters cover {"id":" exactly, which pins id as the first member of the JSON text.
  EXPECT_EQ(dump_compact(to_json(e)).substr(0, 7), R"({"id":")");

  // Only the copy in the extra folder left: it is listed from there.
  std::filesystem::remove(sandbox.vault() / made.file_name);
  std::filesystem::remove(sandbox.documents() / made.file_name);
  list = build_backup_overview(kNoDrives);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].location_label, "Custom Secondary Folder");
}

TEST(Overview, FoldersLabelsAndOrder) {
  BackupSandbox sandbox;
  sandbox.seed(1);
  BackupResult made = perform_safe_backup("1.0.1", "manual", std::nullopt);
  ASSERT_TRUE(made.ok);
  const std::string archive = platform::read_file(sandbox.vault() / made.file_name).value();
  auto place = [&](const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
  };
  // A second archive: other bytes, so it is not a repeat, and an older time.
  BackupManifest older = *made.manifest;
  older.created_at = "2020-01-01T00:00:00Z";
  // The digest belongs to the text "older" that is packed next, so manifest and content agree.
  older.sha256_db = sha256_hex("older");
  const std::string older_archive = compress_backup(older, "older").value();

  const auto public_vault = sandbox.root() / "Public" / "Tarvenix Pro" / "ZidoviVuzav";
  const auto drive = sandbox.root() / "media" / "USB";
  // The same archive goes to three places under three names. The digest is equal but the names
  // differ, so all three stay in the list and show how equal times are ordered.
  place(public_vault, "Tarvenix_manual_old.qzbackup", older_archive);
  place(sandbox.vault() / "installer_safety_backups" / "pre_install", "Tarvenix_pre_update_old.qzbackup", older_archive);
  place(drive / "Tarvenix Pro Backups", "Tarvenix_manual_drive.qzbackup", older_archive);
  plain_copy(sandbox.documents() / "Before_Uninstall" / "tarvenix_before_uninstall.db", 2, "Gupta Stores");
  plain_copy(sandbox.documents() / "tarvenix_nameless.db", 1);
  // Not listed.
  place(sandbox.documents(), "Backup.QZBACKUP", archive);
  // The ending is right, but only the first 12 bytes of the archive remain, followed by "{}", so
  // no manifest can be read from it.
  place(sandbox.documents(), "Damaged.qzbackup", archive.substr(0, 12) + "{}");
  // Each of these three breaks one condition: the ending is in capitals, the name lacks
  // "tarvenix", or the users table is empty.
  plain_copy(sandbox.documents() / "tarvenix_old.DB", 1);
  plain_copy(sandbox.documents() / "shop.db", 1);
  plain_copy(sandbox.documents() / "tarvenix_empty.db", 0);
  ::tarvenix::testing::TestConnection(sandbox.documents() / "tarvenix_small.db")
      .exec("PRAGMA page_size = 512; CREATE TABLE users (id INTEGER PRIMARY KEY); INSERT INTO users VALUES (1);");
  // Guards the test itself: this copy has a user and a matching name, so its size has to be what
  // keeps it out. The 512-byte pages make it that small.
  ASSERT_LT(std::filesystem::file_size(sandbox.documents() / "tarvenix_small.db"), 4096u);
  // The link's name would pass, but lstat reports the link itself and not its target, so it fails
  // the regular-file check.
  std::filesystem::create_directory_symlink(public_vault, sandbox.documents() / "tarvenix_link.db");

  const std::vector<std::filesystem::path> drives = {drive, sandbox.root() / "media" / "absent"};
  auto list = build_backup_overview(drives);
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& e : list) got.emplace_back(e.location_label, e.file_name);
  const std::vector<std::pair<std::string, std::string>> expected = {
      // plain copies sort first ("Safety Snapshot"), in the order of the folders
      {"Documents Folder", "tarvenix_nameless.db"},
      {"Before Uninstall Backup", "tarvenix_before_uninstall.db"},
      {"System ZidoviVuzav", made.file_name},
      // equal times: the order in which the folders were searched
      {"Pre-Update Safety Snapshot", "Tarvenix_pre_update_old.qzbackup"},
      {"ZidoviVuzav (PUBLIC)", "Tarvenix_manual_old.qzbackup"},
      {"Drive " + drive.string(), "Tarvenix_manual_drive.qzbackup"},
  };
  EXPECT_EQ(got, expected);

  const BackupListEntry& raw = list[1];
  EXPECT_EQ(raw.created_at, "Safety Snapshot");
  EXPECT_EQ(raw.local_date, "Installer Snapshot");
  EXPECT_EQ(raw.backup_type, "uninstall_safety");
  EXPECT_EQ(raw.business_name, "Gupta Stores");
  EXPECT_EQ(raw.invoices_count, 2);
  EXPECT_EQ(raw.format, "raw_db");
  std::string bytes = platform::read_file(raw.file_path).value();
  // For a plain copy the digest covers the file itself, whereas an archive's comes from its
  // manifest.
  EXPECT_EQ(raw.sha256_db, sha256_hex(bytes));
  EXPECT_EQ(raw.id, "rawdb_" + raw.sha256_db + "_tarvenix_before_uninstall.db");
  EXPECT_EQ(list[0].business_name, "Tarvenix Store");
}

TEST(Overview, ReplyMembersAndTheExtraFolderCheck) {
  BackupSandbox sandbox;
  auto reply = get_backup_overview(kNoDrives);
  std::vector<std::string> keys;
  // Compared as an ordered list, so a change in the order in which the members are added fails
  // here too.
  for (auto it = reply.begin(); it != reply.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"system_vault_dir", "documents_dir", "custom_backup_dir",
                                            "auto_backup_enabled", "status", "backups", "suggested_locations"}));
  EXPECT_EQ(reply["system_vault_dir"], sandbox.vault().string());
  EXPECT_EQ(reply["documents_dir"], sandbox.documents().string());
  EXPECT_TRUE(reply["custom_backup_dir"].is_null());
  EXPECT_EQ(reply["auto_backup_enabled"], true);
  EXPECT_EQ(reply["status"]["last_status"], "never");
  EXPECT_EQ(reply["backups"], Json::array());

  const std::string gone = sandbox.unusable("usb").string();
  // The blanks around the path separate two rules: the warning names the trimmed path, while the
  // reply returns the stored text unchanged.
  sandbox.write_config(record_text(to_json(VaultConfig{"  " + gone + " ", true})));
  // The folder is out of reach in both rounds. After "ok" the reply turns to a warning with its
  // own text; after "failed" the stored status and error must come through.
  for (const char* last : {"ok", "failed"}) {
    VaultStatus status;
    status.last_status = last;
    status.last_error = "stored";
    save_vault_status(status);
    reply = get_backup_overview(kNoDrives);
    if (std::string(last) == "ok") {
      EXPECT_EQ(reply["status"]["last_status"], "warning");
      EXPECT_EQ(reply["status"]["last_error"], "Secondary folder '" + gone + "' is disconnected or cannot be written to.");
      EXPECT_EQ(load_vault_status().last_status, "ok") << "only the reply changes";
    } else {
      EXPECT_EQ(reply["status"]["last_status"], "failed");
      EXPECT_EQ(reply["status"]["last_error"], "stored");
    }
    EXPECT_EQ(reply["custom_backup_dir"], "  " + gone + " ") << "as stored";
  }
}

TEST(Overview, CopyBackupFile) {
  BackupSandbox sandbox;
  const auto missing = sandbox.root() / "missing.qzbackup";
  const auto destination = sandbox.root() / "out" / "deep" / "copy.qzbackup";
  auto failed = copy_backup_file_to(missing, destination);
  EXPECT_EQ(failed.error(), "Failed reading backup file: No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(sandbox.root() / "out"));

  // The length is given because the text holds a zero byte: 7 characters, the zero and 4 more make
  // 12. Without it the string would end after "QZBKP01".
  std::ofstream(sandbox.root() / "a.qzbackup", std::ios::binary) << std::string("QZBKP01\0rest", 12);
  ASSERT_TRUE(copy_backup_file_to(sandbox.root() / "a.qzbackup", destination).ok());
  EXPECT_EQ(platform::read_file(destination), std::string("QZBKP01\0rest", 12));
  // A temporary file left behind by the atomic write would show up here.
  EXPECT_EQ(names_in(destination.parent_path()), std::vector<std::string>{"copy.qzbackup"});
}

// --- locations ----------------------------------------------------------------

TEST(Locations, SetCustomBackupDir) {
  BackupSandbox sandbox;
  sandbox.seed(1);
  const std::string chosen = (sandbox.root() / "usb" / "backups").string();
  const auto config_file = sandbox.vault() / "vault_config.json";

  // Surrounding blanks are trimmed; the folder is created and mirrored.
  auto saved = set_custom_backup_dir("  " + chosen + "\t", std::nullopt);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(saved.value().custom_backup_dir, chosen);
  EXPECT_TRUE(std::filesystem::is_directory(chosen));
  EXPECT_EQ(names_in(chosen), std::vector<std::string>{});
  // The exact text is compared, so indentation, member order and the missing final newline are
  // part of the check.
  EXPECT_EQ(platform::read_file(config_file),
            "{\n  \"custom_backup_dir\": \"" + chosen + "\",\n  \"auto_backup_enabled\": true\n}");
  EXPECT_EQ(sandbox.setting("customBackupDir"), chosen);

  // Nothing for the path keeps the folder; the switch alone changes.
  saved = set_custom_backup_dir(std::nullopt, false);
  EXPECT_EQ(saved.value().custom_backup_dir, chosen);
  EXPECT_FALSE(load_vault_config().auto_backup_enabled);

  // A folder that cannot be made: the error names the trimmed path, nothing changes.
  const std::string gone = sandbox.unusable("usb").string();
  std::string before = platform::read_file(config_file).value();
  // The switch was turned off above and true is asked for here, so the unchanged file also shows
  // that a refused folder holds back the switch.
  saved = set_custom_backup_dir(" " + gone, true);
  EXPECT_EQ(saved.error(),
            "Selected folder '" + gone + "' is not writable or inaccessible. Choose another drive/folder.");
  EXPECT_EQ(platform::read_file(config_file), before);
  EXPECT_EQ(sandbox.setting("customBackupDir"), chosen);

  // Blanks clear it, and the setting holds the empty text.
  saved = set_custom_backup_dir("   ", std::nullopt);
  EXPECT_EQ(saved.value().custom_backup_dir, std::nullopt);
  EXPECT_EQ(sandbox.setting("customBackupDir"), "");
  EXPECT_EQ(load_vault_config().custom_backup_dir, std::nullopt);
}

TEST(Locations, DocumentsFolderAndSuggestions) {
  BackupSandbox sandbox;
  EXPECT_EQ(documents_backup_dir(), sandbox.documents());
  unsetenv("USERPROFILE");
  EXPECT_EQ(documents_backup_dir(), sandbox.root() / "Documents" / "Tarvenix Pro Backups") << "the home folder";
  // Set again because the Google Drive folder below is looked up under the profile.
  BackupSandbox::set("USERPROFILE", sandbox.root() / "profile");

  const auto one_drive = sandbox.root() / "OneDrive";
  const auto usb = sandbox.root() / "media" / "USB";
  const auto usb_other_case = sandbox.root() / "media" / "usb";
  const auto google = sandbox.root() / "media" / "GDrive";
  // USB and usb are two real folders where the file system tells letter case apart; their backup
  // paths are equal once lower-cased, so only the first in drive order is offered.
  for (const auto& folder : {one_drive, usb, usb_other_case, google / "My Drive", sandbox.root() / "profile" / "Google Drive"}) {
    std::filesystem::create_directories(folder);
  }
  std::filesystem::create_directories(usb / "Tarvenix Pro Backups");
  BackupSandbox::set("OneDrive", one_drive);
  const std::vector<std::filesystem::path> drives = {google, usb, usb_other_case, sandbox.root() / "media" / "absent",
                                                     sandbox.unusable("drive")};

  std::vector<std::string> got;
  for (const auto& l : detect_backup_locations(drives)) {
    got.push_back(l.label + " | " + l.path + " | " + l.category + (l.writable ? " | w" : " | -") +
                  (l.exists ? " | e" : " | -"));
  }
  auto in = [](const std::filesystem::path& folder) { return (folder / "Tarvenix Pro Backups").string(); };
  const std::vector<std::string> expected = {
      "OneDrive Sync Folder | " + in(one_drive) + " | cloud_sync | w | -",
      "Google Drive (" + (google / "My Drive").string() + ") | " + in(google / "My Drive") + " | cloud_sync | w | -",
      "Google Drive Folder | " + in(sandbox.root() / "profile" / "Google Drive") + " | cloud_sync | w | -",
      "Drive " + google.string() + " (Safe Secondary Drive) | " + in(google) + " | drive | w | -",
      "Drive " + usb.string() + " (Safe Secondary Drive) | " + in(usb) + " | drive | w | e",
      // the same path in other letters is offered once
  };
  EXPECT_EQ(got, expected);
  EXPECT_EQ(names_in(usb / "Tarvenix Pro Backups"), std::vector<std::string>{}) << "the probe leaves nothing";

  BackupSandbox::set("OneDrive", "   ");
  // The one left is the Google Drive folder in the profile, which needs no drive root.
  EXPECT_EQ(detect_backup_locations(kNoDrives).size(), 1u) << "a blank OneDrive is none";
}

// --- the commands -------------------------------------------------------------

TEST(Commands, ArgumentsAndReplies) {
  BackupSandbox sandbox;
  TaskRuntime runtime(1, 1);
  const std::string version = "1.0.1";
  auto error_of = [](const Reply& reply) { return reply.ok ? std::string("(ok)") : reply.error; };

  EXPECT_EQ(error_of(create_safe_backup_command(Json{{"backupType", 5}}, runtime, version)),
            "invalid args `backupType` for command `create_safe_backup`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(error_of(copy_backup_file_to_command(Json{{"sourcePath", "/x"}}, runtime)),
            "command copy_backup_file_to missing required key destPath");
  EXPECT_EQ(error_of(set_custom_backup_dir_command(Json{{"autoEnabled", "yes"}})),
            "invalid args `autoEnabled` for command `set_custom_backup_dir`: invalid type: string \"yes\", expected a boolean");

  // Runs before seed, while there is no database. The reply is still ok, because the outcome of
  // the backup is carried in its value.
  Reply reply = create_safe_backup_command(Json{{"backupType", "pre_update"}}, runtime, version);
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value["message"], "Database file does not exist yet");
  sandbox.seed(1);
  // No arguments at all: the type falls back to "manual" and the version is the one passed in.
  reply = create_safe_backup_command(Json::object(), runtime, version);
  EXPECT_EQ(reply.value["manifest"]["app_version"], "1.0.1");
  EXPECT_EQ(reply.value["manifest"]["backup_type"], "manual");
  EXPECT_EQ(run_auto_backup_if_needed_command(runtime, version).value["ok"], true);
  EXPECT_TRUE(get_backup_overview_command(runtime).value["backups"].is_array());
  EXPECT_TRUE(detect_backup_locations_command().value.is_array());
  // A null path is accepted, and with no folder set before it the reply shows null beside the
  // changed switch.
  reply = set_custom_backup_dir_command(Json{{"path", nullptr}, {"autoEnabled", false}});
  EXPECT_EQ(dump_compact(reply.value), R"({"custom_backup_dir":null,"auto_backup_enabled":false})");
  runtime.shutdown();
}

}  // namespace
}  // namespace tarvenix::backup
