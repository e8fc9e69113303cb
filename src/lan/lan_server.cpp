#include "lan/lan_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "lan/pin_login.h"
#include "platform/env.h"
#include "platform/local_address.h"
#include "platform/net.h"
#include "shell/http_body.h"

namespace tarvenix::lan {
namespace {

constexpr time_t kReadTimeoutSeconds = 5;
constexpr time_t kWriteTimeoutSeconds = 5;
// Short: an idle keep-alive connection holds one of the eight workers for as
// long as this, and every other client waits meanwhile.
constexpr time_t kKeepAliveSeconds = 1;
// The library listens with a queue of five; a burst of reconnecting counters
// would otherwise see dropped connection attempts and a second's retry.
constexpr int kListenBacklog = 128;

// Set while a request is answered when the connection must close after the
// reply: the body was refused unread, or the request could not be parsed.
thread_local bool t_close_after_reply = false;

int wait_for(int fd, short events, int timeout_ms) {
  pollfd entry{fd, events, 0};
  int ready;
  do {
    ready = ::poll(&entry, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  return ready;
}

void address_text(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// One accepted connection as the library's request parser reads it, with
// time-outs on every wait and a read buffer (the parser reads its lines a
// byte at a time).
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int fd, int read_timeout_ms, int write_timeout_ms)
      : fd_(fd), read_timeout_ms_(read_timeout_ms), write_timeout_ms_(write_timeout_ms) {}

  bool is_readable() const override { return buffered() > 0 || wait_for(fd_, POLLIN, read_timeout_ms_) > 0; }
  bool is_writable() const override { return wait_for(fd_, POLLOUT, write_timeout_ms_) > 0; }

  ssize_t read(char* out, size_t size) override {
    if (buffered() == 0) {
      if (!is_readable()) return -1;
      if (size >= sizeof buffer_) return receive(out, size);
      ssize_t got = receive(buffer_, sizeof buffer_);
      if (got <= 0) return got;
      begin_ = 0;
      end_ = static_cast<std::size_t>(got);
    }
    std::size_t n = std::min(size, buffered());
    std::memcpy(out, buffer_ + begin_, n);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* data, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t sent;
    do {
      sent = ::send(fd_, data, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_text(address, ip, port);
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) address_text(address, ip, port);
  }

  socket_t socket() const override { return fd_; }

  // Waits up to `timeout_ms` for the next request to begin.
  bool next_request_within(int timeout_ms) const { return buffered() > 0 || wait_for(fd_, POLLIN, timeout_ms) > 0; }

 private:
  std::size_t buffered() const { return end_ - begin_; }

  ssize_t receive(char* out, size_t size) {
    ssize_t got;
    do {
      got = ::recv(fd_, out, size, 0);
    } while (got < 0 && errno == EINTR);
    return got;
  }

  int fd_;
  int read_timeout_ms_;
  int write_timeout_ms_;
  char buffer_[4096];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

HeaderList header_list(const httplib::Headers& headers) {
  return HeaderList(headers.begin(), headers.end());
}

void put_response(const LanResponse& from, httplib::Response& to) {
  to.status = from.status;
  for (const auto& [key, value] : from.headers) to.set_header(key, value);
  if (!from.content_type.empty()) {
    set_uncompressed_body(to, from.body, from.content_type);
  } else {
    to.body = from.body;
  }
}

bool identity_encoding(std::string value) {
  for (char& c : value) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  auto begin = value.find_first_not_of(" \t");
  auto end = value.find_last_not_of(" \t");
  return begin != std::string::npos && value.substr(begin, end - begin + 1) == "identity";
}

// Refuses, before the body is read, a body the server would not take: one
// in a content encoding (the library would inflate a compressed body past
// the limit), one without a length (the library reads a chunked body, or one
// that runs to the end of the connection, without any limit), and one
// announced as larger than the limit.
httplib::Server::HandlerResponse refuse_unread_body(const httplib::Request& request, httplib::Response& response) {
  const std::string& method = request.method;
  bool carries_body = method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
  int status = 0;
  const char* error = nullptr;
  if (request.has_header("Content-Encoding") && !identity_encoding(request.get_header_value("Content-Encoding"))) {
    status = 415;
    error = "Content-Encoding is not supported";
  } else if (request.has_header("Transfer-Encoding") || (carries_body && !request.has_header("Content-Length"))) {
    status = 411;
    error = "Content-Length is required";
  } else if (request.has_header("Content-Length")) {
    const std::string length = request.get_header_value("Content-Length");
    errno = 0;
    unsigned long long announced = std::strtoull(length.c_str(), nullptr, 10);
    if (errno == ERANGE || announced > kMaxBodyBytes) {
      status = 413;
      error = "Request body too large";
    }
  }
  if (error == nullptr) return httplib::Server::HandlerResponse::Unhandled;
  put_response(refuse_before_body(header_list(request.headers), status, error), response);
  response.set_header("Connection", "close");
  t_close_after_reply = true;
  return httplib::Server::HandlerResponse::Handled;
}

std::uint16_t port_from_environment() {
  auto text = platform::env_nonempty("TARVENIX_LAN_PORT");
  if (!text) return kLanPort;
  char* end = nullptr;
  unsigned long port = std::strtoul(text->c_str(), &end, 10);
  if (*end != '\0' || port == 0 || port > 65535) return kLanPort;
  return static_cast<std::uint16_t>(port);
}

}  // namespace

// The library's server with our own connection loop: accepted sockets are
// made close-on-exec (the library leaves them inheritable by the programs
// this process starts), and a connection closes after a reply whose request
// body was left unread.
class LanServer::Http : public httplib::Server {
 public:
  Http(LanServices services, LanServerOptions options) : services_(std::move(services)), options_(std::move(options)) {
    new_task_queue = [workers = options_.workers] { return new httplib::ThreadPool(workers); };
    set_tcp_nodelay(true);
    set_socket_options([this](socket_t fd) {
      platform::set_listener_options(fd);
      listener_ = fd;
    });
    set_read_timeout(kReadTimeoutSeconds, 0);
    set_write_timeout(kWriteTimeoutSeconds, 0);
    set_keep_alive_timeout(kKeepAliveSeconds);
    set_payload_max_length(kMaxBodyBytes);
    set_pre_routing_handler(refuse_unread_body);
    set_error_handler(HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
      // The library's own refusals come without a body; what follows such a
      // request on the connection is not to be trusted.
      if (response.body.empty()) t_close_after_reply = true;
      return HandlerResponse::Unhandled;
    }));
    set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
      response.status = 500;
      response.set_content(R"({"error":"Internal server error"})", "application/json");
    });
    // Every method and path: the routing is handle_lan_request's, on the raw target.
    const std::string any = "[\\s\\S]*";
    auto handler = [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); };
    Get(any, handler);
    Post(any, handler);
    Put(any, handler);
    Patch(any, handler);
    Delete(any, handler);
    Options(any, handler);
  }

  Status bind_listener() {
    errno = 0;
    bool bound = false;
    if (options_.port == 0) {
      int port = bind_to_any_port(options_.address);
      bound = port > 0;
      if (bound) port_ = static_cast<std::uint16_t>(port);
    } else {
      bound = bind_to_port(options_.address, options_.port);
      if (bound) port_ = options_.port;
    }
    if (!bound) return Failure{errno != 0 ? std::strerror(errno) : "cannot bind the address"};
    if (listener_ >= 0) ::listen(listener_, kListenBacklog);
    return {};
  }

  std::uint16_t port() const { return port_; }

 private:
  void answer(const httplib::Request& request, httplib::Response& response) {
    LanRequest lan{request.method, request.target, header_list(request.headers), request.body, request.remote_addr};
    put_response(handle_lan_request(lan, services_), response);
  }

  bool process_and_close_socket(socket_t sock) override {
    int flags = ::fcntl(sock, F_GETFD);
    if (flags >= 0) ::fcntl(sock, F_SETFD, flags | FD_CLOEXEC);
    int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ConnectionStream stream(sock, static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000),
                            static_cast<int>(write_timeout_sec_ * 1000 + write_timeout_usec_ / 1000));
    t_close_after_reply = false;
    for (std::size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
      if (!stream.next_request_within(static_cast<int>(keep_alive_timeout_sec_ * 1000))) break;
      bool closed_by_request = false;
      bool answered = process_request(stream, left == 1, closed_by_request, nullptr);
      if (!answered || closed_by_request || t_close_after_reply) break;
    }
    if (t_close_after_reply) discard_unread(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
  }

  // Closing a socket that still holds unread data resets the connection,
  // and the client may lose the reply it has not read yet: the refusal of a
  // body it is still sending (some clients read no reply before their body
  // is sent). So the reply is finished first, and what the client still
  // sends is read and dropped until it closes, for ten seconds at most.
  static void discard_unread(socket_t sock) {
    ::shutdown(sock, SHUT_WR);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char sink[16384];
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
      if (wait_for(sock, POLLIN, static_cast<int>(left)) <= 0) return;
      if (::recv(sock, sink, sizeof sink, 0) <= 0) return;
    }
  }

  LanServices services_;
  LanServerOptions options_;
  socket_t listener_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
};

