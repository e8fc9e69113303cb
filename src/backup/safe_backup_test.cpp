/*
 * Runs whole backups inside a sandbox and checks what they leave behind: archives in the vault and
 * Documents folders, the vault status record, three settings and the result message. Tests of a
 * run seed a database, call the small wrapper around perform_safe_backup and then read the files
 * back. Retention is tested on planted files whose modification times are set by hand, and once
 * more through a real automatic run. The last test drives run_auto_backup_if_needed through one
 * sequence of states, so its steps depend on their order.
 */
#include "backup/safe_backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "backup/auto_backup.h"
#include "backup/test_support.h"
#include "backup/vault.h"
#include "backup_settings.h"
#include "platform/files.h"

namespace tarvenix::backup {
namespace {

using testing::BackupSandbox;
using testing::names_in;

// Repeats the constant of safe_backup.cpp, which its unnamed namespace hides from here. The tests
// compare the full text, so a change of wording has to be made in both places.
const std::string kIntegrityMessage =
    "Database integrity verification failed during backup. Your live database may need recovery — please "
    "contact Customer Support (" TARVENIX_SUPPORT_PHONE ").";

// A null `type` is passed on as nullopt, so the default type inside perform_safe_backup is
// exercised; leaving the argument out sends "manual" explicitly. The version text is what the
// manifest check expects to read back.
BackupResult backup(const char* type = "manual", std::optional<std::string> export_path = std::nullopt) {
  return perform_safe_backup("9.9.9", type ? std::optional<std::string>(type) : std::nullopt, export_path);
}

// The vault also holds the configuration and status records, so names are filtered before
// counting. The order of names_in is kept, and callers compare it with sorted names. A folder that
// does not exist is expected to give an empty list.
std::vector<std::string> archives_in(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  for (const auto& name : names_in(folder)) {
    if (name.ends_with(".qzbackup")) out.push_back(name);
  }
  return out;
}

// --- a run to the folders ------------------------------------------------------------

TEST(SafeBackup, SeededDatabaseGoesToVaultAndDocuments) {
  BackupSandbox sandbox;
  // Users, invoices, products and customers, in the order in which the manifest counts are
  // compared further down.
  sandbox.seed(2, 5, 4, 3);
  BackupResult result = backup(nullptr);

  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.message, "Safe verified backup created across 2 location(s).");
  ASSERT_TRUE(result.file_name.starts_with("Tarvenix_manual_")) << result.file_name;
  EXPECT_TRUE(result.failed_targets.empty());
  const auto vault_file = sandbox.vault() / result.file_name;
  const auto documents_file = sandbox.documents() / result.file_name;
  // The order is that of backup_targets: the vault first, then Documents. Each entry is the label
  // followed by the full path in brackets.
  EXPECT_EQ(result.targets_written, (std::vector<std::string>{"System ZidoviVuzav (" + vault_file.string() + ")",
                                                              "Documents Folder (" + documents_file.string() + ")"}));
  EXPECT_EQ(std::filesystem::file_size(vault_file), result.size_bytes);
  // Both files come from one archive built in memory, so they must match byte for byte and not
  // just hold the same data.
  EXPECT_EQ(platform::read_file(vault_file), platform::read_file(documents_file));
  // The mask leaves the nine permission bits; of these only read and write for the owner may be
  // set, because the archive holds shop data.
  EXPECT_EQ(std::filesystem::status(vault_file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // The archive holds a sound copy of the database and the manifest of the result.
  auto archive = read_backup_archive(vault_file);
  ASSERT_TRUE(archive.ok()) << archive.error();
  ASSERT_TRUE(result.manifest.has_value());
  const BackupManifest& m = archive.value().manifest;
  EXPECT_EQ(m, *result.manifest);
  EXPECT_EQ(m.app_version, "9.9.9");
  EXPECT_EQ(m.backup_type, "manual");
  EXPECT_EQ(m.business_name, "Sharma Kirana");
  EXPECT_EQ(m.device_name, "COUNTER-1");
  EXPECT_EQ(m.device_id.size(), 36u);
  EXPECT_EQ(std::vector<std::int64_t>({m.users_count, m.invoices_count, m.products_count, m.customers_count}),
            std::vector<std::int64_t>({2, 5, 4, 3}));
  EXPECT_EQ(m.raw_db_bytes, archive.value().database.size());
  // Tarvenix_<type>_<local %Y-%m-%d_%H-%M-%S>.qzbackup
  EXPECT_EQ(result.file_name.size(), std::string("Tarvenix_manual_2026-01-01_10-00-00.qzbackup").size());
  // "Tarvenix_manual_" is 16 characters long, so the 10 characters from index 16 are the date.
  // Name and manifest take it from one query in local time, so a run at midnight cannot make them
  // differ.
  EXPECT_EQ(result.file_name.substr(16, 10), m.local_date);
  std::filesystem::path copy = sandbox.root() / "copy.db";
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before the connection below opens it.
  std::ofstream(copy, std::ios::binary) << archive.value().database;
  ::tarvenix::testing::TestConnection restored(copy);
  EXPECT_EQ(restored.integer("SELECT COUNT(*) FROM invoices"), 5);
  EXPECT_EQ(restored.text("PRAGMA integrity_check"), "ok");

  // The outcome is recorded in the vault and in three settings.
  VaultStatus status = load_vault_status();
  EXPECT_EQ(status.last_status, "ok");
  EXPECT_EQ(status.last_attempt_at, m.created_at);
  EXPECT_EQ(status.last_success_at, m.created_at);
  // A run without failed targets leaves the record's error unset, whereas the setting checked
  // below is written as an empty text.
  EXPECT_EQ(status.last_error, std::nullopt);
  EXPECT_EQ(status.targets_written, result.targets_written);
  EXPECT_EQ(sandbox.setting("lastAutoBackup"), m.created_at);
  EXPECT_EQ(sandbox.setting("lastAutoBackupStatus"), "ok");
  EXPECT_EQ(sandbox.setting("lastAutoBackupError"), "");

  // No snapshot is left in the work folder.
  EXPECT_EQ(names_in(sandbox.temp() / kWorkFolderName), std::vector<std::string>{});
  // The JSON keeps the order in which to_json adds its keys; sorted by name, "failed_targets"
  // would come first.
  EXPECT_EQ(to_json(result).begin().key(), "ok");
}

TEST(SafeBackup, ExtraFolderCountsWhenItIsAnotherFolder) {
  BackupSandbox sandbox;
  sandbox.seed(1);
  const std::string extra = (sandbox.root() / "usb" / "backups").string();
  struct Case {
    const char* what;
    std::optional<std::string> record;  // the vault configuration's folder; nullopt: no record
    std::string setting;                // customBackupDir
    std::size_t written;
  };
  // The last number is the count of targets written: two fixed ones plus the extra folder when it
  // counts. A trailing slash or "/./" still names the same folder, while different letter case
  // makes it a third one.
  const Case cases[] = {
      {"none", std::nullopt, "", 2},
      {"from the record", extra, "", 3},
      {"from the setting when the record has none", std::nullopt, extra, 3},
      {"an empty record text wins over the setting", "", extra, 2},
      {"the Documents folder again", sandbox.documents().string() + "/", "", 2},
      {"the vault again", sandbox.vault().string() + "/./", "", 2},
      {"the Documents folder in other letters", sandbox.root().string() + "/profile/documents/Tarvenix Pro Backups", "", 3},
  };
  for (const auto& c : cases) {
    // The record and the extra folder of the case before are removed, since a leftover record
    // would win over this case's setting and a leftover archive would be counted again.
    std::filesystem::remove(sandbox.vault() / "vault_config.json");
    std::filesystem::remove_all(extra);
    // An empty text is still a value, so backup_targets does not turn to the setting; it then
    // finds the text blank and adds no folder.
    if (c.record) sandbox.write_config(record_text(to_json(VaultConfig{*c.record, true})));
    sandbox.exec("INSERT OR REPLACE INTO settings VALUES ('customBackupDir', '" + c.setting + "')");
    BackupResult result = backup();
    EXPECT_EQ(result.targets_written.size(), c.written) << c.what;
    EXPECT_EQ(result.message, "Safe verified backup created across " + std::to_string(c.written) + " location(s).")
        << c.what;
    if (c.written == 3) {
      EXPECT_TRUE(result.targets_written[2].starts_with("Custom Secondary Folder (")) << c.what;
    }
    // Archive names carry the second they were made in, so each case looks at its own folder afresh.
    const bool to_extra = c.written == 3 && (c.record == extra || (!c.record && c.setting == extra));
    // The case with other letters writes three archives too, but its third goes to a folder of its
    // own, so nothing is expected in `extra`.
    EXPECT_EQ(archives_in(extra).size(), to_extra ? 1u : 0u) << c.what;
  }
}

TEST(SafeBackup, UnwritableDocumentsFolderIsAWarning) {
  BackupSandbox sandbox;
  sandbox.seed(1);
  // Documents is found through USERPROFILE, while the vault stays usable, so exactly one of the
  // two targets fails.
  BackupSandbox::set("USERPROFILE", sandbox.unusable("profile"));
  BackupResult result = backup();
  EXPECT_TRUE(result.ok);
  ASSERT_EQ(result.failed_targets.size(), 1u);
  const std::string& failed = result.failed_targets[0];
  EXPECT_TRUE(failed.starts_with("Documents Folder failed: Cannot create folder ")) << failed;
  // Error 20 is ENOTDIR: something that is not a folder stands in the path where one is needed.
  EXPECT_TRUE(failed.ends_with(": Not a directory (os error 20)")) << failed;
  EXPECT_EQ(result.message, "Backup saved locally, but secondary location had an issue: " + failed);
  // One archive written and one target failed gives "warning", yet the result is still ok because
  // one copy exists.
  EXPECT_EQ(load_vault_status().last_status, "warning");
  EXPECT_EQ(load_vault_status().last_error, failed);
  EXPECT_EQ(sandbox.setting("lastAutoBackupStatus"), "warning");
  EXPECT_EQ(sandbox.setting("lastAutoBackupError"), failed);
  EXPECT_EQ(archives_in(sandbox.vault()).size(), 1u);
}

TEST(SafeBackup, NoTargetWrittenIsAFailure) {
  BackupSandbox sandbox;
  sandbox.seed(1);
  // A good run comes first so that there is an earlier success for the failing run to preserve;
  // the dereference below also relies on it.
  ASSERT_TRUE(backup().ok);
  const std::string last_success = *load_vault_status().last_success_at;
  const std::string last_backup = sandbox.setting("lastAutoBackup");

  // With these variables pointing at unusable paths neither the vault nor Documents can be
  // created, so both targets end up in failed_targets.
  for (const char* name : {"ProgramData", "PUBLIC", "LOCALAPPDATA", "SystemDrive", "USERPROFILE"}) {
    BackupSandbox::set(name, sandbox.unusable(name));
  }
  BackupResult result = backup();
  EXPECT_FALSE(result.ok);
  ASSERT_EQ(result.failed_targets.size(), 2u);
  // The message joins the failures with "; ", the setting below joins the same texts with " | ".
  EXPECT_EQ(result.message, "Backup failed: " + result.failed_targets[0] + "; " + result.failed_targets[1]);
  // The status record cannot be written either: the vault is gone. The settings say it.
  EXPECT_EQ(sandbox.setting("lastAutoBackupStatus"), "failed");
  EXPECT_EQ(sandbox.setting("lastAutoBackupError"), result.failed_targets[0] + " | " + result.failed_targets[1]);
  // The time of the last backup is written only when some target was, so the earlier time has to
  // survive.
  EXPECT_EQ(sandbox.setting("lastAutoBackup"), last_backup);
  // Pointing the variable back makes the first vault reachable again, with the status record the
  // good run left there.
  BackupSandbox::set("ProgramData", sandbox.root() / "ProgramData");
  EXPECT_EQ(load_vault_status().last_success_at, last_success);
}

TEST(SafeBackup, ExportWritesOneFileAndRecordsNothing) {
  BackupSandbox sandbox;
  sandbox.seed(1);
  // The test does not create the folder "chosen"; the export has to make it.
  const std::string target = (sandbox.root() / "chosen" / "shop.qzbackup").string();
  BackupResult result = backup("manual", target);
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.message, "Safe verified backup created across 1 location(s).");
  EXPECT_EQ(result.targets_written, std::vector<std::string>{target});
  EXPECT_TRUE(read_backup_archive(target).ok());
  EXPECT_EQ(archives_in(sandbox.vault()), std::vector<std::string>{});
  // With an export path, run_backup passes over both record steps and retention, so neither the
  // status file nor the settings may appear.
  EXPECT_FALSE(std::filesystem::exists(sandbox.vault() / "vault_status.json"));
  EXPECT_EQ(sandbox.setting("lastAutoBackupStatus"), "");

  const std::string blocked = sandbox.unusable("shop.qzbackup").string();
  result = backup("manual", blocked);
  EXPECT_FALSE(result.ok);
  ASSERT_EQ(result.failed_targets.size(), 1u);
  // A failed export is listed under its path, since it has no folder label.
  EXPECT_TRUE(result.failed_targets[0].starts_with(blocked + ": Cannot create folder ")) << result.failed_targets[0];
}

// --- runs that stop early ----------------------------------------------------------------

TEST(SafeBackup, EarlyStops) {
  // Nothing is seeded yet, so there is no database file and the run ends before it opens a
  // connection.
  BackupSandbox sandbox;
  BackupResult result = backup("pre_update");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "Database file does not exist yet");
  // Compares the exact text to fix key order, the null manifest and the absence of written_files,
  // which is kept out of the JSON.
  EXPECT_EQ(dump_compact(to_json(result)),
            R"({"ok":false,"message":"Database file does not exist yet","file_name":"","size_bytes":0,)"
            R"("manifest":null,"targets_written":[],"failed_targets":[]})");

