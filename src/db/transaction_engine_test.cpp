/*
 * Drives the transaction command against a temporary database file and checks both the reply and
 * what is left in the tables. A case builds its steps as JSON and `run` wraps them into the
 * command's argument; the engine then works on a connection of its own, while `page_` stays open
 * on the same file to seed rows and read the outcome. Seeding has to be committed before `run`,
 * because one connection sees another's rows only after the commit. The last case skips the
 * command and calls run_db_transaction on a connection it opened itself.
 */
#include "db/commands.h"
#include "db/transaction_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "db/database.h"
#include "db/test_support.h"

namespace tarvenix {
namespace {

using namespace std::chrono_literals;
using testing::TempDataHome;
using testing::TestConnection;

// Only the number is bound, so two invoices in a test differ in nothing else. Binding a number
// that is already stored breaks the UNIQUE constraint, which the duplicate test relies on.
constexpr const char* kInsertInvoice =
    "INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total, created_at) "
    "VALUES (?, 'GST', 100, 18, 118, '2026-01-05T10:00:00.000Z')";
// The invoice id is the first value, which is where the tests put "$ref:invoiceId".
constexpr const char* kInsertItem =
    "INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, total) VALUES (?, ?, ?, ?, ?, ?)";
// The quantity is bound twice, as first and third value, so check and subtraction happen in one
// statement. With too little stock the WHERE matches no row and SQLite still reports success with
// 0 changes; only assertMinChanges turns that into a failure.
constexpr const char* kGuardedStockDecrease =
    "UPDATE products SET stock = stock - ? WHERE id = ? AND COALESCE(is_service, 0) = 0 AND stock >= ?";
constexpr const char* kInsertActivity = "INSERT INTO activity_logs (action, details, created_at) VALUES (?, ?, ?)";

// A braced list such as {1, "Pen"} arrives here as a JSON array. Without one, `values` is still
// written, as an empty array.
Json step(const char* query, Json values = Json::array()) {
  return Json{{"query", query}, {"values", std::move(values)}};
}

// A step that succeeds by itself and leaves one row, so counting activity_logs tells whether the
// steps around a tested one were kept.
Json activity(const char* action) { return step(kInsertActivity, {action, "", "2026-01-05T10:00:00.000Z"}); }

// GoogleTest builds a new fixture object for each test, so every test starts with its own data
// home, database file and seeded products.
class TransactionEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    // WAL lets `page_` read while another connection holds the write lock. The mode is stored in
    // the database file, so connections opened later use it too.
    page_.exec("PRAGMA journal_mode = WAL");
    page_.exec(testing::kFixtureSchema);
    // The tests count on these rows: Pen has id 1 and stock 2, Ink is the second product with
    // stock 40.
    page_.exec("INSERT INTO products (name, stock) VALUES ('Pen', 2), ('Ink', 40)");
  }

  // Goes through the command rather than the engine, so the JSON field reading is exercised as
  // well.
  static Reply run(Json steps) { return execute_db_transaction_command(Json{{"steps", std::move(steps)}}); }

  // A table name cannot be bound as a parameter, so it is joined into the SQL; pass literals only.
  std::int64_t rows(const char* table) const { return page_.integer(std::string("SELECT count(*) FROM ") + table); }

  // Must stay declared before `page_`, whose initializer asks it for the file path. Destruction
  // runs the other way round, closing the connection before the data home goes.
  TempDataHome home_;
  TestConnection page_{home_.db_file()};  // stands in for the page's own connection
};

// --- committed transactions ----------------------------------------------------

