/*
 * Exercises the printing-switch variable, the single-instance hand-over, the focus listener and
 * the exit of a failing configuration with real sockets, threads and processes. The socket tests
 * take a port number from free_port; where one needs another copy, it plays that side itself with
 * a plain listener, a bound socket or plain connections. The printing test rewrites this process's
 * environment and leaves the variable unset at its end.
 */
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/task_runtime.h"
#include "shell/config.h"
#include "testing/patience.h"

namespace tarvenix {
namespace {

using Clock = std::chrono::steady_clock;

// Printing switch: a valid value stays, anything else becomes the kiosk switch.
TEST(PrintingSwitch, KeepsValidValuesAndFixesTheRest) {
  // An empty value counts as set and valid, so it stays empty; only an unset variable and bytes
  // that are not UTF-8 give way. The lone \xc3 opens a two-byte sequence that never ends.
  struct Case {
    const char* before;  // nullptr: unset
    const char* after;
  } cases[] = {
      {nullptr, "--kiosk-printing"},
      {"--disable-gpu", "--disable-gpu"},
      {"", ""},
      {"--kiosk-printing --x", "--kiosk-printing --x"},
      {"\xff\xfe", "--kiosk-printing"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\xed\xa0\x80", "--kiosk-printing"},  // an encoded surrogate is not Unicode
      {"\xc3", "--kiosk-printing"},
  };
  for (const auto& c : cases) {
    if (c.before) setenv(kPrintingSwitchVariable, c.before, 1);
    else unsetenv(kPrintingSwitchVariable);
    apply_printing_switch();
    EXPECT_STREQ(std::getenv(kPrintingSwitchVariable), c.after) << (c.before ? c.before : "(unset)");
  }
  setenv(kPrintingSwitchVariable, "--a --kiosk-printing", 1);
  EXPECT_TRUE(silent_printing_enabled());
  // The switch has to match a whole token: this value merely starts with it.
  setenv(kPrintingSwitchVariable, "--kiosk-printing-x", 1);
  EXPECT_FALSE(silent_printing_enabled());
  unsetenv(kPrintingSwitchVariable);
  EXPECT_FALSE(silent_printing_enabled());
}

// Port 0 lets the system pick an unused port. The probe closes on return, which leaves the number
// for the test to bind.
std::uint16_t free_port() {
  platform::Fd probe = platform::listen_tcp4("127.0.0.1", 0, 1);
  return platform::local_port(probe.get());
}

TEST(SingleInstance, FirstCopyKeepsTheListener) {
  std::uint16_t port = free_port();
  platform::Fd first = acquire_single_instance({port, 5, std::chrono::milliseconds(300)});
  ASSERT_TRUE(first.valid());
  EXPECT_EQ(platform::local_port(first.get()), port);
}

TEST(SingleInstance, SecondCopyHandsOverWithFocus) {
  std::uint16_t port = free_port();
  platform::Fd running = platform::listen_tcp4("127.0.0.1", port, 4);
  ASSERT_TRUE(running.valid());
  auto start = Clock::now();
  // Nobody accepts yet, but the system completes the connection in the backlog and keeps the
  // bytes, so this call can finish on the same thread before the accept below.
  platform::Fd second = acquire_single_instance({port, 5, std::chrono::milliseconds(300)});
  auto elapsed = Clock::now() - start;
  EXPECT_FALSE(second.valid());
  EXPECT_LT(elapsed, tarvenix::testing::patient(std::chrono::milliseconds(1500)));
  // Five binds have four pauses between them: 4 × 300 = 1200 ms. One pause fewer, about 900 ms,
  // would fall under this bound.
  EXPECT_GE(elapsed, std::chrono::milliseconds(1100));  // five binds, 300 ms apart

  platform::Fd peer(::accept(running.get(), nullptr, nullptr));
  ASSERT_TRUE(peer.valid());
  char buffer[16] = {};
  std::size_t got = 0;
  while (got < 6) {
    ssize_t n = ::recv(peer.get(), buffer + got, sizeof buffer - got, 0);
    if (n <= 0) break;
    got += std::size_t(n);
  }
  EXPECT_EQ(std::string(buffer, got), "FOCUS\n");

  // The port is free for a new first copy right after the running one ends,
  // even with the hand-over connection in TIME_WAIT.
  peer.reset();
  running.reset();
  platform::Fd next = acquire_single_instance({port, 5, std::chrono::milliseconds(300)});
  EXPECT_TRUE(next.valid());
}

TEST(SingleInstance, PortHeldWithoutListenerEndsQuietly) {
  std::uint16_t port = free_port();
  // Bound but never listening: binding the port fails for the new copy, and its connection is
  // refused too.
  platform::Fd bound(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(bound.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  auto start = Clock::now();
  EXPECT_FALSE(acquire_single_instance({port, 5, std::chrono::milliseconds(300)}).valid());
  EXPECT_LT(Clock::now() - start, tarvenix::testing::patient(std::chrono::milliseconds(1500)));
}

TEST(FocusListener, AnyConnectionBringsTheWindowForward) {
  std::uint16_t port = free_port();
  platform::Fd listener = platform::listen_tcp4("127.0.0.1", port, 4);
  ASSERT_TRUE(listener.valid());
  // Shared, because the detached thread never ends and keeps the hook, and so the counter, after
  // this test returns.
  auto focused = std::make_shared<std::atomic<int>>(0);
  AppConfig config;
  static TaskRuntime runtime(1, 1);
  HostHooks hooks;
  hooks.focus_main_window = [focused] { ++*focused; };
  auto handle = std::make_shared<AppHandle>(config, runtime, hooks);
  std::thread(focus_listener_thread, handle, std::move(listener)).detach();

  // Returns the count reached even when the tries run out, so a missing focus shows as a wrong
  // number rather than a hang.
  auto wait_for = [&](int n) {
    for (int i = 0; i < tarvenix::testing::patient_tries(300) && *focused < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return focused->load();
  };
  {  // other bytes
    platform::Fd c = platform::connect_tcp4("127.0.0.1", port);
    platform::write_all(c.get(), "HELLO", 5);
  }
  EXPECT_EQ(wait_for(1), 1);
  {  // nothing at all
    platform::Fd c = platform::connect_tcp4("127.0.0.1", port);
  }
  EXPECT_EQ(wait_for(2), 2);
  {  // the real message
    platform::Fd c = platform::connect_tcp4("127.0.0.1", port);
    platform::write_all(c.get(), "FOCUS\n", 6);
  }
  EXPECT_EQ(wait_for(3), 3);
}

// A failing configuration ends the process with 101 and one line on stderr.
TEST(Configuration, FailureExitsWith101) {
  int err[2];
  ASSERT_EQ(pipe(err), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(err[1], STDERR_FILENO);
    setenv("TARVENIX_TEST_FAIL_CONFIG", "1", 1);
    static const EmbeddedAssets empty{};
    build_config_on_thread(empty);
    std::_Exit(0);
  }
  // While the parent holds a write end, the read loop would never see the end of the pipe. Reading
  // before waitpid also keeps a full pipe from blocking the child.
  close(err[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("configuration failed during creation"), std::string::npos) << text;
}

}  // namespace
}  // namespace tarvenix
