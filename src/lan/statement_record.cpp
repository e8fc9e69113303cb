#include "lan/statement_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "db/statement.h"
#include "lan/lan_database.h"

namespace tarvenix::lan {
namespace {

std::mutex g_lock;
std::string g_path;  // empty: no record
bool g_schema_written = false;

// The CREATE statements of the database the server answers from, in the
// order the schema holds them; empty when it cannot be read.
Json schema_statements() {
  Json out = Json::array();
  auto db = open_lan_database();
  if (!db.ok()) return out;
  auto statement = prepare_first(db.value().get(),
                                 "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' "
                                 "ORDER BY rowid");
  if (!statement.ok() || !statement.value()) return out;
  while (sqlite3_step(statement.value().get()) == SQLITE_ROW) {
    out.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement.value().get(), 0))));
  }
  return out;
}

// One line, in one write: the harnesses of parallel tests append to one file.
void append_line(const Json& record) {
  std::string line = dump_compact(record) + "\n";
  int fd = ::open(g_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  for (std::size_t done = 0; done < line.size();) {
    ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

void record_page_statements_to(std::string path) {
  std::lock_guard lock(g_lock);
  g_path = std::move(path);
  g_schema_written = false;
}

bool page_statements_recorded() {
  std::lock_guard lock(g_lock);
  return !g_path.empty();
}

void record_page_statement(SqlMode mode, const std::optional<std::string>& role, const std::string& sql,
                           const Json& values) {
  std::lock_guard lock(g_lock);
  if (g_path.empty()) return;
  if (!g_schema_written) {
    append_line(Json{{"schema", schema_statements()}});
    g_schema_written = true;
  }
  append_line(Json{{"mode", mode == SqlMode::ReadOnly ? "read" : "write"},
                   {"role", role ? Json(*role) : Json(nullptr)},
                   {"sql", sql},
                   {"values", values}});
}

}  // namespace tarvenix::lan
