/*
 * Wraps the address, access-code and session functions as page commands. A failed result becomes a
 * failure reply with its error text, and a successful one hands its value to the reply.
 */
#include "lan/lan_commands.h"

#include "core/command_args.h"
#include "lan/credentials.h"
#include "lan/lan_server.h"
#include "lan/session_store.h"
#include "platform/local_address.h"

namespace tarvenix::lan {

Reply get_local_ip_command(const Json&) { return Reply::success(platform::local_ipv4_or_loopback()); }

Reply get_lan_connection_info_command(const Json&) {
  auto info = get_lan_connection_info(lan_server_port());
  if (!info.ok()) return Reply::failure(info.error());
  return Reply::success(std::move(info).value());
}

Reply regenerate_lan_token_command(const Json&) {
  auto code = regenerate_lan_token();
  if (!code.ok()) return Reply::failure(code.error());
  return Reply::success(std::move(code).value());
}

Reply end_lan_sessions_command(const Json& args) {
  CommandArgs reader("end_lan_sessions", args);
  auto reason = reader.required_text("reason");
  if (!reason) return Reply::failure(reason.error);
  // Any other reason is refused before a session is touched.
  if (*reason != "reset") {
    return Reply::failure(reader.invalid("reason", "unknown variant `" + *reason + "`, expected `reset`"));
  }
  // Acts on the process-wide store, the same one the running server checks sessions against.
  shared_session_store().end_all(kSessionEndedReset);
  return Reply::success();
}

}  // namespace tarvenix::lan