TEST_F(TransactionEngine, BillWithReferenceCommits) {
  // Sixteen old invoices and one old item make the next ids 17 and 2, while the first log gets 1.
  // With three different ids, one taken from the wrong table would show.
  for (int i = 1; i <= 16; ++i) page_.exec("INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total) "
                                           "VALUES ('OLD-" + std::to_string(i) + "', 'GST', 1, 0, 1)");
  page_.exec("INSERT INTO invoice_items (invoice_id, name, quantity, price, total) VALUES (1, 'old', 1, 1, 1)");

  Json bill = Json::array();
  bill.push_back(step(kInsertInvoice, {"INV-202601-0001"}));
  // Saves 17 under this name, and the next step's "$ref:invoiceId" is bound as that number.
  bill.back()["saveLastIdAs"] = "invoiceId";
  bill.push_back(step(kInsertItem, {"$ref:invoiceId", 1, "Pen", 2, 50.0, 100.0}));
  bill.push_back(activity("Invoice Created"));

  Reply reply = run(bill);
  ASSERT_TRUE(reply.ok) << reply.error;
  // Comparing the text instead of the values also fixes the key order and the compact form of the
  // reply.
  EXPECT_EQ(dump_compact(reply.value),
            R"({"results":[{"lastInsertId":17,"rowsAffected":1},{"lastInsertId":2,"rowsAffected":1},)"
            R"({"lastInsertId":1,"rowsAffected":1}],"savedIds":{"invoiceId":17}})");
  // Read through the other connection, so the rows are found only if the engine really committed.
  EXPECT_EQ(page_.text("SELECT invoice_number FROM invoices WHERE id = 17"), "INV-202601-0001");
  EXPECT_EQ(page_.integer("SELECT invoice_id FROM invoice_items WHERE id = 2"), 17);
  EXPECT_EQ(rows("activity_logs"), 1);
}

// The first name is saved without its spaces, or the reference in the second step would not find
// it. A name with nothing left after trimming adds no entry to savedIds, yet its step runs as
// usual.
TEST_F(TransactionEngine, SavedNamesAreTrimmedAndBlankNamesSaveNothing) {
  Json steps = Json::array();
  steps.push_back(step(kInsertInvoice, {"INV-1"}));
  steps.back()["saveLastIdAs"] = "  invoiceId  ";
  steps.push_back(step(kInsertItem, {"$ref:invoiceId", 1, "Pen", 1, 1.0, 1.0}));
  steps.back()["saveLastIdAs"] = "   ";
  steps.push_back(activity("Invoice Created"));
  steps.back()["saveLastIdAs"] = "\u3000\u00a0log\u2003\n";  // Unicode spaces count too

  Reply reply = run(steps);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value["savedIds"], Json::parse(R"({"invoiceId": 1, "log": 1})"));
  EXPECT_EQ(page_.integer("SELECT invoice_id FROM invoice_items"), 1);
}

// lastInsertId belongs to the connection, not to the step or the table. It therefore starts at 0
// although `page_` has already inserted two logs, and it stays at 3 through the statements that
// follow the one INSERT.
TEST_F(TransactionEngine, IdsAndCountsFollowTheConnection) {
  page_.exec("INSERT INTO activity_logs (action) VALUES ('seed'), ('seed')");
  Json steps = Json::array();
  // nothing inserted on the engine's fresh connection yet
  steps.push_back(step("UPDATE products SET stock = stock + 1 WHERE id = 1"));
  // Gets id 3, after the two seeded rows.
  steps.push_back(activity("a"));
  // an UPDATE after an INSERT saves the INSERT's id
  steps.push_back(step("UPDATE products SET stock = stock + 1"));
  steps.back()["saveLastIdAs"] = "afterUpdate";
  // a statement that changes no rows reports 0, not the previous statement's count
  steps.push_back(step("CREATE TABLE scratch (x)"));
  steps.push_back(step("UPDATE products SET stock = 0 WHERE 0"));

  Reply reply = run(steps);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(dump_compact(reply.value),
            R"({"results":[{"lastInsertId":0,"rowsAffected":1},{"lastInsertId":3,"rowsAffected":1},)"
            R"({"lastInsertId":3,"rowsAffected":2},{"lastInsertId":3,"rowsAffected":0},)"
            R"({"lastInsertId":3,"rowsAffected":0}],"savedIds":{"afterUpdate":3}})");
}

