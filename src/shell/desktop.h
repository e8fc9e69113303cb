#pragma once
// What the plug-ins need of the window system. The GTK window and the test
// harness each provide one; the harness records calls instead of acting.
#include <string_view>

#include "core/reply.h"

namespace tarvenix {

class DesktopBackend {
 public:
  virtual ~DesktopBackend() = default;

  // One window command of window "main" ("minimize", "is_maximized", …),
  // called on the window's thread. Nothing when the shell does not offer it.
  virtual std::optional<Reply> window_command(std::string_view command, const Json& args) = 0;

  // A native file dialog; answers a path, a list of paths, or null.
  virtual void file_dialog(bool save, const Json& options, Responder respond) = 0;

  // Opens a web, mail or telephone address in the default program.
  virtual Reply open_url(const std::string& url) = 0;
};

}  // namespace tarvenix
