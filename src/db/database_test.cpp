/*
 * Checks where the database file is placed, how a connection is opened and configured, and how
 * text is escaped for error messages. The tests work on a temporary data home and steer the lookup
 * by changing environment variables, which live_db_path and open_database read afresh on each
 * call. An environment change must therefore come before the call it is meant to affect.
 */
#include "db/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "db/db_path.h"
#include "db/test_support.h"

namespace tarvenix {
namespace {

using testing::TempDataHome;

// --- the application-data folder -----------------------------------------------

TEST(AppDataDir, XdgDataHomeFirstThenHome) {
  TempDataHome home;
  auto from_xdg = app_data_dir();
  ASSERT_TRUE(from_xdg.ok()) << from_xdg.error();
  EXPECT_EQ(from_xdg.value(), home.root() / "com.vantorelli.tarvenixpro");

  // An empty or relative XDG_DATA_HOME is not a usable base and is passed over.
  for (const char* unusable : {"", "relative/data"}) {
    SCOPED_TRACE(unusable);
    // The final 1 overwrites the value already set; with 0 the earlier absolute path would stay
    // and the fallback would not be reached.
    setenv("XDG_DATA_HOME", unusable, 1);
    auto from_home = app_data_dir();
    ASSERT_TRUE(from_home.ok()) << from_home.error();
    EXPECT_EQ(from_home.value(), home.root() / ".local" / "share" / "com.vantorelli.tarvenixpro");
  }
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(app_data_dir().value(), home.root() / ".local" / "share" / "com.vantorelli.tarvenixpro");
}

TEST(LiveDbPath, CreatesThePrivateFolderButNotTheFile) {
  TempDataHome home;
  unsetenv("XDG_DATA_HOME");  // the whole .local/share chain is missing
  auto path = live_db_path();
  ASSERT_TRUE(path.ok()) << path.error();
  std::filesystem::path dir = home.root() / ".local" / "share" / "com.vantorelli.tarvenixpro";
  EXPECT_EQ(path.value(), dir / "tarvenix.db");
  struct stat info {};
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask keeps the permission bits only, as st_mode also holds the file type.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(std::filesystem::exists(path.value()));
}

// --- opening connections -------------------------------------------------------

TEST(OpenDatabase, FirstOpenCreatesAnEmptyFileInWalModeWithTheSettings) {
  TempDataHome home;
  auto db = open_database();
  ASSERT_TRUE(db.ok()) << db.error();
  EXPECT_TRUE(std::filesystem::exists(home.db_file()));

  auto pragma = [&](const char* sql) {
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db.value().get(), sql, -1, &statement, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // SQLite converts integer results to text here, so numeric settings compare as strings. The
    // copy must be made before finalize, which frees the column's memory.
    std::string value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return value;
  };
  EXPECT_EQ(pragma("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(pragma("PRAGMA busy_timeout"), "5000");
  EXPECT_EQ(pragma("PRAGMA synchronous"), "1");  // NORMAL
  EXPECT_EQ(pragma("SELECT count(*) FROM sqlite_master"), "0");
}

TEST(OpenDatabase, FolderThatCannotBeMadeGivesTheOpenError) {
  TempDataHome home;
  std::filesystem::path blocker = home.root() / "plain-file";
  std::ofstream(blocker) << "x";
  setenv("XDG_DATA_HOME", blocker.c_str(), 1);  // the folder would lie under a file
  auto db = open_database();
  ASSERT_FALSE(db.ok());
  // live_db_path ignores the failed folder creation, so the failure surfaces from SQLite's open,
  // with the path quoted by as_string_literal.
  EXPECT_EQ(db.error(), "Failed to open database at \"" + (blocker / kAppIdentifier / "tarvenix.db").string() +
                            "\": unable to open database file");
}

TEST(OpenDatabase, FileThatIsNotADatabaseOpensAndFailsAtFirstUse) {
  TempDataHome home;
  std::filesystem::create_directories(home.app_dir());
  std::ofstream(home.db_file()) << std::string(4096, 'x');
  auto db = open_database();
  // SQLite reads the file header only on first access, so the open succeeds; the settings batch
  // then fails, but open_database ignores its result.
  ASSERT_TRUE(db.ok()) << db.error();
  char* error = nullptr;
  EXPECT_NE(sqlite3_exec(db.value().get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error), SQLITE_OK);
  EXPECT_STREQ(error, "file is not a database");
  sqlite3_free(error);
}

TEST(StringLiteral, WritesTextAsAStringLiteral) {
  EXPECT_EQ(as_string_literal(R"(C:\Users\a b\tarvenix.db)"), R"("C:\\Users\\a b\\tarvenix.db")");
  EXPECT_EQ(as_string_literal("say \"hi\"\n\t\x01"), R"("say \"hi\"\n\t\u{1}")");
  // Bytes from 0x80 up pass through unchanged, which keeps multi-byte UTF-8 characters whole.
  EXPECT_EQ(as_string_literal("₹ ok"), "\"₹ ok\"");
}

}  // namespace
}  // namespace tarvenix
