#pragma once
// What any room may ask of the running host, whichever transport carries it
// (the window or the test harness). The shell's AppHandle implements it; a
// room below the shell (the local-network server) holds only this interface.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/json.h"

namespace tarvenix {

class HostHandle {
 public:
  virtual ~HostHandle() = default;

  // Delivers an event to the page. Fails for a name outside letters, digits,
  // "-", "/", ":" and "_".
  virtual std::optional<std::string> emit_event(const std::string& event, const Json& payload) const = 0;

  // Runs a function on the thread that owns the window (or its stand-in).
  virtual void run_on_main(std::function<void()> fn) const = 0;
  // Ends the event loop with the code; the normal shutdown follows.
  virtual void request_exit(int code) const = 0;
  // Unminimizes, shows and focuses window "main" when it exists.
  virtual void focus_main_window() const = 0;
};

using HostHandlePtr = std::shared_ptr<const HostHandle>;

}  // namespace tarvenix
