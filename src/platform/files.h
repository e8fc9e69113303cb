#pragma once
// File helpers shared by the host.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix::platform {

// Writes `data` to `target` so that no reader ever sees it half-written:
// creates the missing parent folders (mode 0700), writes a fresh temporary
// file ".<file name>.<pid>.<n>.tmp" beside the target (created exclusively,
// never through a link; "backup" stands in for a name that is not valid
// text), flushes it to disk, renames it over the target and flushes the folder
// (best effort). The temporary file is a locked work file (work_file.h) until
// it has its name, so a crash leaves it to be cleaned away by name:
// ".*.<pid>.<n>.tmp". Returns nothing on success, else one of
//   "Cannot create folder <parent>: <cause>"
//   "Cannot write file <temporary>: <cause>"
//   "Write error on <temporary>: <cause>"
//   "Disk flush error on <temporary>: <cause>"
//   "Failed finalizing file <target>: <cause>"
// after which no temporary file is left and the target is as it was.
std::optional<std::string> write_file_atomically(const std::filesystem::path& target, std::string_view data,
                                                 unsigned mode = 0644);

// write_file_atomically for a file that must never replace another: the data
// are written once and take the first of the names name(first),
// name(first + 1), ... that no file in `folder` has, at the moment of the
// rename (two writers of one name each keep their own file); `written` is set
// to the file written. Fails as write_file_atomically does.
std::optional<std::string> write_new_file_atomically(const std::filesystem::path& folder,
                                                     const std::function<std::string(unsigned)>& name, unsigned first,
                                                     std::string_view data, unsigned mode,
                                                     std::filesystem::path& written);

// The next number of the process-wide counter (from 1) that names temporary
// files, so that no two of them in one process share a name.
std::uint64_t next_temp_number();

// Creates the folder and its missing parents, new levels with `mode`.
// Returns the system's description of the failure, or nothing.
std::optional<std::string> create_dirs(const std::filesystem::path& dir, unsigned mode = 0700);

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Reads a whole file into `contents`. Returns the system's description of the
// failure (`contents` then empty), or nothing.
std::optional<std::string> read_file(const std::filesystem::path& path, std::string& contents);

// Whether the path's file information can be read (links followed).
bool has_file_info(const std::filesystem::path& path);

// Whether the path names a folder (links followed).
bool is_folder(const std::filesystem::path& path);

// Creates (or truncates) `file`, never through a link, writes the two bytes
// "ok", closes and removes it: whether files can be written where it lies.
bool write_probe_file(const std::filesystem::path& file);

// A whole file mapped into memory for reading, all its pages loaded at once
// (much cheaper than copying it into fresh memory page by page). The view
// stays valid until the object ends, even when the file is deleted meanwhile.
class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Maps `path`; returns the system's description of the failure, or nothing.
  std::optional<std::string> open(const std::filesystem::path& path);
  std::string_view view() const { return {static_cast<const char*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

// Creates the folder and its parents with the mode for new levels; false on failure.
bool make_dirs(const std::filesystem::path& dir, unsigned mode = 0700);

}  // namespace tarvenix::platform
