// The server on a loopback port of its own: what the HTTP layer adds to the
// request handler (limits, refused encodings, connections, sockets).
#include "lan/lan_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "lan/test_fixture.h"
#include "platform/net.h"

namespace tarvenix::lan {
namespace {

using testing::LanDataHome;

// A plain client connection that writes raw bytes and reads what comes back.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval five{5, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &five, sizeof five);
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
  void SetUp() override {
    code = get_or_create_lan_token().value();
    LanServices services;
    services.login_gate = &gate;
    services.now_ms = unix_millis_now;
    server = std::make_unique<LanServer>(services, LanServerOptions{"127.0.0.1", 0, 8});
    ASSERT_TRUE(server->bind().ok());
    serving = std::thread([this] { server->serve(); });
  }
  void TearDown() override {
    server->stop();
    serving.join();
  }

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
  LanServer second(LanServices{}, LanServerOptions{"127.0.0.1", server->port(), 8});
  Status bound = second.bind();
  ASSERT_FALSE(bound.ok());
  EXPECT_EQ(bound.error(), "Address already in use");
  std::string error;
  EXPECT_FALSE(platform::listen_tcp4("127.0.0.1", server->port(), 4, &error).valid());
}

}  // namespace
}  // namespace tarvenix::lan
