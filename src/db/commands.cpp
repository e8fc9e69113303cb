/*
 * Turns the raw `steps` argument into checked transaction steps and hands them to the engine; an
 * argument that cannot be read gives a failure before any step runs.
 */
#include "db/commands.h"

#include <string>

#include "core/command_args.h"
#include "db/transaction_engine.h"

namespace tarvenix {

Reply execute_db_transaction_command(const Json& args) {
  std::string error;
  const Json* raw = CommandArgs("execute_db_transaction", args).required_raw("steps", error);
  if (raw == nullptr) return Reply::failure(error);
  auto steps = read_transaction_steps(*raw);
  if (!steps.ok()) {
    return Reply::failure("invalid args `steps` for command `execute_db_transaction`: " + steps.error());
  }
  return execute_db_transaction(steps.value());
}

}  // namespace tarvenix
