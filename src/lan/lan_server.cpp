#include "lan/lan_server.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "lan/lan_authorizer.h"
#include "lan/pin_login.h"
#include "lan/statement_record.h"
#include "platform/env.h"
#include "platform/http_body.h"
#include "platform/local_address.h"
#include "platform/memory.h"

namespace tarvenix::lan {
namespace {

// The reception holds idle connections without a worker, so a connection
// may stay open between requests as long as a client likes to keep it.
constexpr time_t kKeepAliveSeconds = 5;

static_assert(kMaxBodyBytes == static_cast<std::size_t>(kMaxNetworkValueBytes));

// Set while a request is answered when the connection must close after the
// reply: the body was refused unread, or the request could not be parsed.
thread_local bool t_close_after_reply = false;
// Set while a request is answered whose first Origin header is empty, which
// the library's parser drops; an empty origin is refused like any other.
thread_local bool t_empty_origin = false;

// One request already read whole, as the library's request parser reads it;
// the reply goes into memory, and the reception writes it.
class RequestStream : public httplib::Stream {
 public:
  explicit RequestStream(const ReceivedRequest& request) : request_(request), rest_(request.bytes) {}

  bool is_readable() const override { return !rest_.empty(); }
  bool is_writable() const override { return true; }

  ssize_t read(char* out, size_t size) override {
    std::size_t n = std::min(size, rest_.size());
    std::memcpy(out, rest_.data(), n);
    rest_.remove_prefix(n);
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* data, size_t size) override {
    reply_.append(data, size);
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = request_.peer_ip;
    port = request_.peer_port;
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = request_.local_ip;
    port = request_.local_port;
  }

  socket_t socket() const override { return INVALID_SOCKET; }

  std::string& reply() { return reply_; }

 private:
  const ReceivedRequest& request_;
  std::string_view rest_;
  std::string reply_;
};

HeaderList header_list(const httplib::Headers& headers) {
  HeaderList list(headers.begin(), headers.end());
  if (t_empty_origin) list.insert(list.begin(), {"Origin", ""});
  return list;
}

void put_response(const LanResponse& from, httplib::Response& to) {
  to.status = from.status;
  for (const auto& [key, value] : from.headers) to.set_header(key, value);
  if (!from.content_type.empty()) {
    platform::set_uncompressed_body(to, from.body, from.content_type);
  } else {
    to.body = from.body;
  }
  platform::release_heap_after(from.body.size());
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

// The port start_lan_host_server bound; 0 before.
std::atomic<std::uint16_t> g_bound_port{0};

std::uint16_t port_from_environment() {
  auto text = platform::env_nonempty("TARVENIX_LAN_PORT");
  if (!text) return kLanPort;
  char* end = nullptr;
  unsigned long port = std::strtoul(text->c_str(), &end, 10);
  if (*end != '\0' || port == 0 || port > 65535) return kLanPort;
  return static_cast<std::uint16_t>(port);
}

}  // namespace

// The library's request parser, router and reply writer, on requests the
// reception has read whole.
class LanServer::Http : public httplib::Server {
 public:
  explicit Http(LanServices services) : services_(std::move(services)) {
    // The library stops writing a body from a provider once its own listener
    // is gone. It has none here (the reception listens), so it is marked as
    // present; the library touches it only in listen() and stop(), never called.
    svr_sock_ = 0;
    set_keep_alive_timeout(kKeepAliveSeconds);
    set_keep_alive_max_count(1000);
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

  // Runs on a worker.
  ReplyBytes respond(const ReceivedRequest& request) {
    t_close_after_reply = false;
    auto origin = head_field(request.bytes, "Origin");
    t_empty_origin = origin && origin->empty();
    RequestStream stream(request);
    bool closed_by_request = false;
    bool answered = process_request(stream, false, closed_by_request, nullptr);
    ReplyBytes reply{std::move(stream.reply()), !answered || closed_by_request || t_close_after_reply,
                     t_close_after_reply};
    return reply;
  }

 private:
  void answer(const httplib::Request& request, httplib::Response& response) {
    LanRequest lan{request.method, request.target, header_list(request.headers), request.body, request.remote_addr};
    put_response(handle_lan_request(lan, services_), response);
  }

  LanServices services_;
};

LanServer::LanServer(LanServices services, LanServerOptions options)
    : options_(std::move(options)), http_(std::make_unique<Http>(std::move(services))) {
  ReceptionLimits limits = options_.reception;
  limits.max_body_bytes = kMaxBodyBytes;
  reception_ = std::make_unique<Reception>(
      [http = http_.get()](const ReceivedRequest& request) { return http->respond(request); }, limits, options_.workers);
}

LanServer::~LanServer() = default;

Status LanServer::bind() { return reception_->bind(options_.address, options_.port); }

std::uint16_t LanServer::port() const { return reception_->port(); }

void LanServer::serve() { reception_->run(); }

void LanServer::stop() { reception_->stop(); }

std::size_t LanServer::open_connections() const { return reception_->open_connections(); }

void start_lan_host_server(const HostHandlePtr& app) {
  LanServices services;
  services.emit_event = [app](const std::string& event, const Json& payload) {
    if (app) (void)app->emit_event(event, payload);  // a page that cannot take it misses one scan
  };
  services.login_gate = &shared_login_gate();
  services.sessions = &shared_session_store();
  services.now_ms = unix_millis_now;
  if (page_statements_recorded()) services.page_statement = record_page_statement;
  LanServerOptions options;
  options.port = port_from_environment();
  try {
    LanServer server(std::move(services), options);
    if (auto bound = server.bind(); !bound.ok()) {
      std::fprintf(stderr, "Failed to start Tarvenix Host server on port %u: %s\n", unsigned{options.port},
                   bound.error().c_str());
      return;
    }
    g_bound_port = server.port();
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

std::uint16_t lan_server_port() {
  std::uint16_t bound = g_bound_port;
  return bound != 0 ? bound : port_from_environment();
}

void lan_server_thread(HostHandlePtr app) { start_lan_host_server(app); }

}  // namespace tarvenix::lan