  // Creates the database with no users, which is what an automatic run takes as not configured.
  sandbox.seed(0);
  result = backup("auto");
  // A skipped run counts as ok although no archive was made, so callers cannot take ok as proof of
  // a file.
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.message, "Skipped auto-backup: workspace not configured yet");
  EXPECT_EQ(names_in(sandbox.vault()), std::vector<std::string>{}) << "no archive, no status";
  EXPECT_EQ(sandbox.setting("lastAutoBackupStatus"), "");
  EXPECT_TRUE(backup("manual").ok) << "a manual run does not need users";
}

TEST(SafeBackup, UnsoundDatabaseLeavesNoArchiveAndNoSnapshot) {
  BackupSandbox sandbox;
  sandbox.seed(1);
  // A row that breaks its table's CHECK constraint survives VACUUM INTO, but
  // not the integrity check.
  sandbox.exec("CREATE TABLE t (x INTEGER CHECK (x > 0)); PRAGMA ignore_check_constraints = 1; INSERT INTO t VALUES (-1);");
  BackupResult result = backup();
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, kIntegrityMessage);
  // The manifest was already partly filled when the check failed, but the result comes from
  // early_result, which carries none.
  EXPECT_FALSE(result.manifest.has_value());
  VaultStatus status = load_vault_status();
  EXPECT_EQ(status.last_status, "failed");
  EXPECT_EQ(status.last_error, kIntegrityMessage);
  EXPECT_TRUE(status.last_attempt_at.has_value());
  EXPECT_EQ(archives_in(sandbox.vault()), std::vector<std::string>{});
  EXPECT_EQ(archives_in(sandbox.documents()), std::vector<std::string>{});
  // The snapshot is unlinked right after the parallel reading and before the verdict is looked at,
  // so a failed check leaves the work folder empty as well.
  EXPECT_EQ(names_in(sandbox.temp() / kWorkFolderName), std::vector<std::string>{});
  EXPECT_EQ(sandbox.setting("lastAutoBackupStatus"), "") << "the settings are written only when a run finishes";
}

