#pragma once
// The installation's machine identifier, the stand-in for the Windows
// registry value MachineGuid.
#include <optional>
#include <string>

namespace tarvenix::platform {

// The content of /etc/machine-id, else of /var/lib/dbus/machine-id, as read;
// nothing when neither file can be read.
std::optional<std::string> machine_guid();

}  // namespace tarvenix::platform