// Text after the first statement is dropped without an error. A step that holds only a comment
// still gets its own result, which keeps results and steps at the same positions; its lastInsertId
// of 1 is carried over from the step before.
TEST_F(TransactionEngine, OnlyTheFirstStatementOfAStepRuns) {
  Json steps = Json::array();
  steps.push_back(step("INSERT INTO activity_logs (action) VALUES ('one'); INSERT INTO activity_logs (action) "
                       "VALUES ('two')"));
  steps.push_back(step("  -- a step without a statement changes nothing\n"));
  Reply reply = run(steps);
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(rows("activity_logs"), 1);
  EXPECT_EQ(page_.text("SELECT action FROM activity_logs"), "one");
  EXPECT_EQ(reply.value["results"][1], Json::parse(R"({"lastInsertId": 1, "rowsAffected": 0})"));
}

// --- guards --------------------------------------------------------------------

TEST_F(TransactionEngine, FailedStockGuardRollsBackTheInvoice) {
  const char* insufficient = "Insufficient live stock for \"Pen\" (concurrent checkout detected).";
  // Both rounds use the number INV-1, so the second also depends on the first having been rolled
  // back completely.
  for (bool with_error : {true, false}) {
    SCOPED_TRACE(with_error);
    Json bill = Json::array();
    bill.push_back(step(kInsertInvoice, {"INV-1"}));
    bill.back()["saveLastIdAs"] = "invoiceId";
    bill.push_back(step(kInsertItem, {"$ref:invoiceId", 1, "Pen", 5, 1.0, 5.0}));
    bill.push_back(step(kGuardedStockDecrease, {5, 1, 5}));  // only 2 in stock
    // The update changes 0 rows, and 0 is below 1, so the step fails although its SQL ran without
    // error.
    bill.back()["assertMinChanges"] = 1;
    if (with_error) bill.back()["assertError"] = insufficient;
    bill.push_back(activity("Invoice Created"));

    Reply reply = run(bill);
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, with_error ? insufficient : "Required database record was modified or unavailable");
    // The invoice and the item had been inserted before the guard failed, so this covers undoing
    // them; the activity was never reached.
    EXPECT_EQ(rows("invoices") + rows("invoice_items") + rows("activity_logs"), 0);
    EXPECT_EQ(page_.integer("SELECT stock FROM products WHERE id = 1"), 2);
  }
}

TEST_F(TransactionEngine, GuardCountsAreCompared) {
  Json enough = step("UPDATE products SET stock = stock + 1");
  enough["assertMinChanges"] = 2;  // both products change
  Reply reply = run(Json::array({enough}));
  ASSERT_TRUE(reply.ok) << reply.error;

  Json too_many = step("UPDATE products SET stock = stock + 1");
  // The largest unsigned 64-bit number. Compared as a signed value it would turn into -1, and the
  // two changed rows would pass the guard.
  too_many["assertMinChanges"] = 18446744073709551615u;
  reply = run(Json::array({too_many}));
  EXPECT_EQ(reply.error, "Required database record was modified or unavailable");
  // The first run raised Pen from 2 to 3. A 4 here would mean that the failed second run was kept.
  EXPECT_EQ(page_.integer("SELECT stock FROM products WHERE id = 1"), 3);
}

