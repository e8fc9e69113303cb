#include "lan/reception.h"

#include <fcntl.h>

#include <algorithm>
#include <asio/ip/tcp.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <asio/write.hpp>
#include <atomic>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

#include "platform/net.h"

namespace tarvenix::lan {
namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The end of the head (just past its empty line), or npos.
std::size_t head_end(std::string_view bytes) {
  auto crlf = bytes.find("\r\n\r\n");
  auto lf = bytes.find("\n\n");
  std::size_t end = std::string_view::npos;
  if (crlf != std::string_view::npos) end = crlf + 4;
  if (lf != std::string_view::npos && lf + 2 < end) end = lf + 2;
  return end;
}

constexpr std::string_view kHeadTooLarge =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Every value of the header `name` in the head at the start of `head`, in
// order, trimmed as head_field trims.
std::vector<std::string_view> head_fields(std::string_view head, std::string_view name) {
  std::vector<std::string_view> values;
  std::size_t at = head.find('\n');  // past the request line
  while (at != std::string_view::npos && at + 1 < head.size()) {
    std::size_t begin = at + 1;
    std::size_t end = head.find('\n', begin);
    std::string_view line = head.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
    if (line.empty() || line == "\r") break;  // the end of the head
    std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && same_letters(line.substr(0, colon), name)) {
      values.push_back(trimmed(line.substr(colon + 1)));
    }
    at = end;
  }
  return values;
}

}  // namespace

std::optional<std::string_view> head_field(std::string_view head, std::string_view name) {
  auto values = head_fields(head, name);
  if (values.empty()) return std::nullopt;
  return values.front();
}

namespace {

// How the head announces its body: the length to read, and whether the body
// is refused unread (a transfer coding without a length, a content coding,
// more than `max_body`): then only the head is handed on, and the connection
// closes after the reply. A head whose length is ambiguous (two
// Content-Length fields, one beside Transfer-Encoding, one that is not a
// number) leaves no telling where the request ends: it is answered at once.
struct BodyPlan {
  std::size_t length = 0;
  bool refused = false;
  bool ambiguous = false;
};

BodyPlan plan_body(std::string_view head, std::size_t max_body) {
  auto lengths = head_fields(head, "Content-Length");
  bool transfer_coded = head_field(head, "Transfer-Encoding").has_value();
  if (lengths.size() > 1 || (!lengths.empty() && transfer_coded)) return {0, true, true};
  if (!lengths.empty() && (lengths[0].empty() || !std::all_of(lengths[0].begin(), lengths[0].end(),
                                                             [](char c) { return c >= '0' && c <= '9'; }))) {
    return {0, true, true};
  }
  if (transfer_coded) return {0, true};
  if (auto coding = head_field(head, "Content-Encoding"); coding && !same_letters(*coding, "identity")) return {0, true};
  if (lengths.empty()) return {};
  if (lengths[0].size() > 19) return {0, true};
  std::uint64_t value = std::strtoull(std::string(lengths[0]).c_str(), nullptr, 10);
  if (value > max_body) return {0, true};
  return {static_cast<std::size_t>(value), false};
}

std::string ambiguous_length_reply() {
  const std::string body = R"({"error":"Conflicting or invalid Content-Length"})";
  return "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

class Reception::Impl {
 public:
  Impl(Responder responder, ReceptionLimits limits, std::size_t workers)
      : responder_(std::move(responder)), limits_(limits), acceptor_(io_), retry_(io_), pool_(workers) {}

  ~Impl() {
    // The workers first: what they hand back is posted to the io context.
    pool_.stop();
    pool_.join();
  }

  Status bind(const std::string& address, std::uint16_t port) {
    std::error_code error;
    auto ip = asio::ip::make_address_v4(address, error);
    if (!error) acceptor_.open(tcp::v4(), error);
    if (!error) {
      platform::set_listener_options(acceptor_.native_handle());
      acceptor_.bind(tcp::endpoint(ip, port), error);
    }
    if (!error) acceptor_.listen(128, error);
    if (error) {
      std::error_code ignored;
      acceptor_.close(ignored);
      return Failure{std::strerror(error.value())};
    }
    port_ = acceptor_.local_endpoint(error).port();
    return {};
  }

  std::uint16_t port() const { return port_; }

  void run() {
    if (acceptor_.is_open()) accept();
    io_.run();
  }

  void stop() { io_.stop(); }

  std::size_t open_connections() const { return open_.load(); }

 private:
  class Connection;
  friend class Connection;

  void accept() {
    acceptor_.async_accept([this](std::error_code error, tcp::socket socket) {
      if (error == asio::error::operation_aborted) return;
      if (error) {
        // Out of descriptors, most likely: try again shortly, not at once.
        retry_.expires_after(std::chrono::milliseconds(100));
        retry_.async_wait([this](std::error_code e) {
          if (!e) accept();
        });
        return;
      }
      admit(std::move(socket));
      accept();
    });
  }

  void admit(tcp::socket socket);
  // With every place taken, a new connection is not simply turned away: that
  // would let a few addresses that open many connections shut every other
  // counter out. The one that waits for a client, of the address holding the
  // most, is closed instead; false when every connection is being answered.
  bool make_room();

  void released(const std::string& address, Connection* connection) {
    if (auto found = per_address_.find(address); found != per_address_.end() && --found->second == 0) {
      per_address_.erase(found);
    }
    connections_.erase(connection);
    open_.store(connections_.size());
  }

  Responder responder_;
  ReceptionLimits limits_;
  asio::io_context io_{1};
  tcp::acceptor acceptor_;
  asio::steady_timer retry_;
  asio::thread_pool pool_;
  std::uint16_t port_ = 0;
  std::map<std::string, std::size_t> per_address_;
  std::unordered_set<Connection*> connections_;
  std::atomic<std::size_t> open_{0};
};

// One client connection, driven on the io thread: waiting for a request,
// reading its head and body against their deadlines, waiting for a worker's
// reply, writing it, and after a refusal reading what still comes.
class Reception::Impl::Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Impl& owner, tcp::socket socket, std::string address)
      : owner_(owner), socket_(std::move(socket)), timer_(owner.io_), address_(std::move(address)) {}

