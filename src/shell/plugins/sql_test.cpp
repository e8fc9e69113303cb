#include "shell/plugins/sql.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "db/test_support.h"

namespace tarvenix {
namespace {

using namespace std::chrono_literals;
using testing::TempDataHome;
using testing::TestConnection;

const std::string kDb = "sqlite:tarvenix.db";

// Starts one call; the future holds its reply, with a result written as
// text read back into `value`.
std::future<Reply> start(Plugin& plugin, std::string_view cmd, Json args) {
  auto done = std::make_shared<std::promise<Reply>>();
  auto reply = done->get_future();
  EXPECT_TRUE(plugin.call(cmd, args, [done](Reply r) {
    if (r.ok) r.value = r.result();
    done->set_value(std::move(r));
  })) << cmd;
  return reply;
}

Reply call(Plugin& plugin, std::string_view cmd, Json args) {
  auto reply = start(plugin, cmd, std::move(args));
  if (reply.wait_for(10s) != std::future_status::ready) return Reply::failure("no reply");
  return reply.get();
}

class SqlPlugin : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(call(*sql_, "load", {{"db", kDb}}).value, kDb); }

  Reply execute(const std::string& query, Json values = Json::array()) {
    return call(*sql_, "execute", {{"db", kDb}, {"query", query}, {"values", std::move(values)}});
  }
  Reply select(const std::string& query, Json values = Json::array()) {
    return call(*sql_, "select", {{"db", kDb}, {"query", query}, {"values", std::move(values)}});
  }
  static Json changes(std::int64_t rows, std::int64_t last_id) {
    return Json{{"rowsAffected", rows}, {"lastInsertId", last_id}};
  }

  TempDataHome home_;
  std::unique_ptr<Plugin> sql_ = make_sql_plugin();
};

// --- statements ------------------------------------------------------------------

TEST_F(SqlPlugin, PragmasAndTextWithoutAStatementRunThroughExecute) {
  EXPECT_EQ(execute("PRAGMA journal_mode = WAL;").value, changes(0, 0));
  EXPECT_EQ(select("PRAGMA journal_mode").value, Json::parse(R"([{"journal_mode":"wal"}])"));
  for (const char* empty : {"", "   \n", "-- only a comment", "/* a block */ ;"})
    EXPECT_EQ(execute(empty).value, changes(0, 0)) << '"' << empty << '"';
  EXPECT_EQ(select("-- nothing").value, Json::array());
}

TEST_F(SqlPlugin, RowsAffectedCountsOnlyTheStatementItself) {
  ASSERT_TRUE(execute("CREATE TABLE t (id INTEGER PRIMARY KEY, k TEXT UNIQUE, n INTEGER)").ok);
  EXPECT_EQ(execute("INSERT INTO t (k, n) VALUES ('a', 1), ('b', 2), ('c', 3)").value, changes(3, 3));
  // Neither a DDL statement nor a read repeats the three rows of the INSERT.
  EXPECT_EQ(execute("CREATE INDEX t_n ON t (n)").value, changes(0, 3));
  EXPECT_EQ(execute("SELECT * FROM t").value, changes(0, 3));
  EXPECT_EQ(execute("UPDATE t SET n = n + 1 WHERE n >= ?", {2}).value, changes(2, 3));
  EXPECT_EQ(execute("DELETE FROM t WHERE k = ?", {"zz"}).value, changes(0, 3));
  EXPECT_EQ(execute("INSERT INTO t (k) VALUES ('d') RETURNING id").value, changes(1, 4));
}

TEST_F(SqlPlugin, RowsKeepColumnOrderAndValueKinds) {
  Reply r = select("SELECT 1 AS zeta, 2.5 AS alpha, 'x' AS mid, NULL AS none, x'00ff10' AS raw, "
                   "9223372036854775807 AS big, -3 AS neg, '' AS empty_text, x'' AS empty_blob");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(dump_compact(r.value),
            R"([{"zeta":1,"alpha":2.5,"mid":"x","none":null,"raw":[0,255,16],"big":9223372036854775807,)"
            R"("neg":-3,"empty_text":"","empty_blob":[]}])");
}

