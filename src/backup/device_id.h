#pragma once
// Which PC wrote a backup: a stable identifier derived from the machine's own
// identifier (never the identifier itself), and the computer's name.
#include <filesystem>
#include <optional>
#include <string>

namespace tarvenix::backup {

inline constexpr const char* kDeviceIdCacheFile = ".hw_device_id";

// The identifier: 36 characters, the first 32 lowercase hex digits of a
// SHA-256 digest grouped 8-4-4-4-12. With a machine identifier (not blank)
// it is derived from that and written to `cache`; without one the cached
// text is answered; without either a new one is made from the host name and
// the time, and cached. Never fails; cache writes are best-effort.
std::string device_id_from(const std::optional<std::string>& machine_guid, const std::filesystem::path& cache);

// device_id_from the machine's identifier, cached in the safety vault.
std::string machine_device_id();

// "Tarvenix-PC".
std::string default_device_name();

// The computer's name (an empty one included), else default_device_name().
std::string device_name();

}  // namespace tarvenix::backup
