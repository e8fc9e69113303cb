#include "shell/plugins/sql_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "core/json.h"
#include "core/reply.h"
#include "db/statement.h"

namespace tarvenix {
namespace {

struct Db {
  Db() { sqlite3_open(":memory:", &db); }
  ~Db() { sqlite3_close(db); }
  sqlite3* db = nullptr;
};

// The rows as the JSON library writes them from a tree of row objects: the
// text the page received before rows were written directly.
std::string through_a_tree(sqlite3_stmt* s) {
  Json rows = Json::array();
  while (sqlite3_step(s) == SQLITE_ROW) {
    Json row = Json::object();
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      Json value;
      switch (sqlite3_column_type(s, i)) {
        case SQLITE_INTEGER: value = sqlite3_column_int64(s, i); break;
        case SQLITE_FLOAT: value = sqlite3_column_double(s, i); break;
        case SQLITE_TEXT:
          value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                              static_cast<std::size_t>(sqlite3_column_bytes(s, i)));
          break;
        case SQLITE_BLOB: {
          value = Json::array();
          const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, i));
          for (int k = 0; k < sqlite3_column_bytes(s, i); ++k) value.push_back(bytes[k]);
          break;
        }
        default: value = nullptr;
      }
      row[sqlite3_column_name(s, i)] = std::move(value);
    }
    rows.push_back(std::move(row));
  }
  return dump_compact(rows);
}

std::string without_newlines(std::string text) {
  std::erase(text, '\n');
  return text;
}

TEST(SqlRows, TextIsTheJsonLibrarysForAwkwardValues) {
  Db db;
  const char* queries[] = {
      // integers at their limits, reals of every form, text of every kind
      "SELECT 9223372036854775807 AS big, -9223372036854775808 AS small, 0 AS zero, -1 AS neg",
      "SELECT 0.1 AS a, -0.0 AS b, 1.0 AS c, 1e300 AS d, 1e-7 AS e, 5e-324 AS f, 123456789012345678.0 AS g, "
      "9e999 AS inf, -9e999 AS ninf, 2.5e15 AS h, 1e16 AS i, 0.0001 AS j, 0.00001 AS k, 100.0 AS l",
      "SELECT '' AS empty, 'plain' AS p, '₹ 1,250.00 — नमस्ते 😀' AS unicode, 'a\"b\\c/d' AS quotes, "
      "char(1, 8, 9, 10, 12, 13, 31, 127) AS controls, 'nul:' || char(0) || ':end' AS nul, char(65533) AS fffd",
      // what is not UTF-8: stray, overlong, surrogate, truncated and too-large sequences
      "SELECT CAST(x'ff41' AS TEXT) AS a, CAST(x'c0af' AS TEXT) AS b, CAST(x'eda080' AS TEXT) AS c, "
      "CAST(x'41e282' AS TEXT) AS d, CAST(x'f4908080' AS TEXT) AS e, CAST(x'e0a080f09f9880' AS TEXT) AS f",
      "SELECT NULL AS n, x'' AS empty_blob, x'00ff10' AS blob, zeroblob(3) AS zeros",
      // names: repeated (first place, last value), quoted, empty, unicode
      "SELECT 1 AS a, 2 AS b, 3 AS a, 4 AS \"\", 5 AS \"say \"\"hi\"\"\", 6 AS \"मूल्य\", 7 AS \"__proto__\"",
      // no rows, and many rows of mixed kinds
      "SELECT 1 AS x WHERE 0",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
      "SELECT i, i * 1.5 AS r, 'row ' || i AS t, CASE WHEN i % 3 = 0 THEN NULL ELSE i END AS maybe FROM n",
  };
  for (const char* query : queries) {
    auto expected = prepare_first(db.db, query);
    auto encoded = prepare_first(db.db, query);
    ASSERT_TRUE(expected.ok() && encoded.ok()) << query;
    // Small chunks, so that the long query is cut many times.
    auto text = encode_rows(db.db, encoded.value().get(), 64);
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(without_newlines(text.value()), through_a_tree(expected.value().get())) << query;
  }
}