TEST_F(SqlPlugin, ValuesBindAsPlainJsonValues) {
  // Arrays and objects become their JSON text, and "$ref:" means nothing here.
  Reply r = select("SELECT typeof(?1) AS t1, ?1 AS v1, typeof(?2) AS t2, ?2 AS v2, ?3 AS v3, ?4 AS v4, "
                   "typeof(?5) AS t5, ?6 AS v6, ?7 AS v7, ?8 AS v8, typeof(?9) AS t9",
                   Json::parse(R"([null, true, 2.5, "$ref:invoiceId", [1,2], {"b":1,"a":2}, -3, false,
                                   18446744073709551615])"));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(dump_compact(r.value[0]),
            R"({"t1":"null","v1":null,"t2":"integer","v2":1,"v3":2.5,"v4":"$ref:invoiceId",)"
            R"("t5":"text","v6":"{\"a\":2,\"b\":1}","v7":-3,"v8":0,"t9":"real"})");
  EXPECT_EQ(select("SELECT 1", nullptr).value, Json::parse(R"([{"1":1}])"));

  // asked for arrays: the keys once, then each row's values under them; no rows is the keys alone
  auto arrays = [&](const std::string& query) {
    return call(*sql_, "select", {{"db", kDb}, {"query", query}, {"arrays", true}}).value;
  };
  EXPECT_EQ(arrays("SELECT 1 AS a, 'x' AS b UNION ALL SELECT 2, NULL"), Json::parse(R"([["a","b"],[1,"x"],[2,null]])"));
  EXPECT_EQ(arrays("SELECT 1 AS a WHERE 0"), Json::parse(R"([["a"]])"));
  EXPECT_EQ(arrays("-- nothing"), Json::parse("[[]]"));
}

TEST_F(SqlPlugin, EngineErrorsComeBackAsText) {
  ASSERT_TRUE(execute("CREATE TABLE t (k TEXT UNIQUE NOT NULL)").ok);
  ASSERT_TRUE(execute("INSERT INTO t VALUES ('a')").ok);
  struct Case {
    bool select;
    const char* query;
    Json values;
    const char* error;
  };
  const Case cases[] = {
      {false, "SELEC 1", Json::array(), "near \"SELEC\": syntax error in SELEC 1 at offset 0"},
      {true, "SELECT * FROM nope", Json::array(), "no such table: nope"},
      {false, "INSERT INTO t VALUES ('a')", Json::array(), "UNIQUE constraint failed: t.k"},
      {false, "INSERT INTO t VALUES (?)", {nullptr}, "NOT NULL constraint failed: t.k"},
      {false, "INSERT INTO t VALUES (?)", Json::array(), "Wrong number of parameters passed to query. Got 0, needed 1"},
      {true, "SELECT 1", {1, 2}, "Wrong number of parameters passed to query. Got 1, needed 0"},
  };
  for (const auto& c : cases) {
    Reply r = c.select ? select(c.query, c.values) : execute(c.query, c.values);
    EXPECT_FALSE(r.ok) << c.query;
    EXPECT_EQ(r.error, c.error) << c.query;
  }
  EXPECT_EQ(select("SELECT count(*) AS n FROM t").value[0]["n"], 1);
}

// --- arguments and names -----------------------------------------------------------

