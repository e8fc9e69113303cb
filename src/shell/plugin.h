#pragma once
// A shell plug-in: answers the page's "plugin:<name>|<command>" calls once the
// grant table has admitted them.
#include <string_view>

#include "core/reply.h"

namespace tarvenix {

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // Handles one command and returns true, answering through `respond` now or
  // later; returns false for a command this shell does not offer.
  virtual bool call(std::string_view command, const Json& args, Responder respond) = 0;
  // Runs when the event loop has ended, before the program's exit handler.
  virtual void on_exit() {}
};

}  // namespace tarvenix
