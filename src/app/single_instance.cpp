/*
 * Uses a loopback TCP port as the lock for a single running instance. The process that gets the
 * listening socket keeps it for focus_listener_thread; a later start connects to it, sends a
 * message and receives an invalid Fd, on which run() ends. The printing switch is an environment
 * variable, set early in main() and read back before the window starts.
 */
#include "app/single_instance.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/env.h"
#include "platform/text.h"

namespace tarvenix {

void apply_printing_switch() {
  auto value = platform::env(kPrintingSwitchVariable);
  if (value && platform::valid_utf8(*value)) return;
  // The last argument makes setenv replace an existing value, needed when that value is not valid
  // UTF-8.
  setenv(kPrintingSwitchVariable, kKioskPrinting, 1);
}

bool silent_printing_enabled() {
  auto value = platform::env(kPrintingSwitchVariable);
  if (!value) return false;
  std::size_t start = 0;
  while (start < value->size()) {
    std::size_t end = value->find(' ', start);
    if (end == std::string::npos) end = value->size();
    // Compares whole space-separated words, so a longer word that merely begins with the switch
    // does not match.
    if (value->compare(start, end - start, kKioskPrinting) == 0) return true;
    start = end + 1;
  }
  return false;
}

platform::Fd acquire_single_instance(const InstanceOptions& options) {
  for (int attempt = 0; attempt < options.attempts; ++attempt) {
    // Pauses only between tries: three attempts wait twice.
    if (attempt > 0) std::this_thread::sleep_for(options.pause);
    platform::Fd listener = platform::listen_tcp4("127.0.0.1", options.port, 16);
    if (listener.valid()) return listener;
  }
  platform::Fd peer = platform::connect_tcp4("127.0.0.1", options.port);
  if (peer.valid()) {
    static const char kMessage[] = "FOCUS\n";
    platform::write_all(peer.get(), kMessage, sizeof kMessage - 1);
  }
  return {};
}

void focus_listener_thread(AppHandlePtr handle, platform::Fd listener) {
  for (;;) {
    int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // A persistent accept error must not spin a core.
      if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    platform::Fd connection(fd);
    // A peer that connects and sends nothing must not hold the listener.
    timeval timeout{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char buffer[32];
    ssize_t ignored = ::recv(fd, buffer, sizeof buffer, 0);
    (void)ignored;
    // Reached whether recv() got data, timed out or failed; the connection itself is the request.
    handle->focus_main_window();
  }
}

}  // namespace tarvenix
