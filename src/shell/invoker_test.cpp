/*
 * Drives Invoker with real command tables and task runtimes, and checks which handler a request
 * reaches and what text comes back. The call helper turns the responder into a future and waits on
 * it, so synchronous and asynchronous commands are tested alike. SpyPlugin writes to a list owned
 * by the test, which shows whether a refused request got through.
 */
#include "shell/invoker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/task_runtime.h"

namespace tarvenix {
namespace {

using namespace std::chrono_literals;

const CallOrigin kMain{true, "main", "main"};

// A plug-in that answers every command with its own name and remembers it.
class SpyPlugin : public Plugin {
 public:
  // The list is held by reference and shared by all the spies of a test, so it must outlive the
  // invoker that owns them.
  SpyPlugin(std::string name, std::vector<std::string>& reached) : name_(std::move(name)), reached_(reached) {}
  std::string_view name() const override { return name_; }
  bool call(std::string_view command, const Json&, Responder respond) override {
    reached_.push_back(name_ + "|" + std::string(command));
    respond(Reply::success(std::string(command)));
    return true;
  }

 private:
  std::string name_;
  std::vector<std::string>& reached_;
};

// Waits for one reply; a reply that never comes fails the test instead of hanging it.
Reply await(std::future<Reply>& reply) {
  if (reply.wait_for(10s) != std::future_status::ready) return Reply::failure("no reply");
  return reply.get();
}

Reply call(Invoker& invoker, const std::string& cmd, const CallOrigin& origin) {
  // Invoker copies the responder, and a promise cannot be copied, so it is shared. This also keeps
  // it alive for a reply that comes after the wait has given up.
  auto done = std::make_shared<std::promise<Reply>>();
  auto reply = done->get_future();
  invoker.invoke(cmd, Json::object(), origin, [done](Reply r) { done->set_value(std::move(r)); });
  return await(reply);
}

TEST(Invoker, RefusedCallsNeverReachThePlugin) {
  struct Case {
    const char* cmd;
    CallOrigin origin;
    bool allowed;
  };
  // The last two rows repeat the first row's command with another origin: the same name must be
  // refused when the caller differs.
  const Case cases[] = {
      {"plugin:sql|execute", kMain, true},
      {"plugin:window|set_title", kMain, false},
      {"plugin:shell|open", kMain, true},
      {"plugin:shell|execute", kMain, false},
      {"plugin:app|version", kMain, true},
      {"plugin:app|app_hide", kMain, false},
      {"plugin:log|log", kMain, false},
      {"plugin:sql|execute", {true, "second", "second"}, false},
      {"plugin:sql|execute", {false, "main", "main"}, false},
  };
  CommandTable table;
  TaskRuntime runtime(1, 1);
  Invoker invoker(table, runtime);
  std::vector<std::string> reached;
  for (const char* name : {"sql", "window", "shell", "app", "log"})
    invoker.add_plugin(std::make_unique<SpyPlugin>(name, reached));

  for (const auto& c : cases) {
    reached.clear();
    Reply r = call(invoker, c.cmd, c.origin);
    // Dropping the 7 characters of the prefix turns "plugin:sql|execute" into "sql|execute", the
    // form in which SpyPlugin notes a call.
    std::string key = std::string(c.cmd).substr(7);  // without "plugin:"
    if (c.allowed) {
      EXPECT_TRUE(r.ok) << c.cmd << ": " << r.error;
      EXPECT_EQ(reached, std::vector<std::string>{key}) << c.cmd;
      continue;
    }
    EXPECT_EQ(r.error, "Command " + std::string(c.cmd) + " not allowed by ACL") << c.cmd;
    EXPECT_TRUE(reached.empty()) << c.cmd;
  }
}

// Names must match exactly: a change of case or a trailing space is enough to miss the command.
// The flag shows that the registered body did not run for a near match.
TEST(Invoker, UnknownNamesAreNotFound) {
  CommandTable table;
  bool ran = false;
  table.add("check_db_integrity", CommandMode::Sync, [&ran](const Json&) {
    ran = true;
    return Reply::success();
  });
  TaskRuntime runtime(1, 1);
  Invoker invoker(table, runtime);
  // "plugin:window|close" is granted, but no window plug-in is registered here.
  for (const char* cmd : {"Check_DB_Integrity", "check_db_integrity ", "plugin:window|close"})
    EXPECT_EQ(call(invoker, cmd, kMain).error, std::string("Command ") + cmd + " not found");
  EXPECT_FALSE(ran);
}

// An exception in a command body must become a failed reply with the same text in both modes, and
// must not escape from invoke.
TEST(Invoker, ABodyThatThrowsAnswersWithTheRuntimesText) {
  CommandTable table;
  auto boom = [](const Json&) -> Reply { throw std::runtime_error("boom"); };
  table.add("sync_throws", CommandMode::Sync, boom);
  table.add("async_throws", CommandMode::Async, boom);
  TaskRuntime runtime(1, 1);
  Invoker invoker(table, runtime);
  for (const char* cmd : {"sync_throws", "async_throws"})
    EXPECT_EQ(call(invoker, cmd, kMain).error, "task ended abnormally: boom") << cmd;
}

TEST(Invoker, SyncAndSlowAsyncCallsEachAnswerTheirOwnCaller) {
  CommandTable table;
  // Holds the asynchronous body back until the test lets it go, so the order of the two replies
  // does not depend on timing.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  table.add("slow_async", CommandMode::Async, [released](const Json&) {
    released.wait();
    return Reply::success("slow");
  });
  table.add("quick_sync", CommandMode::Sync, [](const Json&) { return Reply::success("quick"); });
  TaskRuntime runtime(2, 1);
  Invoker invoker(table, runtime);

  std::promise<Reply> slow_done, quick_done;
  auto slow = slow_done.get_future();
  auto quick = quick_done.get_future();
  // This must return while the body is still blocked; if it waited for the body, the test would
  // never reach the release below.
  invoker.invoke("slow_async", Json::object(), kMain, [&](Reply r) { slow_done.set_value(std::move(r)); });
  invoker.invoke("quick_sync", Json::object(), kMain, [&](Reply r) { quick_done.set_value(std::move(r)); });

  // The synchronous reply is there before the asynchronous body may end.
  ASSERT_EQ(quick.wait_for(0s), std::future_status::ready);
  // A wait of zero only polls: timeout here proves that the slow call has not been answered with
  // the quick call's reply.
  EXPECT_EQ(slow.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(quick.get().value, "quick");
  release.set_value();
  EXPECT_EQ(await(slow).value, "slow");
}

}  // namespace
}  // namespace tarvenix
