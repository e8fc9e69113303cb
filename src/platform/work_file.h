#pragma once
// Work files of a run that a crash can leave behind: a backup's snapshot, an
// archive being written, a restore's unpacked database. Each is created with
// an exclusive lock that its run holds for as long as it keeps the file open,
// and the system drops the lock when the run ends, however it ends (kill -9
// and power cuts included). So a work file whose lock is free belongs to a run
// that is no longer running, and remove_if_abandoned takes it away, while the
// files of a run still going (in another process, or another run of this one:
// each holds its own descriptor) are left alone.
#include <sys/types.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include "platform/net.h"

namespace tarvenix::platform {

// Creates `file` exclusively (never through a link) with `mode`, opened for
// reading and writing and locked while `out` stays open. Returns the system's
// description of a failure, or nothing.
std::optional<std::string> create_work_file(const std::filesystem::path& file, unsigned mode, Fd& out);

// Removes `file`, and each name made of `file` and one of `companions` (a
// database's "-journal", say), when `file` is a regular file whose lock no one
// holds; true when it did. Where the file system keeps no such locks, the
// file counts as held while the process `owner` named in its name runs, and
// always when that is this process or no owner is known.
bool remove_if_abandoned(const std::filesystem::path& file, std::optional<pid_t> owner,
                         std::initializer_list<const char*> companions = {});

}  // namespace tarvenix::platform
