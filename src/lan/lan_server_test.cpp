// The server on a loopback port of its own: what the HTTP layer adds to the
// request handler (limits, refused encodings, connections, sockets).
#include "lan/lan_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <atomic>
#include <thread>

#include "lan/test_fixture.h"
#include "platform/net.h"
#include "testing/patience.h"

namespace tarvenix::lan {
namespace {

using testing::LanDataHome;

// A plain client connection that writes raw bytes and reads what comes back.
class RawClient {
 public:
  // From `source`, a loopback address of the client's choice; a reply waited
  // for longer than `wait_seconds` counts as none.
  explicit RawClient(std::uint16_t port, const char* source = nullptr, int wait_seconds = 5) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval wait{wait_seconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (source != nullptr) {
      sockaddr_in own{};
      own.sin_family = AF_INET;
      ::inet_pton(AF_INET, source, &own.sin_addr);
      ::bind(fd_, reinterpret_cast<sockaddr*>(&own), sizeof own);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }

  bool connected() const { return connected_; }
  bool send(const std::string& bytes) { return platform::write_all(fd_, bytes.data(), bytes.size()) == bytes.size(); }

  // One response: its head and a body of the announced length.
  std::string response() {
    while (buffer_.find("\r\n\r\n") == std::string::npos && fill()) {
    }
    auto head_end = buffer_.find("\r\n\r\n");
    if (head_end == std::string::npos) return std::exchange(buffer_, {});
    std::size_t length = 0;
    auto at = buffer_.find("Content-Length: ");
    if (at != std::string::npos && at < head_end) length = std::stoul(buffer_.substr(at + 16));
    while (buffer_.size() < head_end + 4 + length && fill()) {
    }
    std::string out = buffer_.substr(0, head_end + 4 + length);
    buffer_.erase(0, out.size());
    return out;
  }

  // Whether the server has closed the connection (nothing more to read).
  bool closed_by_server() {
    char byte;
    return ::recv(fd_, &byte, 1, 0) == 0;
  }

  // The same without waiting: true once the server has closed it.
  bool closed_now() {
    char byte;
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
  }

 private:
  bool fill() {
    char chunk[4096];
    ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string buffer_;
};

class Server : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }

  void start(ReceptionLimits limits) {
    code = get_or_create_lan_token().value();
    LanServices services;
    services.login_gate = &gate;
    services.now_ms = unix_millis_now;
    server = std::make_unique<LanServer>(services, LanServerOptions{"127.0.0.1", 0, 8, limits});
    ASSERT_TRUE(server->bind().ok());
    serving = std::thread([this] { server->serve(); });
  }
  void TearDown() override {
    server->stop();
    serving.join();
  }

