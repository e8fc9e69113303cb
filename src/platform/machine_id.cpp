/*
 * Two files are tried in turn, and even an empty text from the first ends the search.
 */
#include "platform/machine_id.h"

#include "platform/files.h"

namespace tarvenix::platform {

std::optional<std::string> machine_guid() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    if (auto text = read_file(path)) return text;
  }
  return std::nullopt;
}

}  // namespace tarvenix::platform
