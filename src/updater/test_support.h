#pragma once
// Shared by the update tests: a sandbox whose folders all lie in one
// temporary folder (the update folder, the vault, the database), with curl
// kept from the user's own settings and trusting only a self-signed
// certificate made for the run; a loopback HTTPS release service; and small
// stub programs written by the test.
#include <httplib.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "backup/test_support.h"
#include "platform/process.h"
#include "platform/random.h"
#include "updater/update_host.h"

namespace tarvenix::updater::testing {

namespace fs = std::filesystem;
using backup::testing::names_in;

inline void write_text(const fs::path& file, const std::string& text, fs::perms mode = fs::perms::owner_read |
                                                                                         fs::perms::owner_write) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  fs::permissions(file, mode);
}

// Waits for something another process or thread does, giving a loaded
// machine a minute before the test gives up on it.
template <typename Pred>
bool wait_until(Pred done, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

inline std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A shell script the test runs in place of a program; executable.
inline fs::path write_stub(const fs::path& file, const std::string& body) {
  write_text(file, "#!/bin/sh\n" + body + "\n", fs::perms::owner_all);
  return file;
}

// An installer-shaped body: "MZ" and `size` bytes in all.
inline std::string installer_bytes(std::size_t size, char fill = 'x') {
  std::string out(size, fill);
  if (size >= 2) out[0] = 'M', out[1] = 'Z';
  return out;
}

// A Debian package's beginning (an ar archive whose first member is
// "debian-binary"), `size` bytes in all.
inline std::string package_bytes(std::size_t size) {
  std::string out = "!<arch>\ndebian-binary   ";
  out.resize(size, 'x');
  return out;
}

// The backup sandbox plus what curl reads: an empty HOME and CURL_HOME, and
// a certificate authority file holding only the loopback server's certificate.
class UpdateSandbox : public backup::testing::BackupSandbox {
 public:
  UpdateSandbox() {
    fs::create_directories(empty_home());
    set("HOME", empty_home());
    set("CURL_HOME", empty_home());
    unsetenv("XDG_CACHE_HOME");
    unsetenv("http_proxy");
    unsetenv("https_proxy");
    unsetenv("HTTPS_PROXY");
    unsetenv("ALL_PROXY");
    unsetenv("all_proxy");
    auto made = platform::run_captured(
        "openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key().string(), "-out",
                    cert().string(), "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                    "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    if (made.start_error || made.exit_code != 0) throw std::runtime_error("openssl could not make a certificate");
    set("CURL_CA_BUNDLE", cert());
  }
  ~UpdateSandbox() {
    unsetenv("CURL_CA_BUNDLE");
    unsetenv("CURL_HOME");
  }
  fs::path empty_home() const { return root() / "empty-home"; }
  fs::path cert() const { return root() / "server.crt"; }
  fs::path key() const { return root() / "server.key"; }
  fs::path updates() const { return temp() / "Tarvenix_Updates"; }
};

// The maker's release service on 127.0.0.1 over HTTPS:
//   /api/check_update.php  the manifest (counted)
//   /setup.exe             the installer body, with its length
//   /slow.exe              the installer body in 10 pieces 100 ms apart
//   /nohead.exe            the installer body; HEAD answered 405
//   /page.exe              an HTML error page with status 200
//   /missing.exe           404;  /busy.exe  503
//   /cut.exe               half the installer body, then the connection closed
//   /tarvenix-pro.deb      the installer body, at a Debian package's address
//   /to-http.exe           a redirect to the same paths on a plain-http server
class ReleaseServer {
 public:
  explicit ReleaseServer(const UpdateSandbox& sandbox) : server_(sandbox.cert().c_str(), sandbox.key().c_str()) {
    server_.Get("/api/check_update.php", [this](const httplib::Request&, httplib::Response& res) {
      ++manifest_requests_;
      std::lock_guard lock(mutex_);
      res.set_content(manifest_, "application/json");
    });
    server_.Get("/setup.exe", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(installer(), "application/octet-stream");
    });
    server_.Get("/nohead.exe", [this](const httplib::Request& req, httplib::Response& res) {
      if (req.method == "HEAD") {
        res.status = 405;
        return;
      }
      res.set_content(installer(), "application/octet-stream");
    });
    server_.Get("/slow.exe", [this](const httplib::Request&, httplib::Response& res) {
      auto body = std::make_shared<std::string>(installer());
      res.set_content_provider(body->size(), "application/octet-stream",
                               [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 std::size_t piece = body->size() / 10 + 1;
                                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                 sink.write(body->data() + offset, std::min(piece, body->size() - offset));
                                 return true;
                               });
    });
    server_.Get("/page.exe", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html><body>Service unavailable</body></html>", "text/html");
    });
    server_.Get("/tarvenix-pro.deb", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(installer(), "application/vnd.debian.binary-package");
    });
    server_.Get("/cut.exe", [this](const httplib::Request&, httplib::Response& res) {
      auto body = std::make_shared<std::string>(installer());
      res.set_content_provider(body->size(), "application/octet-stream",
                               [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;  // ends the connection short of the length
                                 sink.write(body->data(), body->size() / 2);
                                 return true;
                               });
    });
    server_.Get("/missing.exe", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server_.Get("/busy.exe", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    server_.Get("/to-http.exe", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://127.0.0.1:" + std::to_string(plain_port_) + "/setup.exe");
    });
    server_.Get("/api/to-http.php", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://127.0.0.1:" + std::to_string(plain_port_) + "/api/check_update.php");
    });
    // What a redirect to plain http would reach: a good installer and manifest.
    plain_.Get("/setup.exe", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(installer(), "application/octet-stream");
    });
    plain_.Get("/api/check_update.php", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"status":"up_to_date"})", "application/json");
    });
    plain_port_ = plain_.bind_to_any_port("127.0.0.1");
    plain_thread_ = std::thread([this] { plain_.listen_after_bind(); });
    while (!plain_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~ReleaseServer() {
    server_.stop();
    thread_.join();
    plain_.stop();
    plain_thread_.join();
  }

  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
  std::string manifest_url() const { return url("/api/check_update.php"); }
  void set_manifest(std::string text) {
    std::lock_guard lock(mutex_);
    manifest_ = std::move(text);
  }
  void set_installer(std::string bytes) {
    std::lock_guard lock(mutex_);
    installer_ = std::move(bytes);
  }
  std::string installer() {
    std::lock_guard lock(mutex_);
    return installer_;
  }
  int manifest_requests() const { return manifest_requests_; }

 private:
  httplib::SSLServer server_;
  std::thread thread_;
  int port_ = 0;
  httplib::Server plain_;
  std::thread plain_thread_;
  int plain_port_ = 0;
  std::mutex mutex_;
  std::string manifest_ = "{}";
  std::string installer_ = installer_bytes(150000);
  std::atomic<int> manifest_requests_{0};
};

// A host for the update code, pointed at the server; its events recorded.
struct RecordingHost {
  explicit RecordingHost(const std::string& manifest_url) {
    host.version = "1.0.1";
    host.manifest_url = manifest_url;
    host.programs.script_host = "/nonexistent/tarvenix-script-host";
    host.emit = [this](const std::string& event, const Json& payload) {
      std::lock_guard lock(mutex);
      events.push_back(Json{{"event", event}, {"payload", payload}});
    };
    host.request_exit = [this](int code) {
      std::lock_guard lock(mutex);
      exit_codes.push_back(code);
    };
  }
  Json recorded() {
    std::lock_guard lock(mutex);
    return events;
  }
  UpdateHost host;
  std::mutex mutex;
  Json events = Json::array();
  std::vector<int> exit_codes;
};

}  // namespace tarvenix::updater::testing
