#include "app/commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/command_args.h"

namespace tarvenix {
namespace {

// The system's description of an error number, with the number, the way the
// page has always shown these texts.
std::string os_error_text(int error) {
  return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

}  // namespace

Status save_file_to_path(const std::filesystem::path& path, std::span<const std::uint8_t> contents) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Failure{os_error_text(errno)};
  std::size_t written = 0;
  while (written < contents.size()) {
    ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return Failure{os_error_text(error)};
    }
    written += static_cast<std::size_t>(n);
  }
  // A full disk or a network folder may only report the failure here.
  if (::close(fd) != 0) return Failure{os_error_text(errno)};
  return {};
}

Reply save_file_to_path_command(const Json& args) {
  CommandArgs reader("save_file_to_path", args);
  auto path = reader.required_text("path");
  if (!path) return Reply::failure(path.error);
  auto contents = reader.byte_array("contents");
  if (!contents) return Reply::failure(contents.error);
  auto saved = save_file_to_path(*path, *contents);
  return saved.ok() ? Reply::success() : Reply::failure(saved.error());
}

}  // namespace tarvenix
