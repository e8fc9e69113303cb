#include "shell/command_table.h"

#include <exception>

#include "shell/runtime.h"

namespace tarvenix {

void CommandTable::add(std::string name, CommandMode mode, CommandBody body) {
  entries_[std::move(name)] = Entry{mode, std::move(body)};
}

static Reply run_guarded(const CommandBody& body, const Json& args) {
  // Exceptions never cross the dispatcher: a body that throws answers with
  // the runtime's description instead of taking the process down.
  try {
    return body(args);
  } catch (const std::exception& e) {
    return Reply::failure(abnormal_end_text(e.what()));
  } catch (...) {
    return Reply::failure(abnormal_end_text("unknown failure"));
  }
}

bool CommandTable::dispatch(const std::string& name, const Json& args, Responder respond,
                            TaskRuntime& runtime) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return false;
  const Entry& entry = it->second;
  if (entry.mode == CommandMode::Sync) {
    respond(run_guarded(entry.body, args));
    return true;
  }
  runtime.spawn([body = entry.body, args, respond = std::move(respond)] { respond(run_guarded(body, args)); });
  return true;
}

}  // namespace tarvenix
