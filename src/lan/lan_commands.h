#pragma once
// The page's commands of the local-network panel, and the end of the network
// sessions after the page emptied the shop's data; all are synchronous.
#include "core/json.h"
#include "core/reply.h"

namespace tarvenix::lan {

// This machine's local-network IPv4 address as text; "127.0.0.1" when none
// is found. Never fails.
Reply get_local_ip_command(const Json& args);

// {"ip", "port", "url", "token"} with the port the server listens on, or
// the error of reading or creating the access code.
Reply get_lan_connection_info_command(const Json& args);

// The new access code, or the error of storing it.
Reply regenerate_lan_token_command(const Json& args);

// {"reason": "reset"}: the factory reset has emptied the shop's data, so
// every network session ends, and the counters that held one are told so.
// Replies null, or the argument's error.
Reply end_lan_sessions_command(const Json& args);

}  // namespace tarvenix::lan
