#pragma once
// Keeping the program to one running copy per machine. The copy that holds a
// listener on 127.0.0.1:48765 is the running one; a second start hands over
// to it with "FOCUS\n" and ends.
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/net.h"
#include "shell/app_handle.h"

namespace tarvenix {

inline constexpr std::uint16_t kSingleInstancePort = 48765;
inline constexpr const char* kPrintingSwitchVariable = "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
inline constexpr const char* kKioskPrinting = "--kiosk-printing";

// Leaves the printing-switch variable alone when it is set to valid UTF-8;
// otherwise sets it to "--kiosk-printing" for this process.
void apply_printing_switch();

// True when the variable's value holds the token "--kiosk-printing".
bool silent_printing_enabled();

struct InstanceOptions {
  std::uint16_t port = kSingleInstancePort;
  int attempts = 5;
  std::chrono::milliseconds pause{300};
};

// Binds the single-instance listener, trying `attempts` times `pause` apart.
// When every bind fails another copy runs: connects to it, writes "FOCUS\n"
// and returns an invalid descriptor (also when the connection fails).
platform::Fd acquire_single_instance(const InstanceOptions& options = {});

// Serves hand-overs for the life of the process: for each connection, reads
// at most 32 bytes (2 s time-out), brings window "main" to the front and
// closes the connection. Accept and read errors are skipped. Never returns.
[[noreturn]] void focus_listener_thread(AppHandlePtr handle, platform::Fd listener);

}  // namespace tarvenix
