/*
 * Checks event names and passes each host operation to its hook, skipping it when the hook is
 * empty, except that an exit request then ends the process directly.
 */
#include "shell/app_handle.h"

#include <cstdlib>

namespace tarvenix {

static bool valid_event_name(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> AppHandle::emit_event(const std::string& event, const Json& payload) const {
  if (!valid_event_name(event))
    return "invalid event name `" + event + "`: only letters, digits, '-', '/', ':' and '_' are allowed";
  // With no hook the event is dropped and the result is still nullopt, so nullopt means only that
  // the name was accepted.
  if (hooks_.deliver_event) hooks_.deliver_event(event, dump_compact(payload));
  return std::nullopt;
}

void AppHandle::run_on_main(std::function<void()> fn) const {
  if (hooks_.run_on_main) hooks_.run_on_main(std::move(fn));
}

void AppHandle::request_exit(int code) const {
  if (hooks_.request_exit) {
    hooks_.request_exit(code);
    // Falling through would call std::exit before the event loop could end and shut down normally.
    return;
  }
  std::exit(code);
}

void AppHandle::focus_main_window() const {
  if (hooks_.focus_main_window) hooks_.focus_main_window();
}

}  // namespace tarvenix
