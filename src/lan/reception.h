#pragma once
// The front of the local-network server: one thread that accepts
// connections and gathers each request whole (head and announced body)
// under deadlines of its own, hands only complete requests to the workers,
// and writes their replies. A client that sends slowly, or nothing at all,
// holds a socket and a little memory, never a worker; one address holds at
// most a few connections at once.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace tarvenix::lan {

struct ReceptionLimits {
  std::size_t max_body_bytes = 64u * 1024u * 1024u;
  std::size_t max_head_bytes = 64u * 1024u;
  std::size_t connections_per_address = 32;
  std::size_t connections_in_all = 512;
  // A connection without a request begun (new, or kept alive after a reply)
  // is closed after this.
  std::chrono::milliseconds idle{5000};
  // From a request's first byte to the end of its head.
  std::chrono::milliseconds head{10000};
  // From the end of the head to the end of the body: this, and one second
  // more for every `bytes_per_second` of body; the same for writing a reply.
  std::chrono::milliseconds transfer{10000};
  std::size_t bytes_per_second = 64u * 1024u;
  // How long what a client still sends after a refusal is read and dropped.
  std::chrono::milliseconds linger{10000};
};

// One request as read: where it came from and its bytes.
struct ReceivedRequest {
  std::string_view bytes;  // the head, and the body when it was read
  std::string peer_ip;
  int peer_port = 0;
  std::string local_ip;
  int local_port = 0;
};

struct ReplyBytes {
  std::string bytes;
  bool close = false;  // the connection ends after the reply
  bool drain = false;  // and what the client still sends is read and dropped first
};

// Turns one request into its reply; runs on a worker.
using Responder = std::function<ReplyBytes(const ReceivedRequest&)>;

class Reception {
 public:
  Reception(Responder responder, ReceptionLimits limits, std::size_t workers);
  ~Reception();
  Reception(const Reception&) = delete;
  Reception& operator=(const Reception&) = delete;

  // Binds and listens (SO_REUSEADDR, close-on-exec); the system's
  // description of a failure.
  Status bind(const std::string& address, std::uint16_t port);
  std::uint16_t port() const;

  // Serves on the calling thread until stop(); may be called from any thread,
  // also before run().
  void run();
  void stop();

  // Connections open now, for tests.
  std::size_t open_connections() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// The first value of the header `name` (ASCII letter case ignored) in the
// head at the start of `request`, trimmed of spaces and tabs; nothing when
// it is absent.
std::optional<std::string_view> head_field(std::string_view request, std::string_view name);

}  // namespace tarvenix::lan
