/*
 * Derives the computer's identifier from its machine GUID, or failing that from the cache file, or
 * as a last resort from the computer name and the current time. Only the first can be computed
 * again, so the last stays the same between calls through the cache alone.
 */
#include "backup/device_id.h"

#include <chrono>

#include "backup/archive.h"
#include "backup/vault.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/machine_id.h"
#include "platform/text.h"

namespace tarvenix::backup {
namespace {

// Both tags are part of every identifier ever made: they must never change.
constexpr const char* kVersionTag = "TarvenixHWID-v1";  // 15 characters
constexpr const char* kFallbackTag = "TVX-FB";          // 6 characters

// Keeps the first 32 hex digits in groups of 8-4-4-4-12 and drops the rest of the hash.
std::string grouped(const std::string& hex) {
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20, 12);
}

// A failed write is ignored and the identifier still returned.
std::string cached(const std::filesystem::path& cache, std::string id) {
  (void)platform::write_file_atomically(cache, id, kBackupFileMode);
  return id;
}

}  // namespace

std::string device_id_from(const std::optional<std::string>& machine_guid, const std::filesystem::path& cache) {
  if (machine_guid) {
    std::string_view guid = platform::trim_unicode_space(*machine_guid);
    // Rewrites the cache each time, so the same identifier is found if the GUID can't be read
    // later.
    if (!guid.empty()) return cached(cache, grouped(sha256_hex(kVersionTag + std::string(guid))));
  }
  if (auto text = platform::read_file(cache)) {
    std::string_view id = platform::trim_unicode_space(*text);
    if (!id.empty()) return std::string(id);
  }
  std::string host = platform::computer_name().value_or("PC");
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // A clock at or before 1970 gives "1" in place of zero or a negative number.
  std::string time = nanos > 0 ? std::to_string(nanos) : "1";
  return cached(cache, grouped(sha256_hex(kFallbackTag + host + ":" + time)));
}

std::string machine_device_id() {
  return device_id_from(platform::machine_guid(), resolve_safety_vault_dir() / kDeviceIdCacheFile);
}

std::string default_device_name() { return "Tarvenix-PC"; }

std::string device_name() { return platform::computer_name().value_or(default_device_name()); }

}  // namespace tarvenix::backup
