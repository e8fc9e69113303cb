/*
 * Takes a request past the access check and on to a plug-in or the command table, and answers with
 * a failure itself when it is refused or nobody takes it.
 */
#include "shell/invoker.h"

namespace tarvenix {

std::string command_not_found(const std::string& cmd) { return "Command " + cmd + " not found"; }

void Invoker::add_plugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

Plugin* Invoker::plugin(std::string_view name) const {
  for (const auto& p : plugins_)
    if (p->name() == name) return p.get();
  return nullptr;
}

void Invoker::invoke(const std::string& cmd, const Json& args, const CallOrigin& origin, Responder respond) {
  if (auto refusal = acl_refusal(cmd, origin)) {
    respond(Reply::failure(*refusal));
    return;
  }
  constexpr std::string_view prefix = "plugin:";
  if (cmd.rfind(prefix, 0) == 0) {
    std::string_view rest = std::string_view(cmd).substr(prefix.size());
    auto bar = rest.find('|');
    Plugin* target = bar == std::string_view::npos ? nullptr : plugin(rest.substr(0, bar));
    // For "plugin:sql|execute" the plug-in is sql and the command execute. True means the plug-in
    // has taken over the reply; false, a missing bar or an unregistered name ends in not found.
    if (target != nullptr && target->call(rest.substr(bar + 1), args, respond)) return;
    respond(Reply::failure(command_not_found(cmd)));
    return;
  }
  if (!commands_.dispatch(cmd, args, respond, runtime_)) respond(Reply::failure(command_not_found(cmd)));
}

void Invoker::exit_plugins() {
  for (auto& p : plugins_) p->on_exit();
}

}  // namespace tarvenix