  void start() {
    std::error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    auto remote = socket_.remote_endpoint(ignored);
    auto local = socket_.local_endpoint(ignored);
    peer_port_ = remote.port();
    local_ip_ = local.address().to_string();
    local_port_ = local.port();
    next_request();
  }

  // Whether the connection waits on its client, not on a worker or a write.
  bool waiting() const { return phase_ != Phase::Working && phase_ != Phase::Writing; }
  const std::string& address() const { return address_; }

  void close() {
    if (closed_) return;
    closed_ = true;
    std::error_code ignored;
    timer_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    owner_.released(address_, this);
  }

 private:
  enum class Phase { Idle, Head, Body, Working, Writing, Draining };

  void arm(Clock::duration within) {
    timer_.expires_after(within);
    timer_.async_wait([self = shared_from_this(), generation = ++generation_](std::error_code error) {
      if (!error && generation == self->generation_) self->close();
    });
  }

  void disarm() {
    ++generation_;
    timer_.cancel();
  }

  Clock::duration transfer_time(std::size_t bytes) const {
    return owner_.limits_.transfer + std::chrono::seconds(bytes / std::max<std::size_t>(1, owner_.limits_.bytes_per_second));
  }

  // Begins the next request: at once when its bytes have already come.
  void next_request() {
    phase_ = Phase::Idle;
    if (in_.empty()) {
      arm(owner_.limits_.idle);
    } else {
      phase_ = Phase::Head;
      arm(owner_.limits_.head);
    }
    examine();
  }

