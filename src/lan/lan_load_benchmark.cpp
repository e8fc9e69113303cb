// Load on the local-network server, over loopback only: 32 clients with
// keep-alive send a small query for 10 seconds. Prints requests per second,
// latency percentiles and the errors (there should be none).
//
//   build/lan_load_benchmark [clients] [seconds]
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "lan/lan_server.h"
#include "lan/test_fixture.h"

namespace tarvenix::lan {
namespace {

using Clock = std::chrono::steady_clock;

// Runs server and clients in one process and returns the exit status: 1 if the bind failed or any
// request went wrong, otherwise 0.
int run(int clients, int seconds) {
  testing::LanDataHome data;
  data.db.exec("INSERT INTO users (id, name, pin_hash, role) VALUES (1, 'Kabir', 'h', 'Cashier')");
  std::string code = get_or_create_lan_token().value();
  std::string session = shared_session_store().issue(code, 1, "Cashier", unix_seconds_now());

  LanServices services;
  services.login_gate = &shared_login_gate();
  services.sessions = &shared_session_store();
  services.now_ms = unix_millis_now;
  // Port 0 lets the system choose a free port; the clients ask server.port() for it after the
  // bind.
  LanServer server(services, LanServerOptions{"127.0.0.1", 0, 8});
  if (auto bound = server.bind(); !bound.ok()) {
    std::fprintf(stderr, "cannot bind: %s\n", bound.error().c_str());
    return 1;
  }
  // serve() blocks until stop(), so it needs a thread of its own.
  std::thread serving([&server] { server.serve(); });

  const std::string body = R"({"query":"SELECT id, name, selling_price, stock FROM products ORDER BY id LIMIT 5"})";
  const httplib::Headers headers = {{"X-Tarvenix-Token", code}, {"X-Tarvenix-Session", session},
                                    {"Origin", "http://192.168.1.20:1420"}};
  std::atomic<long> errors{0};
  std::mutex merge;
  std::vector<double> latencies_ms;
  // One end time for all clients, fixed before the first thread starts.
  const auto end = Clock::now() + std::chrono::seconds(seconds);

  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&] {
      httplib::Client client("127.0.0.1", server.port());
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(10, 0);
      // Each client collects its own latencies and takes the lock once at the end, so that waiting
      // for the mutex doesn't distort the measurement.
      std::vector<double> own;
      while (Clock::now() < end) {
        auto start = Clock::now();
        auto reply = client.Post("/api/query", headers, body, "application/json");
        own.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // A reply counts as good only if it also contains a product expected from the fixture.
        // Failed requests still add their latency.
        if (!reply || reply->status != 200 || reply->body.find("\"Tea 250g\"") == std::string::npos) ++errors;
      }
      std::lock_guard lock(merge);
      latencies_ms.insert(latencies_ms.end(), own.begin(), own.end());
    });
  }
  // The clients finish before the server stops, or their last requests would count as errors. The
  // joins also keep the captured locals alive while threads use them.
  for (auto& t : threads) t.join();
  server.stop();
  serving.join();

  std::sort(latencies_ms.begin(), latencies_ms.end());
  // Takes the value at position q times the count in the sorted list, so p50 of 200 latencies is
  // index 100; the minimum keeps the index within the list.
  auto at = [&](double q) { return latencies_ms[std::min(latencies_ms.size() - 1, std::size_t(q * latencies_ms.size()))]; };
  std::printf("clients %d, %d s, %zu requests, %.0f requests/s, errors %ld\n", clients, seconds, latencies_ms.size(),
              static_cast<double>(latencies_ms.size()) / seconds, errors.load());
  std::printf("latency ms: p50 %.2f  p90 %.2f  p99 %.2f  max %.2f\n", at(0.5), at(0.9), at(0.99), latencies_ms.back());
  return errors.load() == 0 ? 0 : 1;
}

}  // namespace
}  // namespace tarvenix::lan

int main(int argc, char** argv) {
  int clients = argc > 1 ? std::atoi(argv[1]) : 32;
  int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  return tarvenix::lan::run(clients, seconds);
}
