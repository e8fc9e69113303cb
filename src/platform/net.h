#pragma once
// Sockets with the options every listener of the program uses: SO_REUSEADDR
// (a copy started right after another ended must still bind; never
// SO_REUSEPORT, which would let two copies share a port) and close-on-exec.
#include <cstdint>
#include <string>

namespace tarvenix::platform {

// An owned file descriptor, closed on destruction.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

// Applies SO_REUSEADDR and close-on-exec to a socket; false on failure.
bool set_listener_options(int fd);

// A TCP listener on the IPv4 address and port. On failure the result is
// invalid and `error` (when given) holds the system's description.
Fd listen_tcp4(const std::string& address, std::uint16_t port, int backlog, std::string* error = nullptr);

// The port a bound socket listens on, or 0.
std::uint16_t local_port(int fd);

// Connects to the IPv4 address and port; invalid on failure.
Fd connect_tcp4(const std::string& address, std::uint16_t port);

// Writes all of `data`, repeating interrupted writes. Stops at any other
// error or at a write that accepts nothing. Returns the bytes written.
std::size_t write_all(int fd, const void* data, std::size_t size);

}  // namespace tarvenix::platform
