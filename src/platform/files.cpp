/*
 * Writes files by way of a temporary sibling, reads them whole or mapped, and makes folders. Both
 * atomic writers share write_temp, which creates the folder, writes and flushes the data and hands
 * over a descriptor still open; they differ in the rename, one replacing the target, the other
 * moving on to the next name when one is taken. Functions returning optional text report failure
 * by a value and success by nothing, except the one-argument read_file, whose value is the
 * contents.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "platform/os_error.h"
#include "platform/text.h"
#include "platform/work_file.h"

namespace tarvenix::platform {

static std::atomic<std::uint64_t> g_temp_counter{1};

// fetch_add returns the value before the addition, so the first caller gets 1, and threads calling
// at once get different numbers.
std::uint64_t next_temp_number() { return g_temp_counter.fetch_add(1); }

namespace {

// The data written to a fresh temporary file beside the target, flushed to
// disk and still open (locked: a work file, see work_file.h).
struct WrittenTemp {
  std::filesystem::path path;
  Fd fd;
};

// On success `out` holds the path and the open descriptor, and the caller must rename or unlink
// the file. For target /data/a.db, process 812 and counter 3 the path is /data/.a.db.812.3.tmp.
std::optional<std::string> write_temp(const std::filesystem::path& target, std::string_view data, unsigned mode,
                                      WrittenTemp& out) {
  std::filesystem::path parent = target.parent_path();
  if (!parent.empty()) {
    if (auto error = create_dirs(parent)) return "Cannot create folder " + parent.string() + ": " + *error;
  }
  std::string name = target.filename().string();
  if (name.empty() || !valid_utf8(name)) name = "backup";
  out.path = parent / ("." + name + "." + std::to_string(getpid()) + "." + std::to_string(next_temp_number()) + ".tmp");
  if (auto error = create_work_file(out.path, mode, out.fd)) return "Cannot write file " + out.path.string() + ": " + *error;
  // Callers turn errno into text in the argument, before the close and unlink in here can change
  // it.
  auto give_up = [&](const std::string& what, const std::string& cause) {
    out.fd.reset();
    ::unlink(out.path.c_str());
    return what + out.path.string() + ": " + cause;
  };
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(out.fd.get(), p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return give_up("Write error on ", os_error_text(errno));
    if (n == 0) return give_up("Write error on ", "failed to write whole buffer");
    p += n;
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
    left -= static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a power cut could leave the final
  // name on a file with missing contents.
  if (::fsync(out.fd.get()) != 0) return give_up("Disk flush error on ", os_error_text(errno));
  return std::nullopt;
}

// The rename lives in the folder; flushing it makes the new name survive a
// power cut. Not every file system allows it, hence best effort.
void flush_folder(const std::filesystem::path& parent) {
  // A bare file name has an empty parent, which means the current folder.
  int dfd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// Gives `temp` the name `target` unless a file has it: 0, EEXIST, or another
// error number. Where the file system has no rename that refuses to replace,
// a hard link does the same; where it has neither, the name is looked up
// first (a file written in between would then be replaced).
int rename_unless_taken(const std::filesystem::path& temp, const std::filesystem::path& target) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these errors suggest that the flag is not supported and let the fallbacks run; the rest,
  // EEXIST among them, go straight to the caller.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  struct stat info {};
  // lstat does not follow links, so a dangling link also counts as a taken name.
  if (::lstat(target.c_str(), &info) == 0) return EEXIST;
  return ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::optional<std::string> write_file_atomically(const std::filesystem::path& target, std::string_view data,
                                                 unsigned mode) {
  WrittenTemp temp;
  if (auto error = write_temp(target, data, mode, temp)) return error;
  // Renamed while still open: its lock keeps a cleaner away until it has its name.
  if (::rename(temp.path.c_str(), target.c_str()) != 0) {
    // The text is taken before the unlink, which may overwrite errno.
    std::string error = os_error_text(errno);
    ::unlink(temp.path.c_str());
    return "Failed finalizing file " + target.string() + ": " + error;
  }
  temp.fd.reset();
  flush_folder(target.parent_path());
  return std::nullopt;
}

// The data are written once, under a temporary name made from name(first), and only the rename is
// repeated. With first = 1 and the files for 1 and 2 present, two tries give EEXIST and `written`
// ends as name(3). `name` has to reach a free name at some point, since nothing else bounds the
// loop.
std::optional<std::string> write_new_file_atomically(const std::filesystem::path& folder,
                                                     const std::function<std::string(unsigned)>& name, unsigned first,
                                                     std::string_view data, unsigned mode,
                                                     std::filesystem::path& written) {
  WrittenTemp temp;
  if (auto error = write_temp(folder / name(first), data, mode, temp)) return error;
  for (unsigned n = first;; ++n) {
    // Set before each try, so after a failed rename it holds the last name tried, not a file that
    // was written.
    written = folder / name(n);
    int error = rename_unless_taken(temp.path, written);
    if (error == EEXIST) continue;
    if (error != 0) {
      ::unlink(temp.path.c_str());
      return "Failed finalizing file " + written.string() + ": " + os_error_text(error);
    }
    temp.fd.reset();
    flush_folder(folder);
    return std::nullopt;
  }
}

bool has_file_info(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool is_folder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool write_probe_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char text[] = "ok";
  std::size_t written = 0;
  // The count is 2 because the array also holds a terminating zero, which stays out of the file.
  while (written < 2) {
    ssize_t n = ::write(fd, text + written, 2 - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  ::unlink(file.c_str());
  return written == 2;
}

std::optional<std::string> read_file(const std::filesystem::path& path, std::string& contents) {
  contents.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error_text(errno);
  struct stat info {};
  // The size is only a hint for the reserve: the file may grow or shrink meanwhile, so the loop
  // below reads until read returns 0.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) contents.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    // Straight into the string when its reserve holds the rest of the file.
    std::size_t room = contents.capacity() - contents.size();
    ssize_t n;
    if (room >= sizeof buffer) {
      std::size_t old = contents.size();
      // The string is widened to its capacity to give read a valid target, then cut back to the
      // bytes received. A failed read restores the old length, so a retry after EINTR loses
      // nothing.
      contents.resize(contents.capacity());
      n = ::read(fd, contents.data() + old, room);
      contents.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
    } else {
      // With less than 64 KiB of room the read goes through the buffer, so the last read, which
      // finds the end of the file, does not make the string grow.
      n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) contents.append(buffer, static_cast<std::size_t>(n));
    }
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::string error = os_error_text(errno);
      ::close(fd);
      contents.clear();
      return error;
    }
  }
  ::close(fd);
  return std::nullopt;
}

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::string contents;
  // The two-argument form returns a value on failure, hence the test that looks inverted.
  if (read_file(path, contents)) return std::nullopt;
  return contents;
}

// The source is emptied so that its destructor does not unmap the pages now held here.
MappedFile::MappedFile(MappedFile&& other) noexcept : data_(other.data_), size_(other.size_) {
  other.data_ = nullptr;
  other.size_ = 0;
}

// The mapping held before passes to `other` and is unmapped when that object ends.
MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  return *this;
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

// The new file is mapped completely before the old mapping is released, so a failure leaves the
// earlier view in place. Success ends the earlier view, and string views taken from it must no
// longer be used.
std::optional<std::string> MappedFile::open(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error_text(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    std::string error = os_error_text(errno);
    ::close(fd);
    return error;
  }
  // Opening a folder read-only succeeds, so the kind of file has to be tested separately.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return os_error_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  }
  std::size_t size = static_cast<std::size_t>(info.st_size);
  void* data = nullptr;
  // mmap refuses a length of zero; an empty file therefore keeps a null pointer and gives an empty
  // view.
  if (size > 0) {
    data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (data == MAP_FAILED) {
      std::string error = os_error_text(errno);
      ::close(fd);
      return error;
    }
  }
  ::close(fd);
  // The mapping outlives the descriptor, which is already closed here.
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = data;
  size_ = size;
  return std::nullopt;
}

std::optional<std::string> create_dirs(const std::filesystem::path& dir, unsigned mode) {
  // Like mkdir -p: make the folder, and only when a parent is missing make
  // that first, so the failure reported is the one of the level that failed.
  struct stat info {};
  if (dir.empty()) return std::nullopt;
  if (::mkdir(dir.c_str(), mode) == 0) return std::nullopt;
  int code = errno;
  // For /a/b/c with only /a present, the first mkdir gives ENOENT, the recursive call makes /a/b,
  // and the second mkdir makes c. The comparison with the parent stops the recursion at the root,
  // which is its own parent.
  if (code == ENOENT && dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto error = create_dirs(dir.parent_path(), mode)) return error;
    if (::mkdir(dir.c_str(), mode) == 0) return std::nullopt;
    code = errno;
  }
  // A folder that was there already, or that another process made in between, counts as success.
  // The mkdir error was saved in `code` because stat may change errno.
  if (::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::nullopt;
  return os_error_text(code);
}

bool make_dirs(const std::filesystem::path& dir, unsigned mode) { return !create_dirs(dir, mode); }

}  // namespace tarvenix::platform