// The first column of the first row has to be an integer above zero. Other types are not
// converted, and a query that gives no row, gets the wrong number of values or fails while running
// counts as a precondition that does not hold.
TEST_F(TransactionEngine, PreconditionHoldsOnlyForAPositiveInteger) {
  struct Case {
    const char* query;
    Json values;
    bool holds;
  };
  // The last query prepares without trouble and fails only when run: abs of -9223372036854775808
  // does not fit a signed 64-bit integer, and SQLite reports an overflow.
  const Case cases[] = {
      {"SELECT COUNT(*) FROM products", Json::array(), true},
      {"SELECT ?", {1}, true},
      {"SELECT stock FROM products WHERE name = ?", {"Ink"}, true},
      {"SELECT 1; SELECT 0", Json::array(), true},
      {"SELECT 1.0", Json::array(), false},
      {"SELECT NULL", Json::array(), false},
      {"SELECT '5'", Json::array(), false},
      {"SELECT x'05'", Json::array(), false},
      {"SELECT 1 WHERE 0", Json::array(), false},
      {"SELECT 0", Json::array(), false},
      {"SELECT -1", Json::array(), false},
      {"SELECT COUNT(*) FROM products WHERE stock > 1000", Json::array(), false},
      {"SELECT ?", Json::array(), false},  // wrong number of values
      {"SELECT ?", {1, 2}, false},
      {"SELECT abs(-9223372036854775807 - 1)", Json::array(), false},  // fails while running
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    Json guarded = activity("guarded");
    guarded["assertQuery"] = c.query;
    guarded["assertValues"] = c.values;
    // The leading step gives the failing cases something to undo: 0 rows means it was rolled back,
    // 2 rows means both steps were committed.
    Reply reply = run(Json::array({activity("before"), guarded}));
    if (c.holds) {
      EXPECT_TRUE(reply.ok) << reply.error;
      EXPECT_EQ(rows("activity_logs"), 2);
    } else {
      EXPECT_EQ(reply.error, "Transaction precondition failed");
      EXPECT_EQ(rows("activity_logs"), 0);
    }
    // Cases that hold commit their two rows, which would spoil the next count.
    page_.exec("DELETE FROM activity_logs");
  }
}

TEST_F(TransactionEngine, PreconditionMessagesAndReferences) {
  Json own_error = activity("x");
  own_error["assertQuery"] = "SELECT 0";
  own_error["assertError"] = "";
  EXPECT_EQ(run(Json::array({own_error})).error, "");  // the step's own text, even an empty one

  own_error["assertError"] = "Invoice was changed on another counter";
  EXPECT_EQ(run(Json::array({own_error})).error, "Invoice was changed on another counter");

  // assertValues without assertQuery are not looked at, not even for references
  Json unchecked = activity("unchecked");
  unchecked["assertValues"] = {"$ref:nothing"};
  EXPECT_TRUE(run(Json::array({unchecked})).ok);

  // The invoice is not yet committed when the second step's precondition counts it. The count is 1
  // because the query runs on the same connection, and the reference in assertValues is resolved
  // as one in `values` would be.
  Json first = step(kInsertInvoice, {"INV-9"});
  first["saveLastIdAs"] = "invoiceId";
  Json by_reference = activity("by reference");
  by_reference["assertQuery"] = "SELECT COUNT(*) FROM invoices WHERE id = ?";
  by_reference["assertValues"] = {"$ref:invoiceId"};
  Reply reply = run(Json::array({first, by_reference}));
  EXPECT_TRUE(reply.ok) << reply.error;
}

// --- failures ------------------------------------------------------------------

