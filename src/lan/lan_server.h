#pragma once
// The local-network server: plain HTTP/1.1 on 0.0.0.0:8765, one thread that
// accepts connections and reads each request whole (the reception), and
// eight workers that answer complete requests, each through
// handle_lan_request.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/host_handle.h"
#include "core/result.h"
#include "lan/credentials.h"
#include "lan/reception.h"
#include "lan/request_handler.h"

namespace tarvenix::lan {

inline constexpr std::size_t kMaxBodyBytes = 64u * 1024u * 1024u;

struct LanServerOptions {
  std::string address = "0.0.0.0";
  std::uint16_t port = kLanPort;  // 0: any free port
  std::size_t workers = 8;
  ReceptionLimits reception;  // its body limit is kMaxBodyBytes
};

class LanServer {
 public:
  LanServer(LanServices services, LanServerOptions options = {});
  ~LanServer();
  LanServer(const LanServer&) = delete;
  LanServer& operator=(const LanServer&) = delete;

  // Binds the listener (SO_REUSEADDR, close-on-exec). Fails with the
  // system's description of the failure.
  Status bind();

  // The port bound to; 0 before bind().
  std::uint16_t port() const;

  // Serves on the calling thread until stop(); the workers live as long.
  void serve();

  // Ends serve(); may be called from any thread, also before serve().
  void stop();

  // Connections open now.
  std::size_t open_connections() const;

 private:
  class Http;
  LanServerOptions options_;
  std::unique_ptr<Http> http_;
  std::unique_ptr<Reception> reception_;
};

// Binds port 8765 on all IPv4 interfaces and serves for the life of the
// process. Writes "🚀 Tarvenix Host Server running on http://<ip>:8765" when
// the machine's network address is known, or, when the port cannot be bound,
// one line "Failed to start Tarvenix Host server on port 8765: <cause>" to
// standard error and returns; the program goes on without the server. The
// variable TARVENIX_LAN_PORT, for tests, names another port.
void start_lan_host_server(const HostHandlePtr& app);

// The port the process's network server listens on; until it has bound (or
// when it could not), the port it is configured for: TARVENIX_LAN_PORT when
// that names one, else 8765.
std::uint16_t lan_server_port();

// The thread body the setup hook starts once, detached.
void lan_server_thread(HostHandlePtr app);

}  // namespace tarvenix::lan
