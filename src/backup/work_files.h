#pragma once
// What a backup or a restore leaves behind when it is stopped midway (a
// crash, kill -9, a power cut): snapshots in the backup work folder, unpacked
// databases in the restore work folder, and archives half-written into the
// backup folders. Each is a locked work file of its run
// (platform/work_file.h): those of runs that are no longer running are
// removed, those of runs still going (another process's, or another run in
// this one) are kept.
#include <filesystem>
#include <vector>

namespace tarvenix::backup {

// Removes the abandoned work files of both work folders, and the abandoned
// archives being written in `folders`.
void remove_abandoned_work_files(const std::vector<std::filesystem::path>& folders);

// The same for the folders a backup now goes to (backup_folders); each start
// runs it.
void remove_abandoned_work_files();

}  // namespace tarvenix::backup
