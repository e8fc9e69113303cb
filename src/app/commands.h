#pragma once
// Bodies of the program's named commands that live in the host itself rather
// than in a subsystem of their own.
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/result.h"
#include "core/reply.h"

namespace tarvenix {

// Writes `contents` to the file at `path`, creating it or truncating an
// existing one; folders on the way are not created. Fails with the operating
// system's description of the failed call, for example
// "No such file or directory (os error 2)".
Status save_file_to_path(const std::filesystem::path& path, std::span<const std::uint8_t> contents);

// The command save_file_to_path: reads `path` (text) and `contents` (bytes),
// then writes as above. Replies null, an argument error, or the system's text.
Reply save_file_to_path_command(const Json& args);

}  // namespace tarvenix
