#include "shell/plugins/sql.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/command_args.h"
#include "core/task_runtime.h"
#include "db/database.h"
#include "db/db_path.h"
#include "db/statement.h"
#include "db/transaction_records.h"
#include "shell/plugins/sql_rows.h"

namespace tarvenix {
namespace {

constexpr std::string_view kScheme = "sqlite:";

std::string not_loaded(std::string_view db) {
  if (db.rfind(kScheme, 0) == 0) db.remove_prefix(kScheme.size());
  return "database " + std::string(db) + " not loaded";
}

// Work for a connection's thread, and where its reply goes. The connection is
// empty until a load has opened it.
struct SqlJob {
  std::function<Reply(Connection&)> run;
  Responder respond;
};

// The thread that owns one database name's connection. It runs the jobs posted
// to it one at a time, in order; opening is a job too, so a load and the calls
// behind it keep their order. The connection never leaves this thread.
class ConnectionThread {
 public:
  ConnectionThread() : thread_([this] { loop(); }) {}
  ~ConnectionThread() {
    finish();
    thread_.join();
  }
  ConnectionThread(const ConnectionThread&) = delete;
  ConnectionThread& operator=(const ConnectionThread&) = delete;

  void post(SqlJob job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

  // Lets the thread end once the jobs posted so far have run; it closes the
  // connection on its way out.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      finishing_ = true;
    }
    wake_.notify_one();
  }

  bool ended() const { return ended_; }

 private:
  void loop() {
    Connection connection;
    for (;;) {
      SqlJob job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return finishing_ || !jobs_.empty(); });
        if (jobs_.empty()) break;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      // A job that throws still answers its call, and the thread lives on.
      job.respond(run_guarded([&] { return job.run(connection); }));
    }
    connection.reset();
    ended_ = true;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<SqlJob> jobs_;
  bool finishing_ = false;
  std::atomic<bool> ended_{false};
  std::thread thread_;  // last, so that it starts after the members it uses
};

// Opens a page database the way the host opens its own connections, without
// settings: the page sets its pragmas itself.
Result<Connection> open_page_database(const std::string& file_name) {
  auto dir = app_data_dir();
  if (!dir.ok()) return Failure{"Failed to resolve app_data_dir: " + dir.error()};
  ensure_private_dir(dir.value());
  auto path = dir.value() / file_name;
  auto db = open_host_connection(path);
  if (!db.ok()) return Failure{"Failed to open database at " + as_string_literal(path.string()) + ": " + db.error()};
  return db;
}

// `values`: an array of any JSON values, bound without id references; absent
// or null binds none.
Result<std::vector<SqlValue>> read_values(const CommandArgs& reader, const Json& args) {
  std::vector<SqlValue> out;
  auto it = args.find("values");
  if (it == args.end() || it->is_null()) return out;
  if (!it->is_array()) {
    return Failure{reader.invalid("values", "invalid type: " + describe_json_value(*it) + ", expected a sequence")};
  }
  out.reserve(it->size());
  for (const auto& value : *it) out.push_back(json_to_sql_value(value));
  return out;
}

Result<Statement> prepare_bound(sqlite3* db, const std::string& query, const std::vector<SqlValue>& values) {
  auto statement = prepare_first(db, query);
  if (!statement.ok()) return statement;
  auto bound = bind_values(db, statement.value().get(), values);
  if (!bound.ok()) return Failure{bound.error()};
  return statement;
}

// Runs the statement to its end, passing over any rows, so that PRAGMAs and
// statements with RETURNING work here too. Only the changes this statement
// made count: the engine's own per-statement count would repeat the last
// INSERT/UPDATE/DELETE's after any other kind of statement.
Reply run_execute(sqlite3* db, const std::string& query, const std::vector<SqlValue>& values) {
  auto statement = prepare_bound(db, query, values);
  if (!statement.ok()) return Reply::failure(statement.error());
  sqlite3_int64 before = sqlite3_total_changes64(db);
  if (sqlite3_stmt* s = statement.value().get()) {
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(s);
    if (rc != SQLITE_DONE) return Reply::failure(engine_message(db));
  }
  return Reply::success(Json{{"rowsAffected", sqlite3_total_changes64(db) - before},
                             {"lastInsertId", sqlite3_last_insert_rowid(db)}});
}

Reply run_select(sqlite3* db, const std::string& query, const std::vector<SqlValue>& values, RowShape shape) {
  auto statement = prepare_bound(db, query, values);
  if (!statement.ok()) return Reply::failure(statement.error());
  sqlite3_stmt* s = statement.value().get();
  if (s == nullptr) return Reply::success(shape == RowShape::Arrays ? Json::array({Json::array()}) : Json::array());
  auto rows = encode_rows(db, s, kRowChunkBytes, shape);
  if (!rows.ok()) return Reply::failure(rows.error());
  return Reply::success_encoded(std::move(rows).value());
}

class SqlPlugin : public Plugin {
 public:
  std::string_view name() const override { return "sql"; }

  bool call(std::string_view command, const Json& args, Responder respond) override {
    CommandArgs reader("plugin:sql|" + std::string(command), args);
    if (command == "load") load(reader, respond);
    else if (command == "execute") statement(false, reader, args, respond);
    else if (command == "select") statement(true, reader, args, respond);
    else if (command == "close") close(reader, respond);
    else return false;
    return true;
  }