TEST(SafeBackup, BackupTypeCannotChooseTheFolder) {
  BackupSandbox sandbox;
  sandbox.seed(1);
  BackupResult result = backup("../../escaped");
  ASSERT_TRUE(result.ok) << result.message;
  // The six characters of "../../" turn into six underscores, which follow the one after
  // "Tarvenix": seven in a row.
  EXPECT_TRUE(result.file_name.starts_with("Tarvenix_______escaped_")) << result.file_name;
  // Only the file name is altered; the manifest keeps the type as the caller gave it.
  EXPECT_EQ(result.manifest->backup_type, "../../escaped");
  EXPECT_EQ(archives_in(sandbox.vault()).size(), 1u);
}

TEST(SafeBackup, RunsInTheSameSecondEachKeepTheirOwnFile) {
  BackupSandbox sandbox;
  sandbox.seed(1);
  // One after the other, and three at once; each set made again until it fell within one second.
  const std::function<std::vector<BackupResult>()> ways[] = {
      [] { return std::vector<BackupResult>{backup(), backup()}; },
      [] {
        // The vector has its full size before the threads start and each run assigns a different
        // element, so no lock is needed.
        std::vector<BackupResult> runs(3);
        std::thread a([&] { runs[0] = backup(); }), b([&] { runs[1] = backup(); });
        runs[2] = backup();
        a.join();
        b.join();
        return runs;
      },
  };
  for (const auto& way : ways) {
    std::vector<BackupResult> runs;
    // Compares the UTC second in the manifests. If the first run has no manifest, all_of stops at
    // that element before runs[0].manifest is dereferenced. An empty list would pass, which is why
    // the loop below tests for it separately.
    auto one_second = [&runs] {
      return std::all_of(runs.begin(), runs.end(), [&](const BackupResult& r) {
        return r.manifest && r.manifest->created_at == runs[0].manifest->created_at;
      });
    };
    for (int attempt = 0; attempt < 20 && (runs.empty() || !one_second()); ++attempt) {
      // Archives of an earlier attempt, or of the other way of running, would take names and break
      // the exact comparison of the folder's contents below.
      for (const auto& folder : {sandbox.vault(), sandbox.documents()}) {
        for (const auto& name : archives_in(folder)) std::filesystem::remove(folder / name);
      }
      runs = way();
    }
    // Giving up after 20 attempts says that the runs were too slow to share a second, not that the
    // naming failed.
    ASSERT_TRUE(one_second()) << "no two runs fell within one second";

    std::set<std::string> names;
    for (const auto& run : runs) {
      ASSERT_EQ(run.message, "Safe verified backup created across 2 location(s).");
      names.insert(run.file_name);
      for (const auto& folder : {sandbox.vault(), sandbox.documents()}) {
        // The manifest read back, digest included, must be that of the run which reported this
        // name, in both folders.
        EXPECT_EQ(read_archive_manifest(folder / run.file_name), run.manifest) << run.file_name;
      }
    }
    EXPECT_EQ(names.size(), runs.size()) << "each run its own name";
    EXPECT_EQ(archives_in(sandbox.vault()), std::vector<std::string>(names.begin(), names.end()));
    // The first keeps the name of its second, the others follow it with a number.
    const std::string first = *names.begin();
    std::vector<std::string> expected = {first};
    for (std::size_t n = 2; n <= runs.size(); ++n) {
      // ".qzbackup" has 9 characters; they are cut off so that the number goes in front of the
      // extension.
      expected.push_back(first.substr(0, first.size() - 9) + "_" + std::to_string(n) + ".qzbackup");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), expected);
    EXPECT_EQ(first.size(), std::string("Tarvenix_manual_2026-01-01_10-00-00.qzbackup").size());
  }
}