// The same rows as arrays after their keys: each object rebuilt from them is
// the object the plain shape writes, for every kind of value and name.
TEST(SqlRows, ArraysAfterTheKeysHoldTheObjectsValues) {
  Db db;
  const char* queries[] = {
      "SELECT 9223372036854775807 AS big, 0.1 AS a, -0.0 AS b, 9e999 AS inf, '₹ नमस्ते \"q\"' AS t, NULL AS n, x'00ff' AS blob",
      "SELECT 1 AS a, 2 AS b, 3 AS a, 4 AS \"\", 7 AS \"__proto__\"",
      "SELECT 1 AS x WHERE 0",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) SELECT i, 'row ' || i AS t FROM n",
  };
  for (const char* query : queries) {
    auto objects = prepare_first(db.db, query);
    auto arrays = prepare_first(db.db, query);
    ASSERT_TRUE(objects.ok() && arrays.ok()) << query;
    auto object_text = encode_rows(db.db, objects.value().get(), 64);
    auto array_text = encode_rows(db.db, arrays.value().get(), 64, RowShape::Arrays);
    ASSERT_TRUE(object_text.ok() && array_text.ok()) << query;
    Json table = Json::parse(array_text.value());
    ASSERT_TRUE(table.is_array() && !table.empty()) << query;
    Json rebuilt = Json::array();
    for (std::size_t r = 1; r < table.size(); ++r) {
      ASSERT_EQ(table[r].size(), table[0].size()) << query;
      Json row = Json::object();
      for (std::size_t k = 0; k < table[0].size(); ++k) row[table[0][k].get<std::string>()] = table[r][k];
      rebuilt.push_back(std::move(row));
    }
    EXPECT_EQ(dump_compact(rebuilt), without_newlines(object_text.value())) << query;
  }
}

TEST(SqlRows, ChunksAreWholeRowsAtTheCommaBetweenThem) {
  Db db;
  auto statement = prepare_first(db.db,
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                                 "SELECT i, 'line\nbreak' AS t FROM n");
  ASSERT_TRUE(statement.ok());
  auto text = encode_rows(db.db, statement.value().get(), 200);
  ASSERT_TRUE(text.ok());
  // Each piece between "\n," separators reads as rows of its own, in order.
  std::string all = text.value();
  ASSERT_EQ(all.front(), '[');
  ASSERT_EQ(all.back(), ']');
  std::string inner = all.substr(1, all.size() - 2);
  int next = 1;
  std::size_t pieces = 0;
  for (std::size_t from = 0;;) {
    std::size_t cut = inner.find("\n,", from);
    Json rows = Json::parse("[" + inner.substr(from, cut == std::string::npos ? cut : cut - from) + "]");
    ++pieces;
    EXPECT_LE(dump_compact(rows).size(), 200u + 40u);
    for (const auto& row : rows) EXPECT_EQ(row["i"], next++);
    if (cut == std::string::npos) break;
    from = cut + 2;
  }
  EXPECT_EQ(next, 101);
  EXPECT_GT(pieces, 10u);
}

TEST(SqlRows, AFailingStepIsTheEnginesMessage) {
  Db db;
  auto statement = prepare_first(db.db, "SELECT abs(-9223372036854775807 - 1)");
  ASSERT_TRUE(statement.ok());
  auto text = encode_rows(db.db, statement.value().get());
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "integer overflow");

  // a statement stopped on its way is an error too, never an empty list
  auto endless = prepare_first(db.db, "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c");
  ASSERT_TRUE(endless.ok());
  sqlite3_progress_handler(db.db, 1000, [](void*) { return 1; }, nullptr);
  auto stopped = encode_rows(db.db, endless.value().get());
  sqlite3_progress_handler(db.db, 0, nullptr, nullptr);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "interrupted");
}

TEST(SqlRows, WireTextCarriesTheEncodedRowsOrTheError) {
  EXPECT_EQ(wire_text(Reply::success_encoded("[{\"a\":1}\n,{\"a\":2}]")), "{\"ok\":true,\"value\":[{\"a\":1}\n,{\"a\":2}]}");
  EXPECT_EQ(wire_text(Reply::success(Json{{"b", 2}, {"a", nullptr}})), "{\"ok\":true,\"value\":{\"b\":2,\"a\":null}}");
  EXPECT_EQ(wire_text(Reply::failure("no such table: \"x\"")), "{\"ok\":false,\"error\":\"no such table: \\\"x\\\"\"}");
}

}  // namespace
}  // namespace tarvenix