  // Lets every connection's thread finish what the page has queued, then
  // closes the connections and joins the threads.
  void on_exit() override {
    decltype(open_) open;
    decltype(closing_) closing;
    {
      std::lock_guard lock(mutex_);
      open.swap(open_);
      closing.swap(closing_);
    }
    for (auto& entry : open) entry.second->finish();
  }

 private:
  void load(const CommandArgs& reader, Responder& respond) {
    auto db = reader.required_text("db");
    if (!db) return respond(Reply::failure(db.error));
    auto file = sql_database_file(*db);
    if (!file.ok()) return respond(Reply::failure(file.error()));
    std::lock_guard lock(mutex_);
    auto& thread = open_[*db];
    if (!thread) {
      try {
        thread = std::make_unique<ConnectionThread>();
      } catch (const std::exception& e) {
        open_.erase(*db);
        return respond(Reply::failure(std::string("Failed to start the database thread: ") + e.what()));
      }
    }
    // A failed open leaves the name's thread without a connection: later
    // calls answer "not loaded" and a later load tries again.
    thread->post({[name = *db, file = file.value()](Connection& connection) {
                    if (!connection) {
                      auto opened = open_page_database(file);
                      if (!opened.ok()) return Reply::failure(opened.error());
                      connection = std::move(opened).value();
                    }
                    return Reply::success(name);
                  },
                  std::move(respond)});
  }

  void statement(bool select, const CommandArgs& reader, const Json& args, Responder& respond) {
    auto db = reader.required_text("db");
    if (!db) return respond(Reply::failure(db.error));
    auto query = reader.required_text("query");
    if (!query) return respond(Reply::failure(query.error));
    auto values = read_values(reader, args);
    if (!values.ok()) return respond(Reply::failure(values.error()));
    // `arrays: true` on a select: the rows as arrays after one array of their keys.
    auto arrays = reader.optional_bool("arrays");
    if (!arrays) return respond(Reply::failure(arrays.error));
    RowShape shape = (*arrays).value_or(false) ? RowShape::Arrays : RowShape::Objects;
    std::lock_guard lock(mutex_);
    auto it = open_.find(*db);
    if (it == open_.end()) return respond(Reply::failure(not_loaded(*db)));
    it->second->post({[select, shape, name = *db, query = *query, values = std::move(values).value()](Connection& connection) {
                        if (!connection) return Reply::failure(not_loaded(name));
                        return select ? run_select(connection.get(), query, values, shape)
                                      : run_execute(connection.get(), query, values);
                      },
                      std::move(respond)});
  }

  void close(const CommandArgs& reader, Responder& respond) {
    auto arg = reader.optional_text("db");
    if (!arg) return respond(Reply::failure(arg.error));
    const std::optional<std::string>& db = *arg;
    std::lock_guard lock(mutex_);
    std::erase_if(closing_, [](const auto& thread) { return thread->ended(); });
    if (db) {
      auto it = open_.find(*db);
      if (it == open_.end()) return respond(Reply::failure(not_loaded(*db)));
      retire(std::move(it->second), std::move(respond));
      open_.erase(it);
      return;
    }
    if (open_.empty()) return respond(Reply::success(true));
    // One answer for all: the last connection to close gives it.
    auto remaining = std::make_shared<std::atomic<std::size_t>>(open_.size());
    Responder each = [remaining, respond = std::move(respond)](Reply) {
      if (remaining->fetch_sub(1) == 1) respond(Reply::success(true));
    };
    for (auto& entry : open_) retire(std::move(entry.second), each);
    open_.clear();
  }

  // Closes the connection after the calls queued before this one; the thread
  // is joined later, so the window never waits for those calls.
  void retire(std::unique_ptr<ConnectionThread> thread, Responder respond) {
    thread->post({[](Connection& connection) {
                    connection.reset();
                    return Reply::success(true);
                  },
                  std::move(respond)});
    thread->finish();
    closing_.push_back(std::move(thread));
  }

  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<ConnectionThread>, std::less<>> open_;
  std::vector<std::unique_ptr<ConnectionThread>> closing_;
};

bool letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

Result<std::string> sql_database_file(std::string_view db) {
  auto refused = [db] {
    return Failure{"invalid database " + as_string_literal(db) +
                   ": expected \"sqlite:\" and a plain .db, .sqlite or .sqlite3 file name in the app data folder"};
  };
  if (db.rfind(kScheme, 0) != 0) return refused();
  std::string_view file = db.substr(kScheme.size());
  // A leading letter or digit keeps out ".", "..", hidden names and ":memory:";
  // without "/" or ":" no path or URI gets through. The ending keeps out the
  // live database's "-wal", "-shm" and "-journal" companions and the other
  // files of the folder, which a connection of their own would damage.
  if (file.empty() || !letter_or_digit(file.front())) return refused();
  for (char c : file)
    if (!letter_or_digit(c) && c != '.' && c != '_' && c != '-') return refused();
  if (!file.ends_with(".db") && !file.ends_with(".sqlite") && !file.ends_with(".sqlite3")) return refused();
  return std::string(file);
}

std::unique_ptr<Plugin> make_sql_plugin() { return std::make_unique<SqlPlugin>(); }

}  // namespace tarvenix
