#pragma once
// The one entry for every request of the page, whatever the transport:
// origin check, then "plugin:" names through the grant table and their
// plug-in, every other name through the command table.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/acl.h"
#include "shell/command_table.h"
#include "shell/plugin.h"

namespace tarvenix {

class TaskRuntime;

class Invoker {
 public:
  Invoker(CommandTable& commands, TaskRuntime& runtime) : commands_(commands), runtime_(runtime) {}

  // Plug-ins are kept in registration order (their exit hooks run in it).
  void add_plugin(std::unique_ptr<Plugin> plugin);
  Plugin* plugin(std::string_view name) const;

  // Answers one request through `respond`. Must be called on the window's
  // thread (or the harness's stand-in for it): synchronous commands run here.
  void invoke(const std::string& cmd, const Json& args, const CallOrigin& origin, Responder respond);

  // Runs every plug-in's exit hook, in registration order.
  void exit_plugins();

 private:
  CommandTable& commands_;
  TaskRuntime& runtime_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
};

// "Command {} not found".
std::string command_not_found(const std::string& cmd);

}  // namespace tarvenix