// --- retention --------------------------------------------------------------------

TEST(Retention, KeepsTheNewestOfEachKind) {
  BackupSandbox sandbox;
  const auto folder = sandbox.root() / "backups";
  std::filesystem::create_directories(folder);
  // Retention sorts by modification time, so it is set explicitly, counted back from a fixed
  // moment. The stream is closed before utime runs; a later write would replace the planted time.
  auto plant = [&](const std::string& name, long age_seconds) {
    std::ofstream(folder / name) << "x";
    utimbuf times{1'700'000'000 - age_seconds, 1'700'000'000 - age_seconds};
    utime((folder / name).c_str(), &times);
  };
  // Higher numbers are older here, the reverse of their name order, so sorting by name would keep
  // the wrong files. Of 16, numbers 100 to 113 stay and 114 and 115 go.
  for (int i = 0; i < 16; ++i) plant("Tarvenix_auto_" + std::to_string(100 + i) + ".qzbackup", i * 60);
  for (int i = 0; i < 7; ++i) plant("Tarvenix_pre_update_" + std::to_string(100 + i) + ".qzbackup", i * 60);
  for (int i = 0; i < 6; ++i) plant("Tarvenix_pre_restore_" + std::to_string(100 + i) + ".qzbackup", i * 60);
  // The copies taken before a factory reset are a kind of their own: they
  // neither push manual archives out nor give way to them.
  for (int i = 0; i < 7; ++i) plant("Tarvenix_pre_reset_" + std::to_string(100 + i) + ".qzbackup", i * 60);
  // With equal times the name decides and the greater one ranks as newer: of 12, numbers 111 down
  // to 102 fill the ten places, and 100 and 101 go.
  for (int i = 0; i < 12; ++i) plant("Tarvenix_manual_" + std::to_string(100 + i) + ".qzbackup", 0);  // one moment
  // The extension is matched with its letter case, so this file is neither counted nor deleted,
  // however old it is.
  plant("Old.QZBACKUP", 99999);
  plant("notes.txt", 99999);
  // A folder with a matching name is passed over as it is no regular file. Having just been made,
  // it would otherwise rank newest and push automatic archive 113 out.
  std::filesystem::create_directories(folder / "Tarvenix_auto_dir.qzbackup");

  apply_retention(folder);

  std::vector<std::string> expected;
  for (int i = 0; i < 14; ++i) expected.push_back("Tarvenix_auto_" + std::to_string(100 + i) + ".qzbackup");
  for (int i = 2; i < 12; ++i) expected.push_back("Tarvenix_manual_" + std::to_string(100 + i) + ".qzbackup");
  for (int i = 0; i < 5; ++i) expected.push_back("Tarvenix_pre_reset_" + std::to_string(100 + i) + ".qzbackup");
  for (int i = 0; i < 5; ++i) expected.push_back("Tarvenix_pre_restore_" + std::to_string(100 + i) + ".qzbackup");
  for (int i = 0; i < 5; ++i) expected.push_back("Tarvenix_pre_update_" + std::to_string(100 + i) + ".qzbackup");
  expected.push_back("Old.QZBACKUP");
  expected.push_back("Tarvenix_auto_dir.qzbackup");
  expected.push_back("notes.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(folder), expected);
}

TEST(Retention, AutomaticRunPrunesItsOwnKind) {
  BackupSandbox sandbox;
  sandbox.seed(1);
  std::filesystem::create_directories(sandbox.vault());
  // Fourteen is the full allowance for automatic archives, so the run below makes a fifteenth and
  // the one planted first, with the lowest time, has to go.
  for (int i = 0; i < 14; ++i) {
    auto file = sandbox.vault() / ("Tarvenix_auto_2020-01-" + std::to_string(10 + i) + ".qzbackup");
    std::ofstream(file) << "x";
    utimbuf times{1'600'000'000 + i, 1'600'000'000 + i};
    utime(file.c_str(), &times);
  }
  std::ofstream(sandbox.vault() / "Tarvenix_manual_2020-01-01.qzbackup") << "x";
  ASSERT_TRUE(backup("auto").ok);
  auto left = archives_in(sandbox.vault());
  // Fourteen automatic archives, the new one among them, and the manual one, which belongs to
  // another kind.
  EXPECT_EQ(left.size(), 15u);
  EXPECT_EQ(std::count(left.begin(), left.end(), "Tarvenix_auto_2020-01-10.qzbackup"), 0) << "the oldest went";
  EXPECT_EQ(std::count(left.begin(), left.end(), "Tarvenix_manual_2020-01-01.qzbackup"), 1);
}

// --- the daily rule ---------------------------------------------------------------------

TEST(AutoBackup, RunsOnlyWhenDue) {
  BackupSandbox sandbox;
  const std::vector<std::filesystem::path> no_drives;
  auto run = [&] { return run_auto_backup_if_needed("9.9.9", no_drives); };

  EXPECT_EQ(run().message, "Database not initialized yet");
  sandbox.seed(0);
  EXPECT_EQ(run().message, "Skipped auto-backup: workspace not configured yet");
  EXPECT_EQ(sandbox.setting("lastAutoBackup"), "") << "so the next start tries again";
  // One user is enough for an automatic run to go ahead.
  sandbox.exec("INSERT INTO users (name, pin_hash) VALUES ('owner', 'h')");

  ASSERT_EQ(run().message, "Safe verified backup created across 2 location(s).") << "no backup yet";
  EXPECT_EQ(run().message, "Auto-backup already up to date today");

  // `value_sql` is put into the statement as an SQL expression, so the database works out times
  // relative to now. UPDATE needs an existing row, which the successful run above has written.
  // Loading the record first changes its status alone and keeps the rest.
  auto set_last = [&](const std::string& value_sql, const char* status) {
    sandbox.exec("UPDATE settings SET value = " + value_sql + " WHERE [key] = 'lastAutoBackup'");
    VaultStatus record = load_vault_status();
    record.last_status = status;
    save_vault_status(record);
  };
  // An unfinished expression: a case adds the amount and the closing "')", as in '-23 hours').
  const char* kAgo = "strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-";
  struct Case {
    const char* what;
    std::string last_backup;
    const char* last_status;
    bool runs;
  };
  // The first two cases put the limit above 23 hours and at no more than 23.5 (1410 minutes).
  // Within it, "failed" and "never" still call for a run while "warning" does not; a future or
  // unreadable time counts as due.
  const Case cases[] = {
      {"23 hours, ok", kAgo + std::string("23 hours')"), "ok", false},
      {"23.5 hours, ok", kAgo + std::string("1410 minutes')"), "ok", true},
      {"1 hour, failed", kAgo + std::string("1 hours')"), "failed", true},
      {"1 hour, warning", kAgo + std::string("1 hours')"), "warning", false},
      {"1 hour, never", kAgo + std::string("1 hours')"), "never", true},
      {"in the future", "strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '+1 hours')", "ok", true},
      {"not a time", "'yesterday'", "ok", true},
  };
  for (const auto& c : cases) {
    // Has to be set anew each round, because a case that runs records a fresh time and status of
    // its own.
    set_last(c.last_backup, c.last_status);
    BackupResult result = run();
    EXPECT_EQ(result.message != "Auto-backup already up to date today", c.runs) << c.what << ": " << result.message;
    if (c.runs) {
      // A skipped run is ok but has no manifest, so its presence shows that a backup was really
      // built.
      ASSERT_TRUE(result.manifest.has_value()) << c.what << ": " << result.message;
      EXPECT_EQ(result.manifest->backup_type, "auto") << c.what;
    }
  }

  // By itself this state is not due, so the run that follows can only come from the missing
  // archives. The records stay in place, since archives_in picks out archives alone.
  set_last(kAgo + std::string("1 hours')"), "ok");
  for (const auto& folder : {sandbox.vault(), sandbox.documents()}) {
    for (const auto& name : archives_in(folder)) std::filesystem::remove(folder / name);
  }
  BackupResult again = run();
  ASSERT_TRUE(again.manifest.has_value()) << again.message << ": no backup listed any more, so one is made";
  EXPECT_EQ(again.manifest->backup_type, "auto");

  sandbox.write_config(record_text(to_json(VaultConfig{std::nullopt, false})));
  BackupResult off = run();
  // Being switched off is reported as ok, not as a failure.
  EXPECT_TRUE(off.ok);
  EXPECT_EQ(off.message, "Auto-backup disabled by user");
}

}  // namespace
}  // namespace tarvenix::backup
