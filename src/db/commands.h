#pragma once
// The database's named commands as the page calls them.
#include "core/json.h"
#include "core/reply.h"

namespace tarvenix {

// The command execute_db_transaction: reads `steps` (the one check of its
// arguments, with the shell's text for a missing key or a bytes payload), then
// runs them as one transaction through the engine.
Reply execute_db_transaction_command(const Json& args);

}  // namespace tarvenix
