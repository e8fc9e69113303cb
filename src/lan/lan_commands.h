#pragma once
// The page's commands of the local-network panel; all three are synchronous
// and read no arguments.
#include "core/json.h"
#include "core/reply.h"

namespace tarvenix::lan {

// This machine's local-network IPv4 address as text; "127.0.0.1" when none
// is found. Never fails.
Reply get_local_ip_command(const Json& args);

// {"ip", "port", "url", "token"} with the port the server listens on, or
// the error of reading or creating the host access code.
Reply get_lan_connection_info_command(const Json& args);

// The new host access code, or the error of storing it.
Reply regenerate_lan_token_command(const Json& args);

}  // namespace tarvenix::lan
