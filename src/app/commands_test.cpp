/*
 * Runs the command table's entries through a real Invoker and checks the exact error texts, files
 * and JSON that come back. Each test gets a fresh fixture, which fills the table and then sends
 * requests through call(), where the asynchronous reply becomes a plain return value. Refused
 * requests must leave neither a file nor a database behind; accepted ones are judged by the bytes
 * on disk or by the reply's compact JSON.
 */
#include "app/commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>

#include "app/host.h"
#include "core/task_runtime.h"
#include "db/test_support.h"

namespace tarvenix {
namespace {

using namespace std::chrono_literals;
using testing::TempDataHome;

// Reads raw characters, so whitespace and zero bytes survive. A file that cannot be opened gives
// an empty string, the same as an empty file.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program's command table behind the real invoker, called as the page in
// window "main" calls it.
class ProgramCommands : public ::testing::Test {
 protected:
  // The members are all built before this body runs, so the table's lambdas can keep references to
  // runtime_ and config_. The invoker is constructed on a table that is still empty and filled
  // here.
  ProgramCommands() { register_commands(table_, runtime_, config_); }

  // Blocks until the reply callback has fulfilled the promise, or gives up after ten seconds with
  // the error "no reply", so that a lost reply fails a test instead of hanging it.
  Reply call(const std::string& cmd, const Json& args) {
    // Shared with the callback: a reply that comes after the timeout still finds a live promise,
    // although this call has returned.
    auto done = std::make_shared<std::promise<Reply>>();
    auto reply = done->get_future();
    invoker_.invoke(cmd, args, CallOrigin{true, "main", "main"}, [done](Reply r) { done->set_value(std::move(r)); });
    if (reply.wait_for(10s) != std::future_status::ready) return Reply::failure("no reply");
    return reply.get();
  }

  TempDataHome home_;
  AppConfig config_;
  CommandTable table_;
  TaskRuntime runtime_{1, 1};
  Invoker invoker_{table_, runtime_};
};

// For save_file_to_path, `path` is read before `contents`, and both before the file is opened.
// With a null path and the byte 256 together, the path's error is therefore the one expected.
TEST_F(ProgramCommands, RefusedRequestsDoNotRunTheBody) {
  const auto target = home_.root() / "out.bin";
  const std::string path = target.string();
  struct Case {
    const char* cmd;
    Json args;
    std::string error;
  };
  const Case cases[] = {
      // transaction steps
      {"execute_db_transaction", Json::object(), "command execute_db_transaction missing required key steps"},
      {"execute_db_transaction", Json::parse(R"({"steps":[{"values":[1]}]})"),
       "invalid args `steps` for command `execute_db_transaction`: missing field `query`"},
      {"execute_db_transaction", Json::binary({1, 2}),
       "command execute_db_transaction expected a value for key steps but the IPC call used a bytes payload"},
      // saving a file
      {"save_file_to_path", {{"contents", {72}}}, "command save_file_to_path missing required key path"},
      {"save_file_to_path", {{"path", path}}, "command save_file_to_path missing required key contents"},
      {"save_file_to_path", {{"path", path}, {"contents", {72, 256}}},
       "invalid args `contents` for command `save_file_to_path`: invalid value: integer `256`, expected u8"},
      {"save_file_to_path", {{"path", nullptr}, {"contents", {256}}},
       "invalid args `path` for command `save_file_to_path`: invalid type: null, expected a string"},
      // updates
      {"download_update_installer", {{"version", "1.2.0"}}, "command download_update_installer missing required key url"},
      {"download_update_installer", {{"url", "https://x.example/s.exe"}, {"version", nullptr}},
       "invalid args `version` for command `download_update_installer`: invalid type: null, expected a string"},
      {"apply_update_and_restart", {{"installerPath", "/x.exe"}},
       "command apply_update_and_restart missing required key targetVersion"},
      {"apply_update_and_restart", {{"installerPath", "/x.exe"}, {"targetVersion", "1.2.0"}, {"fixes", {1}}},
       "invalid args `fixes` for command `apply_update_and_restart`: invalid type: integer `1`, expected a string"},
      // names match exactly
      {"Save_File_To_Path", {{"path", path}, {"contents", {72}}}, "Command Save_File_To_Path not found"},
      {"EXECUTE_DB_TRANSACTION", Json::object(), "Command EXECUTE_DB_TRANSACTION not found"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.cmd, c.args).error, c.error) << c.cmd << " " << dump_compact(c.args);
  // The target was named in several refused requests, so its absence shows that none of them got
  // as far as opening it.
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_FALSE(std::filesystem::exists(home_.db_file()));
}

// Saves three times to one path: two bytes, then three, then none.
TEST_F(ProgramCommands, SaveFileWritesExactlyTheBytes) {
  const auto target = home_.root() / "receipt.bin";
  Reply r = call("save_file_to_path", {{"path", target.string()}, {"contents", {72, 105}}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, nullptr);
  EXPECT_EQ(file_text(target), "Hi");
  // An existing, longer file is replaced, not overwritten in place.
  ASSERT_TRUE(call("save_file_to_path", {{"path", target.string()}, {"contents", {0, 255, 10}}}).ok);
  // The length is given because the first byte is zero; without it the expected string would end
  // there and be empty.
  EXPECT_EQ(file_text(target), std::string("\0\xff\n", 3));
  ASSERT_TRUE(call("save_file_to_path", {{"path", target.string()}, {"contents", Json::array()}}).ok);
  // Opening with O_TRUNC already empties the file, so the write loop has nothing to do for an
  // empty array. The size is asked for directly, since file_text() would also return "" for a
  // missing file.
  EXPECT_EQ(std::filesystem::file_size(target), 0u);
}

// Each path makes open() itself fail, so the error comes before a single byte is written.
TEST_F(ProgramCommands, SaveFileAnswersTheSystemsText) {
  const auto missing_folder = home_.root() / "no-such-folder" / "out.bin";
  const auto plain_file = home_.root() / "plain";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // cases use it as a folder.
  std::ofstream(plain_file) << "x";
  const std::pair<std::filesystem::path, const char*> cases[] = {
      {missing_folder, "No such file or directory (os error 2)"},
      {home_.root(), "Is a directory (os error 21)"},
      {plain_file / "below", "Not a directory (os error 20)"},
      {"", "No such file or directory (os error 2)"},
  };
  for (const auto& [path, error] : cases)
    EXPECT_EQ(call("save_file_to_path", {{"path", path.string()}, {"contents", {1}}}).error, error) << path;
  EXPECT_FALSE(std::filesystem::exists(missing_folder.parent_path()));
}

// The inserted 5 goes into an ordinary column; the row id is 1, and that is what `saveLastIdAs`
// stores under "row". The reply is compared as text, so key order counts too.
TEST_F(ProgramCommands, TransactionReachesTheEngine) {
  Json steps = Json::parse(R"json([{"query":"CREATE TABLE t (n INTEGER)"},
                                   {"query":"INSERT INTO t VALUES (?)","values":[5],"saveLastIdAs":"row"}])json");
  Reply r = call("execute_db_transaction", {{"steps", steps}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(dump_compact(r.value),
            R"({"results":[{"lastInsertId":0,"rowsAffected":0},{"lastInsertId":1,"rowsAffected":1}],)"
            R"("savedIds":{"row":1}})");
}

}  // namespace
}  // namespace tarvenix
