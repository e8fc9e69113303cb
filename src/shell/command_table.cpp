#include "shell/command_table.h"

#include "core/task_runtime.h"

namespace tarvenix {

void CommandTable::add(std::string name, CommandMode mode, CommandBody body) {
  entries_[std::move(name)] = Entry{mode, std::move(body)};
}

bool CommandTable::dispatch(const std::string& name, const Json& args, Responder respond,
                            TaskRuntime& runtime) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return false;
  const Entry& entry = it->second;
  if (entry.mode == CommandMode::Sync) {
    // Exceptions never cross the dispatcher: a body that throws answers with
    // the runtime's description instead of taking the process down.
    respond(run_guarded([&] { return entry.body(args); }));
    return true;
  }
  runtime.spawn([body = entry.body, args, respond = std::move(respond)] {
    respond(run_guarded([&] { return body(args); }));
  });
  return true;
}

}  // namespace tarvenix
