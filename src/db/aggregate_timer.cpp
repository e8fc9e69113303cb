// Times statements in the engine itself, on one connection kept open to a
// database file that another process (the harness host) has open as well:
// the baselines of the reports benchmark, which sets each screen's time
// beside the fastest statement of the same figures.
//
//   db_aggregate_timer <database file>
//
// Reads one request a line on standard input, {"sql": "...", "values": [...],
// "runs": n}, and answers each with one line on standard output:
// {"ms": [...], "columns": [...], "rows": [[...], ...]}, or {"error": "..."}.
// The statement is prepared once; each run binds, steps to its last row and
// resets, so a time is the engine's work alone (no parsing, no transfer). The
// rows are those of the last run. End of input ends the program.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

json column_value(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    case SQLITE_NULL:
      return nullptr;
    default:
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                         static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
  }
}

int bind_value(sqlite3_stmt* statement, int index, const json& value) {
  if (value.is_null()) return sqlite3_bind_null(statement, index);
  if (value.is_number_integer()) return sqlite3_bind_int64(statement, index, value.get<sqlite3_int64>());
  if (value.is_number()) return sqlite3_bind_double(statement, index, value.get<double>());
  const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
  return sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

json run(sqlite3* db, const json& request) {
  const std::string sql = request.at("sql").get<std::string>();
  const json values = request.value("values", json::array());
  const int runs = request.value("runs", 1);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    return {{"error", sqlite3_errmsg(db)}};
  }
  json result = {{"ms", json::array()}, {"columns", json::array()}, {"rows", json::array()}};
  for (int c = 0; c < sqlite3_column_count(statement); ++c) result["columns"].push_back(sqlite3_column_name(statement, c));
  for (int r = 0; r < runs; ++r) {
    json rows = json::array();
    const auto start = std::chrono::steady_clock::now();
    int rc = SQLITE_OK;
    for (std::size_t i = 0; i < values.size() && rc == SQLITE_OK; ++i) rc = bind_value(statement, static_cast<int>(i) + 1, values[i]);
    std::vector<json> row;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
      rc = sqlite3_step(statement);
      if (rc != SQLITE_ROW) break;
      row.clear();
      for (int c = 0; c < sqlite3_column_count(statement); ++c) row.push_back(column_value(statement, c));
      rows.push_back(row);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (rc != SQLITE_DONE) {
      const json failed = {{"error", sqlite3_errmsg(db)}};
      sqlite3_finalize(statement);
      return failed;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    result["ms"].push_back(ms);
    result["rows"] = std::move(rows);
  }
  sqlite3_finalize(statement);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: db_aggregate_timer <database file>\n");
    return 2;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s: %s\n", argv[1], sqlite3_errmsg(db));
    return 1;
  }
  sqlite3_busy_timeout(db, 5000);
  std::string line;
  while (std::getline(std::cin, line)) {
    json answer;
    try {
      answer = run(db, json::parse(line));
    } catch (const std::exception& error) {
      answer = {{"error", error.what()}};
    }
    std::cout << answer.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
  }
  sqlite3_close(db);
  return 0;
}