TEST_F(TransactionEngine, FailingStepsRollBackEverything) {
  struct Case {
    Json failing;
    const char* error;
  };
  // These three are built ahead of the table because `step` and `activity` set no assertion
  // fields.
  Json bad_assert_ref = activity("x");
  bad_assert_ref["assertQuery"] = "SELECT ?";
  bad_assert_ref["assertValues"] = {"$ref:nope"};
  Json bad_assert_sql = activity("x");
  bad_assert_sql["assertQuery"] = "SELEC 1";
  Json missing_assert_table = activity("x");
  missing_assert_table["assertQuery"] = "SELECT COUNT(*) FROM nope";
  // Four values for two placeholders are reported as "Got 3", since counting ends at the first
  // value too many. Offsets count from 0: in "UPDATE products SET stock = nope" the unknown name
  // begins at 28. An INSERT with RETURNING is refused like a SELECT, because it yields a row.
  const Case cases[] = {
      {step("SELECT 1"), "Transaction step failed: Execute returned results - did you mean to call query?"},
      {step("INSERT INTO activity_logs (action) VALUES ('r') RETURNING id"),
       "Transaction step failed: Execute returned results - did you mean to call query?"},
      {step("INSERT INTO activity_logs (action, details) VALUES (?, ?)", {1, 2, 3, 4}),
       "Transaction step failed: Wrong number of parameters passed to query. Got 3, needed 2"},
      {step("INSERT INTO activity_logs (action, details) VALUES (?, ?)", {1}),
       "Transaction step failed: Wrong number of parameters passed to query. Got 1, needed 2"},
      {step("INSERT INTO activity_logs (action) VALUES (NULL)"),
       "Transaction step failed: NOT NULL constraint failed: activity_logs.action"},
      {step("INSRT INTO activity_logs VALUES (1)"),
       "Transaction step failed: near \"INSRT\": syntax error in INSRT INTO activity_logs VALUES (1) at offset 0"},
      {step("UPDATE products SET stock = nope"),
       "Transaction step failed: no such column: nope in UPDATE products SET stock = nope at offset 28"},
      // the engine gives no place for a missing table, so none is written
      {step("INSERT INTO nope VALUES (1)"), "Transaction step failed: no such table: nope"},
      {step(kInsertActivity, {"$ref:nope", "", ""}),
       "Transaction reference '$ref:nope' was not produced by a prior step"},
      {bad_assert_ref, "Transaction reference '$ref:nope' was not produced by a prior step"},
      {bad_assert_sql, "Transaction assertion prepare failed: near \"SELEC\": syntax error in SELEC 1 at offset 0"},
      {missing_assert_table, "Transaction assertion prepare failed: no such table: nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // The failing step stands between two good ones, so an empty table shows both that the earlier
    // one was undone and that the later one left nothing.
    Reply reply = run(Json::array({activity("before"), c.failing, activity("after")}));
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(rows("activity_logs"), 0);
  }
}

TEST_F(TransactionEngine, DuplicateDocumentNumberLeavesNothingOfTheBill) {
  page_.exec("INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total) "
             "VALUES ('INV-202601-0001', 'GST', 1, 0, 1)");
  Json bill = Json::array();
  // Placed before the invoice so that a row already exists when the UNIQUE constraint fails in the
  // second step.
  bill.push_back(activity("Invoice Created"));
  bill.push_back(step(kInsertInvoice, {"INV-202601-0001"}));
  bill.back()["saveLastIdAs"] = "invoiceId";
  bill.push_back(step(kInsertItem, {"$ref:invoiceId", 1, "Pen", 1, 1.0, 1.0}));

  Reply reply = run(bill);
  ASSERT_FALSE(reply.ok);
  EXPECT_EQ(reply.error, "Transaction step failed: UNIQUE constraint failed: invoices.invoice_number");
  // The one invoice left is the row seeded above.
  EXPECT_EQ(rows("invoices"), 1);
  EXPECT_EQ(rows("invoice_items") + rows("activity_logs"), 0);
}

TEST_F(TransactionEngine, EmptyListTakesNoLock) {
  TestConnection writer(home_.db_file());
  // BEGIN IMMEDIATE takes the write lock at once, so no write is needed to block other writers.
  writer.exec("BEGIN IMMEDIATE");
  // A begin would wait out the busy time-out and report the lock instead.
  EXPECT_EQ(run(Json::array()).error, "Transaction cannot be empty");
  writer.exec("ROLLBACK");
}

TEST_F(TransactionEngine, WaitsForAWriterThatFinishesWithinTheTimeout) {
  std::promise<void> locked;
  std::thread writer([&] {
    TestConnection connection(home_.db_file());
    connection.exec("BEGIN IMMEDIATE");
    connection.exec("INSERT INTO activity_logs (action) VALUES ('other counter')");
    // Signalled only once the lock is held. Otherwise the engine could begin first and the test
    // would pass without any waiting.
    locked.set_value();
    // One second is well inside the 5,000 ms time-out, so the engine's begin has to succeed after
    // the COMMIT.
    std::this_thread::sleep_for(1s);
    connection.exec("COMMIT");
  });
  locked.get_future().wait();
  Reply reply = run(Json::array({activity("ours")}));
  // Joined before the checks: destroying a std::thread that is still joinable ends the program.
  writer.join();
  EXPECT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(rows("activity_logs"), 2);
}

TEST_F(TransactionEngine, WriterHoldingTheLockBeyondTheTimeoutGivesTheBeginError) {
  TestConnection writer(home_.db_file());
  writer.exec("BEGIN IMMEDIATE");
  // A steady clock, so that a change of the system time cannot distort the measured wait.
  auto started = std::chrono::steady_clock::now();
  Reply reply = run(Json::array({activity("ours")}));
  auto waited = std::chrono::steady_clock::now() - started;
  writer.exec("ROLLBACK");

  EXPECT_EQ(reply.error, "Failed to begin database transaction: database is locked");
  // The half second of slack keeps small timing differences from failing the test.
  EXPECT_GE(waited, 4500ms);  // the busy time-out of 5,000 ms was waited out
  EXPECT_EQ(rows("activity_logs"), 0);
}

// --- the command's argument ----------------------------------------------------

TEST_F(TransactionEngine, CommandArgumentErrors) {
  struct Case {
    const char* args;
    const char* error;
  };
  // The expected texts have no line and column, as the argument is handed over already parsed. A
  // null is not taken for an empty list. The last entry needs the `json` delimiter because its SQL
  // contains `)"`, which would end a plain raw string.
  const Case cases[] = {
      {R"({})", "command execute_db_transaction missing required key steps"},
      {R"({"step": []})", "command execute_db_transaction missing required key steps"},
      {R"({"steps": [{"values": []}]})",
       "invalid args `steps` for command `execute_db_transaction`: missing field `query`"},
      {R"({"steps": null})",
       "invalid args `steps` for command `execute_db_transaction`: invalid type: null, expected a sequence"},
      {R"json({"steps": [{"query": "INSERT INTO activity_logs (action) VALUES ('x')", "assertMinChanges": -1}]})json",
       "invalid args `steps` for command `execute_db_transaction`: invalid value: integer `-1`, expected u64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Reply reply = execute_db_transaction_command(Json::parse(c.args));
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, c.error);
  }
  EXPECT_EQ(rows("activity_logs"), 0);
}

TEST_F(TransactionEngine, RunLeavesTheCallersConnectionOpenAndOutsideATransaction) {
  auto db = open_database();
  ASSERT_TRUE(db.ok()) << db.error();
  // The second step is refused for returning rows, so the failure comes after the transaction has
  // begun and inserted a row.
  auto steps = read_transaction_steps(Json::array({activity("a"), step("SELECT 1")}));
  ASSERT_TRUE(steps.ok()) << steps.error();
  EXPECT_FALSE(run_db_transaction(db.value().get(), steps.value()).ok());
  // Non-zero means that no transaction is open, so the rollback has taken place.
  EXPECT_NE(sqlite3_get_autocommit(db.value().get()), 0);

  // Runs again on the same connection; a transaction left open by the failure would make this
  // BEGIN fail.
  steps = read_transaction_steps(Json::array({activity("b")}));
  auto result = run_db_transaction(db.value().get(), steps.value());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_NE(sqlite3_get_autocommit(db.value().get()), 0);
  // Only "b" is there, as "a" went with the rollback.
  EXPECT_EQ(rows("activity_logs"), 1);
}

}  // namespace
}  // namespace tarvenix