  // Waits up to five seconds for the server to hold no connection.
  bool all_closed() {
    for (int i = 0; i < tarvenix::testing::patient_tries(500) && server->open_connections() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return server->open_connections() == 0;
  }

  static constexpr const char* kPing = "GET /ping HTTP/1.1\r\nHost: x\r\n\r\n";

  std::string post_head(const std::string& path, const std::string& extra) {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nOrigin: http://192.168.1.20:1420\r\nX-Tarvenix-Token: " + code +
           "\r\n" + extra + "\r\n";
  }

  LanDataHome data;
  LoginGate gate;
  std::string code;
  std::unique_ptr<LanServer> server;
  std::thread serving;
};

TEST_F(Server, KeepsAConnectionForTheNextRequest) {
  RawClient client(server->port());
  ASSERT_TRUE(client.connected());
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(client.send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::string reply = client.response();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n")) << reply;
    EXPECT_TRUE(reply.ends_with(R"({"authRequired":true,"role":"host","status":"ok"})")) << reply;
  }
}

TEST_F(Server, RoutesOnTheRawTarget) {
  RawClient client(server->port());
  const std::string body = R"({"query":"SELECT 1 AS one"})";
  ASSERT_TRUE(client.send(post_head("/api/%71uery", "Content-Length: " + std::to_string(body.size()) + "\r\n") + body));
  std::string reply = client.response();
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 404 ")) << reply;
  EXPECT_TRUE(reply.ends_with(R"({"error":"Not found"})")) << reply;
}

TEST_F(Server, RefusesABodyBeforeReadingIt) {
  struct Row {
    std::string headers;
    std::string status_line;
    std::string body;
  };
  for (const Row& r : std::vector<Row>{
           {"Content-Length: 70000000\r\n", "HTTP/1.1 413 ", R"({"error":"Request body too large"})"},
           {"Content-Length: 99999999999999999999999\r\n", "HTTP/1.1 413 ", R"({"error":"Request body too large"})"},
           {"Content-Encoding: gzip\r\nContent-Length: 10\r\n", "HTTP/1.1 415 ",
            R"({"error":"Content-Encoding is not supported"})"},
       }) {
    RawClient client(server->port());
    ASSERT_TRUE(client.send(post_head("/api/query", r.headers)));  // the body never comes
    std::string reply = client.response();
    EXPECT_TRUE(reply.starts_with(r.status_line)) << reply;
    EXPECT_TRUE(reply.ends_with(r.body)) << reply;
    EXPECT_NE(reply.find("Access-Control-Allow-Origin: http://192.168.1.20:1420\r\n"), std::string::npos) << reply;
    EXPECT_TRUE(client.closed_by_server()) << r.headers;
  }
  RawClient identity(server->port());
  const std::string body = R"({"query":"SELECT value FROM settings WHERE [key] = 'businessType'"})";
  ASSERT_TRUE(identity.send(post_head("/api/query", "Content-Encoding: identity\r\nContent-Length: " +
                                                        std::to_string(body.size()) + "\r\n") + body));
  EXPECT_TRUE(identity.response().ends_with(R"({"rows":[{"value":"general"}]})"));
}

TEST_F(Server, RefusesABodyWithoutALength) {
  // The library would read either without a limit.
  for (const std::string& headers : {std::string("Transfer-Encoding: chunked\r\n"), std::string()}) {
    RawClient client(server->port());
    ASSERT_TRUE(client.send(post_head("/api/query", headers) + "1000\r\n"));
    std::string reply = client.response();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 411 ")) << reply;
    EXPECT_TRUE(reply.ends_with(R"({"error":"Content-Length is required"})")) << reply;
    EXPECT_NE(reply.find("Vary: Origin\r\n"), std::string::npos);
    EXPECT_TRUE(client.closed_by_server());
  }
}

// A head that leaves open where its body ends is answered at once, before
// any body is waited for, and the connection closes.
TEST_F(Server, RefusesAnAmbiguousLength) {
  for (const std::string& headers :
       {std::string("Content-Length: 5\r\nContent-Length: 100\r\n"), std::string("Content-Length: 5\r\ncontent-length: 5\r\n"),
        std::string("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n"),
        std::string("Transfer-Encoding: chunked\r\nContent-Length: 100\r\n"), std::string("Content-Length: 5, 100\r\n"),
        std::string("Content-Length: -5\r\n"), std::string("Content-Length:\r\n")}) {
    RawClient client(server->port(), nullptr, 2);
    auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.send(post_head("/api/query", headers) + "{\"qu"));
    std::string reply = client.response();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 400 ")) << headers << reply;
    EXPECT_TRUE(reply.ends_with(R"({"error":"Conflicting or invalid Content-Length"})")) << reply;
    EXPECT_LT(std::chrono::steady_clock::now() - sent, tarvenix::testing::patient(std::chrono::seconds(1))) << headers;
    EXPECT_TRUE(client.closed_by_server()) << headers;
  }
}

TEST_F(Server, RefusesAnEmptyOrigin) {
  for (const std::string& origins : {std::string("Origin:\r\n"), std::string("Origin:   \r\n"),
                                     std::string("Origin:\r\nOrigin: http://192.168.1.20:1420\r\n")}) {
    RawClient client(server->port());
    ASSERT_TRUE(client.send("GET /ping HTTP/1.1\r\nHost: x\r\n" + origins + "\r\n"));
    std::string reply = client.response();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 403 ")) << origins << reply;
    EXPECT_TRUE(reply.ends_with(R"({"error":"Forbidden origin"})")) << reply;
  }
  RawClient refused_body(server->port());
  ASSERT_TRUE(refused_body.send("POST /api/query HTTP/1.1\r\nOrigin: \r\nContent-Length: 99999999999\r\n\r\n"));
  EXPECT_TRUE(refused_body.response().starts_with("HTTP/1.1 403 "));
}

TEST_F(Server, SlowAndIdleClientsHoldNoWorker) {
  // 200 connections that send nothing and 16 that send a byte every two
  // seconds (8 within the head, 8 within a body), from one address, kept up
  // for twenty seconds: whatever the server closes is opened again.
  constexpr int kIdle = 200;
  constexpr int kTrickling = 16;
  const std::string body_head = "POST /api/query HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n";
  std::vector<std::unique_ptr<RawClient>> attackers(kIdle + kTrickling);
  auto open = [&](int i) {
    attackers[static_cast<std::size_t>(i)] = std::make_unique<RawClient>(server->port(), "127.0.0.1", 1);
    if (i >= kIdle) attackers[static_cast<std::size_t>(i)]->send(i % 2 == 0 ? std::string("GET /ping HTTP/1.1\r\n") : body_head);
  };
  for (int i = 0; i < kIdle + kTrickling; ++i) open(i);

  std::atomic<bool> done{false};
  std::thread attacker([&] {
    for (int tick = 0; !done; ++tick) {
      for (int i = 0; i < kIdle + kTrickling; ++i) {
        if (attackers[static_cast<std::size_t>(i)]->closed_now()) open(i);
        else if (i >= kIdle && tick % 4 == 0) attackers[static_cast<std::size_t>(i)]->send(i % 2 == 0 ? "X" : "{");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });

  // Meanwhile a counter at another address: a fresh connection for every
  // ping, every 100 ms; each must be answered before its one-second wait ends.
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::seconds(20);
  int answered = 0, missed = 0;
  double worst_ms = 0;
  while (Clock::now() < end) {
    auto sent = Clock::now();
    RawClient counter(server->port(), "127.0.0.2", 1);
    std::string reply = counter.send(kPing) ? counter.response() : "";
    worst_ms = std::max(worst_ms, std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    reply.ends_with(R"("status":"ok"})") ? ++answered : ++missed;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  done = true;
  attacker.join();
  EXPECT_EQ(missed, 0) << answered << " answered";
  EXPECT_LE(server->open_connections(), 33u) << "one address holds at most 32";
  std::printf("pings answered %d, missed %d, slowest %.1f ms\n", answered, missed, worst_ms);

  attackers.clear();
  EXPECT_TRUE(all_closed()) << server->open_connections() << " still held";
  std::vector<std::unique_ptr<RawClient>> again;
  for (int i = 0; i < 32; ++i) {
    again.push_back(std::make_unique<RawClient>(server->port(), "127.0.0.1", 2));
    ASSERT_TRUE(again.back()->send(kPing));
  }
  for (auto& client : again) EXPECT_TRUE(client->response().ends_with(R"("status":"ok"})"));
}

TEST_F(Server, DeadlinesCoverTheWholeHeadAndBody) {
  TearDown();
  ReceptionLimits limits;
  limits.idle = std::chrono::milliseconds(300);
  limits.head = std::chrono::milliseconds(600);
  limits.transfer = std::chrono::milliseconds(600);
  limits.connections_per_address = 3;
  start(limits);
  using Clock = std::chrono::steady_clock;
  // A byte every 100 ms never lets a per-read time-out pass; the head or
  // body as a whole still runs out of time.
  for (const std::string& begun : {std::string("GET /ping HTTP/1.1\r\n"),
                                   std::string("POST /api/query HTTP/1.1\r\nContent-Length: 100\r\n\r\n")}) {
    RawClient client(server->port(), nullptr, 5);
    ASSERT_TRUE(client.send(begun));
    auto started = Clock::now();
    bool open = true;
    while (open && Clock::now() - started < tarvenix::testing::patient(std::chrono::seconds(3))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      open = client.send("X") && !client.closed_now();
    }
    EXPECT_FALSE(open) << begun;
  }
  RawClient idle(server->port());
  EXPECT_TRUE(idle.closed_by_server()) << "a connection that sends nothing is closed";

  // three connections from one address at once; a fourth is closed unanswered
  ASSERT_TRUE(all_closed());
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawClient>(server->port(), "127.0.0.3"));
  for (int i = 0; i < tarvenix::testing::patient_tries(100) && server->open_connections() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  RawClient fourth(server->port(), "127.0.0.3");
  fourth.send(kPing);
  EXPECT_TRUE(fourth.response().empty());
  RawClient other(server->port(), "127.0.0.4");
  ASSERT_TRUE(other.send(kPing));
  EXPECT_TRUE(other.response().ends_with(R"("status":"ok"})"));
  // a kept-alive connection that answered is held no longer than the idle time
  EXPECT_TRUE(other.closed_by_server());
}

TEST_F(Server, AFullServerMakesRoomForAnotherAddress) {
  TearDown();
  ReceptionLimits limits;
  limits.connections_per_address = 3;
  limits.connections_in_all = 4;
  start(limits);
  std::vector<std::unique_ptr<RawClient>> waiting;
  for (const char* source : {"127.0.0.5", "127.0.0.5", "127.0.0.5", "127.0.0.6"}) {
    waiting.push_back(std::make_unique<RawClient>(server->port(), source));
  }
  for (int i = 0; i < tarvenix::testing::patient_tries(100) && server->open_connections() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(server->open_connections(), 4u);
  RawClient newcomer(server->port(), "127.0.0.7");
  ASSERT_TRUE(newcomer.send(kPing));
  EXPECT_TRUE(newcomer.response().ends_with(R"("status":"ok"})"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int closed = 0;
  for (int i = 0; i < 3; ++i) closed += waiting[static_cast<std::size_t>(i)]->closed_now() ? 1 : 0;
  EXPECT_EQ(closed, 1) << "one of the address holding the most gave way";
  EXPECT_FALSE(waiting[3]->closed_now());
}

bool is_socket(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

TEST_F(Server, SocketsAreNotInheritedByChildPrograms) {
  RawClient client(server->port());
  ASSERT_TRUE(client.send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\n"));
  ASSERT_FALSE(client.response().empty());  // the accepted socket now waits for a next request
  DIR* fds = ::opendir("/proc/self/fd");
  ASSERT_NE(fds, nullptr);
  int sockets = 0;
  while (dirent* entry = ::readdir(fds)) {
    int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] == '.' || fd == ::dirfd(fds) || !is_socket(fd)) continue;
    ++sockets;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "socket " << fd;
  }
  ::closedir(fds);
  EXPECT_GE(sockets, 3) << "listener, accepted connection, client";
}

TEST_F(Server, ASecondServerCannotShareThePort) {
  LanServer second(LanServices{}, LanServerOptions{"127.0.0.1", server->port(), 8, {}});
  Status bound = second.bind();
  ASSERT_FALSE(bound.ok());
  EXPECT_EQ(bound.error(), "Address already in use");
  std::string error;
  EXPECT_FALSE(platform::listen_tcp4("127.0.0.1", server->port(), 4, &error).valid());
}

}  // namespace
}  // namespace tarvenix::lan