TEST_F(SqlPlugin, ArgumentErrors) {
  struct Case {
    const char* cmd;
    Json args;
    const char* error;
  };
  const Case cases[] = {
      {"load", Json::object(), "command plugin:sql|load missing required key db"},
      {"execute", {{"db", kDb}}, "command plugin:sql|execute missing required key query"},
      {"select", {{"db", 1}, {"query", "SELECT 1"}},
       "invalid args `db` for command `plugin:sql|select`: invalid type: integer `1`, expected a string"},
      {"execute", {{"db", kDb}, {"query", "SELECT 1"}, {"values", {{"a", 1}}}},
       "invalid args `values` for command `plugin:sql|execute`: invalid type: map, expected a sequence"},
      {"select", {{"db", kDb}, {"query", "SELECT 1"}, {"arrays", "yes"}},
       "invalid args `arrays` for command `plugin:sql|select`: invalid type: string \"yes\", expected a boolean"},
      {"close", {{"db", false}},
       "invalid args `db` for command `plugin:sql|close`: invalid type: boolean `false`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(*sql_, c.cmd, c.args).error, c.error) << c.cmd;
  EXPECT_FALSE(sql_->call("query", Json::object(), [](Reply) { ADD_FAILURE() << "answered"; }));
}

TEST(SqlDatabaseNames, OnlyPlainFileNamesInTheDataFolder) {
  for (const char* name : {"sqlite:tarvenix.db", "sqlite:other-copy_2.sqlite", "sqlite:a.sqlite3"}) {
    auto file = sql_database_file(name);
    ASSERT_TRUE(file.ok()) << name;
    EXPECT_EQ("sqlite:" + file.value(), name);
  }
  for (const char* name : {"sqlite:", "sqlite:../tarvenix.db", "sqlite:..", "sqlite:.", "sqlite:/tmp/x.db",
                           "sqlite:a/b.db", "sqlite:a\\b.db", "sqlite::memory:", "sqlite:file:x.db",
                           "sqlite:x.db?mode=memory", "sqlite:.hidden", "sqlite:-wal", "sqlite:x y.db",
                           "sqlite:tarvenix.db-wal", "sqlite:tarvenix.db-journal", "sqlite:lan_access_token.key",
                           "sqlite:.db", "sqlite:tarvenix",
                           "tarvenix.db", "SQLITE:tarvenix.db", "postgres://host/db"}) {
    auto file = sql_database_file(name);
    EXPECT_FALSE(file.ok()) << name;
    EXPECT_EQ(file.error().rfind("invalid database \"", 0), 0u) << file.error();
  }
  EXPECT_EQ(sql_database_file("sqlite::memory:").error(),
            "invalid database \"sqlite::memory:\": expected \"sqlite:\" and a plain .db, .sqlite or .sqlite3 file name "
            "in the app data folder");
}

TEST(SqlPluginNames, RefusedNamesOpenNothingAndOthersLieInTheDataFolder) {
  TempDataHome home;
  auto sql = make_sql_plugin();
  EXPECT_FALSE(call(*sql, "load", {{"db", "sqlite:../escaped.db"}}).ok);
  EXPECT_FALSE(std::filesystem::exists(home.root() / "escaped.db"));
  EXPECT_EQ(call(*sql, "load", {{"db", "sqlite:second.db"}}).value, "sqlite:second.db");
  ASSERT_TRUE(call(*sql, "execute", {{"db", "sqlite:second.db"}, {"query", "CREATE TABLE s (x)"}}).ok);
  EXPECT_TRUE(std::filesystem::exists(home.app_dir() / "second.db"));
  // Each name is a connection of its own.
  EXPECT_EQ(call(*sql, "select", {{"db", kDb}, {"query", "SELECT 1"}}).error, "database tarvenix.db not loaded");
}

// --- connections ---------------------------------------------------------------------

TEST_F(SqlPlugin, ARepeatedLoadKeepsTheConnection) {
  // A temporary table lives only as long as its connection.
  ASSERT_TRUE(execute("CREATE TEMP TABLE scratch (x)").ok);
  EXPECT_EQ(call(*sql_, "load", {{"db", kDb}}).value, kDb);
  EXPECT_TRUE(select("SELECT * FROM scratch").ok);
}

TEST_F(SqlPlugin, CloseEndsTheConnectionUntilTheNextLoad) {
  ASSERT_TRUE(execute("CREATE TEMP TABLE scratch (x)").ok);
  EXPECT_EQ(call(*sql_, "close", {{"db", kDb}}).value, true);
  EXPECT_EQ(select("SELECT 1").error, "database tarvenix.db not loaded");
  EXPECT_EQ(call(*sql_, "close", {{"db", kDb}}).error, "database tarvenix.db not loaded");
  ASSERT_EQ(call(*sql_, "load", {{"db", kDb}}).value, kDb);
  EXPECT_EQ(select("SELECT * FROM scratch").error, "no such table: scratch");

  ASSERT_EQ(call(*sql_, "load", {{"db", "sqlite:second.db"}}).value, "sqlite:second.db");
  EXPECT_EQ(call(*sql_, "close", Json::object()).value, true);
  EXPECT_EQ(select("SELECT 1").error, "database tarvenix.db not loaded");
  EXPECT_EQ(call(*sql_, "close", {{"db", nullptr}}).value, true);
}

TEST_F(SqlPlugin, CallsRunInArrivalOrderWithoutHoldingTheCaller) {
  ASSERT_TRUE(execute("PRAGMA busy_timeout = 20000").ok);
  ASSERT_TRUE(execute("CREATE TABLE t (n INTEGER)").ok);
  TestConnection other(home_.db_file());
  other.exec("BEGIN EXCLUSIVE");

  // While another connection holds the lock, the calls are only queued: each
  // call() returns before its statement could have run.
  std::vector<std::future<Reply>> writes;
  for (int i = 1; i <= 50; ++i)
    writes.push_back(start(*sql_, "execute", {{"db", kDb}, {"query", "INSERT INTO t VALUES (?)"}, {"values", {i}}}));
  auto rows = start(*sql_, "select", {{"db", kDb}, {"query", "SELECT group_concat(n) AS ns FROM t"}});
  EXPECT_EQ(writes.front().wait_for(0s), std::future_status::timeout);
  other.exec("COMMIT");

  for (std::size_t i = 0; i < writes.size(); ++i) EXPECT_EQ(writes[i].get().value["lastInsertId"], i + 1);
  std::string expected;
  for (int i = 1; i <= 50; ++i) expected += (i > 1 ? "," : "") + std::to_string(i);
  EXPECT_EQ(rows.get().value[0]["ns"], expected);
}

TEST_F(SqlPlugin, ExitClosesTheConnections) {
  ASSERT_TRUE(execute("PRAGMA journal_mode = WAL").ok);
  ASSERT_TRUE(execute("CREATE TABLE t (n INTEGER)").ok);
  auto queued = start(*sql_, "execute", {{"db", kDb}, {"query", "INSERT INTO t VALUES (7)"}});
  ASSERT_TRUE(std::filesystem::exists(home_.db_file().string() + "-wal"));
  sql_->on_exit();
  // What was queued still ran; the last connection to close removes the log.
  EXPECT_EQ(queued.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(queued.get().value, changes(1, 1));
  EXPECT_FALSE(std::filesystem::exists(home_.db_file().string() + "-wal"));
  EXPECT_EQ(TestConnection(home_.db_file()).integer("SELECT n FROM t"), 7);
}

TEST(SqlPluginLoad, CallsBeforeLoadAreRefused) {
  TempDataHome home;
  auto sql = make_sql_plugin();
  EXPECT_EQ(call(*sql, "execute", {{"db", kDb}, {"query", "SELECT 1"}}).error, "database tarvenix.db not loaded");
  EXPECT_EQ(call(*sql, "select", {{"db", kDb}, {"query", "SELECT 1"}}).error, "database tarvenix.db not loaded");
  EXPECT_FALSE(std::filesystem::exists(home.db_file()));
}

TEST(SqlPluginLoad, AFailedOpenIsReportedAndRetried) {
  TempDataHome home;
  // A folder where the database file should be: the engine cannot open it.
  std::filesystem::create_directories(home.db_file());
  auto sql = make_sql_plugin();
  Reply failed = call(*sql, "load", {{"db", kDb}});
  EXPECT_EQ(failed.error, "Failed to open database at \"" + home.db_file().string() + "\": unable to open database file");
  EXPECT_EQ(call(*sql, "execute", {{"db", kDb}, {"query", "SELECT 1"}}).error, "database tarvenix.db not loaded");
  std::filesystem::remove(home.db_file());
  EXPECT_EQ(call(*sql, "load", {{"db", kDb}}).value, kDb);
  EXPECT_TRUE(call(*sql, "execute", {{"db", kDb}, {"query", "SELECT 1"}}).ok);
}

}  // namespace
}  // namespace tarvenix
