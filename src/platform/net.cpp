/*
 * IPv4 TCP sockets are opened here and handed out as Fd, which closes them on every early return.
 * Listening and connecting both parse the address first, so a malformed one costs no socket. The
 * result is either a ready socket or an invalid Fd.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvenix::platform {

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the other is taken over; release leaves the
    // source at -1, so only one owner closes it.
    reset();
    fd_ = other.release();
  }
  return *this;
}

Fd::~Fd() { reset(); }

int Fd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void Fd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool set_listener_options(int fd) {
  int on = 1;
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return false;
  int flags = fcntl(fd, F_GETFD);
  // F_SETFD replaces the whole flag set, hence the read beforehand and the OR.
  return flags >= 0 && fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

static bool fill_address(const std::string& address, std::uint16_t port, sockaddr_in& out) {
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  return inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

Fd listen_tcp4(const std::string& address, std::uint16_t port, int backlog, std::string* error) {
  auto fail = [&](int err) {
    if (error) *error = std::strerror(err);
    return Fd{};
  };
  sockaddr_in addr{};
  if (!fill_address(address, port, addr)) return fail(EINVAL);
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return fail(errno);
  // errno is read as the argument, before the returning function destroys fd and its close can
  // overwrite the value.
  if (!set_listener_options(fd.get())) return fail(errno);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail(errno);
  if (::listen(fd.get(), backlog) != 0) return fail(errno);
  return fd;
}

std::uint16_t local_port(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  // For a socket bound to port 0 this reports the port the system picked.
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

Fd connect_tcp4(const std::string& address, std::uint16_t port) {
  sockaddr_in addr{};
  if (!fill_address(address, port, addr)) return {};
  Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return {};
  int rc;
  do {
    rc = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return {};
  return fd;
}

std::size_t write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // by default ends the process; send may also take only part of the data, so the next round
    // starts at done.
    ssize_t n = ::send(fd, p + done, size - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace tarvenix::platform