LanServer::LanServer(LanServices services, LanServerOptions options)
    : http_(std::make_unique<Http>(std::move(services), std::move(options))) {}

LanServer::~LanServer() = default;

Status LanServer::bind() { return http_->bind_listener(); }

std::uint16_t LanServer::port() const { return http_->port(); }

void LanServer::serve() {
  serving_ = true;
  if (!stopping_) http_->listen_after_bind();
  serving_ = false;
}

void LanServer::stop() {
  stopping_ = true;
  // The library's stop does nothing before its loop has begun.
  while (serving_ && !http_->is_running()) std::this_thread::yield();
  http_->stop();
}

void start_lan_host_server(const AppHandlePtr& app) {
  LanServices services;
  services.emit_event = [app](const std::string& event, const Json& payload) {
    if (app) (void)app->emit_event(event, payload);  // a page that cannot take it misses one scan
  };
  services.login_gate = &shared_login_gate();
  services.now_ms = unix_millis_now;
  LanServerOptions options;
  options.port = port_from_environment();
  try {
    LanServer server(std::move(services), options);
    if (auto bound = server.bind(); !bound.ok()) {
      std::fprintf(stderr, "Failed to start Tarvenix Host server on port %u: %s\n", unsigned{options.port},
                   bound.error().c_str());
      return;
    }
    if (auto ip = platform::default_route_ipv4()) {
      std::printf("\xF0\x9F\x9A\x80 Tarvenix Host Server running on http://%s:%u\n", ip->c_str(), unsigned{options.port});
      std::fflush(stdout);
    }
    server.serve();
  } catch (...) {  // the worker threads could not be started
    std::fprintf(stderr, "Failed to start Tarvenix Host server on port %u: failed to spawn thread\n",
                 unsigned{options.port});
  }
}

void lan_server_thread(AppHandlePtr app) { start_lan_host_server(app); }

}  // namespace tarvenix::lan
