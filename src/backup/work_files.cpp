#include "backup/work_files.h"

#include <dirent.h>

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "backup/restore.h"
#include "backup/safe_backup.h"
#include "platform/work_dir.h"
#include "platform/work_file.h"

namespace tarvenix::backup {
namespace {

// The names of `folder`'s entries; none when it cannot be listed.
std::vector<std::string> entries_of(const std::filesystem::path& folder) {
  std::vector<std::string> out;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return out;
  while (const dirent* entry = ::readdir(dir)) out.emplace_back(entry->d_name);
  ::closedir(dir);
  return out;
}

// The work files name their run's process: "<...><sep><pid><sep><n>".
std::optional<pid_t> owner_in(std::string_view stem, char separator) {
  std::size_t last = stem.rfind(separator);
  if (last == std::string_view::npos || last == 0) return std::nullopt;
  std::size_t before = stem.rfind(separator, last - 1);
  std::string_view digits = stem.substr(before == std::string_view::npos ? 0 : before + 1, last - before - 1);
  pid_t pid = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return pid;
}

// Names of one kind of work file: "<prefix>...<contains>...<suffix>", its
// run's process id before the last `separator`.
struct WorkFilePattern {
  std::string_view prefix;
  std::string_view contains;
  std::string_view suffix;
  char separator;
  bool database;  // with the engine's "-journal", "-wal" and "-shm" files beside it
};

// snap_<type>_<stamp>.<pid>.<n>.db, extracted_restore_<pid>_<n>.db, and the
// atomic write's temporary file of an archive: .<name>.qzbackup.<pid>.<n>.tmp
constexpr WorkFilePattern kSnapshot{"snap_", "", ".db", '.', true};
constexpr WorkFilePattern kUnpacked{"extracted_restore_", "", ".db", '_', true};
constexpr WorkFilePattern kArchiveBeingWritten{".", ".qzbackup.", ".tmp", '.', false};

void remove_abandoned_in(const std::filesystem::path& folder, const WorkFilePattern& pattern) {
  for (const std::string& name : entries_of(folder)) {
    if (name.size() <= pattern.prefix.size() + pattern.suffix.size() || !name.starts_with(pattern.prefix) ||
        !name.ends_with(pattern.suffix) || name.find(pattern.contains) == std::string::npos) {
      continue;
    }
    auto owner = owner_in(std::string_view(name).substr(0, name.size() - pattern.suffix.size()), pattern.separator);
    if (pattern.database) {
      platform::remove_if_abandoned(folder / name, owner, {"-journal", "-wal", "-shm"});
    } else {
      platform::remove_if_abandoned(folder / name, owner);
    }
  }
}

}  // namespace

void remove_abandoned_work_files(const std::vector<std::filesystem::path>& folders) {
  if (auto work = platform::existing_private_work_dir(kWorkFolderName)) remove_abandoned_in(*work, kSnapshot);
  if (auto work = platform::existing_private_work_dir(kRestoreWorkFolderName)) remove_abandoned_in(*work, kUnpacked);
  for (const auto& folder : folders) remove_abandoned_in(folder, kArchiveBeingWritten);
}

void remove_abandoned_work_files() { remove_abandoned_work_files(backup_folders()); }

}  // namespace tarvenix::backup