  void read_more() {
    socket_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](std::error_code error, std::size_t got) {
      if (self->closed_) return;
      if (error) return self->close();
      if (self->phase_ == Phase::Draining) return self->read_more();
      self->in_.append(self->chunk_.data(), got);
      if (self->phase_ == Phase::Idle) {
        self->phase_ = Phase::Head;
        self->arm(self->owner_.limits_.head);
      }
      self->examine();
    });
  }

  // Looks at what has come: hands a complete request on, or reads on.
  void examine() {
    if (phase_ == Phase::Idle) return read_more();
    if (phase_ == Phase::Head) {
      std::size_t end = head_end(in_);
      if (end == std::string::npos) {
        if (in_.size() > owner_.limits_.max_head_bytes) return send(ReplyBytes{std::string(kHeadTooLarge), true, true});
        return read_more();
      }
      if (end > owner_.limits_.max_head_bytes) return send(ReplyBytes{std::string(kHeadTooLarge), true, true});
      head_size_ = end;
      plan_ = plan_body(std::string_view(in_).substr(0, end), owner_.limits_.max_body_bytes);
      if (plan_.ambiguous) return send(ReplyBytes{ambiguous_length_reply(), true, true});
      phase_ = Phase::Body;
      arm(transfer_time(plan_.length));
    }
    if (in_.size() < head_size_ + plan_.length) return read_more();
    dispatch();
  }

  void dispatch() {
    phase_ = Phase::Working;
    disarm();  // a worker's time is bounded by the statements' own budget
    std::size_t size = head_size_ + plan_.length;
    auto request = std::make_shared<std::string>(in_.substr(0, size));
    in_.erase(0, size);
    asio::post(owner_.pool_, [self = shared_from_this(), request] {
      ReceivedRequest received{*request, self->address_, self->peer_port_, self->local_ip_, self->local_port_};
      ReplyBytes reply;
      try {
        reply = self->owner_.responder_(received);
      } catch (...) {
        reply = ReplyBytes{"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", true};
      }
      asio::post(self->owner_.io_, [self, reply = std::move(reply)]() mutable {
        if (self->plan_.refused) reply.close = reply.drain = true;
        self->send(std::move(reply));
      });
    });
  }

  void send(ReplyBytes reply) {
    if (closed_) return;
    phase_ = Phase::Writing;
    reply_ = std::move(reply);
    if (reply_.bytes.empty()) return close();  // nothing the library could read as a request
    arm(transfer_time(reply_.bytes.size()));
    asio::async_write(socket_, asio::buffer(reply_.bytes), [self = shared_from_this()](std::error_code error, std::size_t) {
      if (self->closed_) return;
      if (error) return self->close();
      self->replied();
    });
  }

  void replied() {
    if (!reply_.close) {
      reply_ = {};
      return next_request();
    }
    if (!reply_.drain) return close();
    // Closing a socket that still holds unread data resets the connection,
    // and the client may lose the reply it has not read yet (some clients
    // read nothing before their body is sent). So the reply is finished
    // first, and what the client still sends is dropped until it closes.
    phase_ = Phase::Draining;
    std::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    in_.clear();
    arm(owner_.limits_.linger);
    read_more();
  }

  Impl& owner_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  std::string address_;
  int peer_port_ = 0;
  std::string local_ip_;
  int local_port_ = 0;
  Phase phase_ = Phase::Idle;
  std::uint64_t generation_ = 0;
  bool closed_ = false;
  std::array<char, 16384> chunk_{};
  std::string in_;
  std::size_t head_size_ = 0;
  BodyPlan plan_;
  ReplyBytes reply_;
};

void Reception::Impl::admit(tcp::socket socket) {
  int fd = socket.native_handle();
  if (int flags = ::fcntl(fd, F_GETFD); flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  std::error_code error;
  std::string address = socket.remote_endpoint(error).address().to_string();
  if (error) return;  // the client has gone already; the socket closes with it
  if (per_address_.contains(address) && per_address_[address] >= limits_.connections_per_address) return;  // closed unanswered
  if (connections_.size() >= limits_.connections_in_all && !make_room()) return;
  ++per_address_[address];
  auto connection = std::make_shared<Connection>(*this, std::move(socket), address);
  connections_.insert(connection.get());
  open_.store(connections_.size());
  connection->start();
}

bool Reception::Impl::make_room() {
  Connection* victim = nullptr;
  std::size_t most = 0;
  for (Connection* connection : connections_) {
    if (!connection->waiting()) continue;
    std::size_t held = per_address_[connection->address()];
    if (held > most) {
      most = held;
      victim = connection;
    }
  }
  if (victim == nullptr) return false;
  victim->close();
  return true;
}

Reception::Reception(Responder responder, ReceptionLimits limits, std::size_t workers)
    : impl_(std::make_unique<Impl>(std::move(responder), limits, workers)) {}

Reception::~Reception() = default;

Status Reception::bind(const std::string& address, std::uint16_t port) { return impl_->bind(address, port); }

std::uint16_t Reception::port() const { return impl_->port(); }

void Reception::run() { impl_->run(); }

void Reception::stop() { impl_->stop(); }

std::size_t Reception::open_connections() const { return impl_->open_connections(); }

}  // namespace tarvenix::lan
