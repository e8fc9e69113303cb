// tarvenix-harness: the program's core without GTK, for tests and
// development. It serves the embedded page under the same policy on a
// loopback port, installs the bridge over HTTP, and runs every request
// through the same invoker, command table and plug-ins as the window. What
// needs a person (file dialogs, window operations, opening addresses) is
// stubbed: dialog answers are queued by the test, the rest is recorded.
//
// Contract:
//   first line on stdout: {"url": "...", "token": "..."}
//   POST /__ipc             X-Harness-Token, {"cmd", "args"} → {"ok", "value"|"error"}
//   POST /__harness/dialog  queues the next dialog answer: {"answer": path | [paths] | null}
//   GET  /__harness/calls   the recorded window, dialog and address calls
//   GET  /__harness/events  server-sent events {"event", "payload"} (?token=)
// It ends when its standard input closes, or with the code of a requested
// exit (an update's hand-over asks for 0).
//
// For the update tests, and read by no other program:
//   TARVENIX_HARNESS_VERSION         the running version, major.minor.patch
//   TARVENIX_HARNESS_UPDATE_SERVICE  the release service, https://host[:port]
//   TARVENIX_HARNESS_UPDATE_CA       the only certificates its transfers trust
//   TARVENIX_HARNESS_RESTART_PROGRAM the program a hand-over starts again; set
//     it whenever a test hands over: the launcher stops every process of the
//     user that runs a file of that program's name.
// For the network guard's replay after the end-to-end runs:
//   TARVENIX_HARNESS_SQL_RECORD      a file to which every statement a page
//     sends to this harness's network server is appended (see
//     lan/statement_record.h); lan-statement-replay checks it.
#include <httplib.h>

#include <cstdio>
#include <future>
#include <iostream>
#include <thread>

#include "app/host.h"
#include "core/task_runtime.h"
#include "lan/statement_record.h"
#include "platform/env.h"
#include "platform/http_body.h"
#include "platform/memory.h"
#include "platform/random.h"
#include "shell/bridge_script.h"
#include "shell/config.h"
#include "shell/harness/harness_transport.h"
#include "shell/page_server.h"

namespace tarvenix {
namespace {

using harness::EventHub;
using harness::HarnessDesktop;
using harness::SerialExecutor;
using harness::insert_bridge;

std::string env_or_empty(const char* name) { return platform::env_nonempty(name).value_or(""); }

// The test's stand-in release: its version replaces the build's.
void apply_test_version(AppConfig& config) {
  auto text = platform::env_nonempty("TARVENIX_HARNESS_VERSION");
  if (!text) return;
  config.version = parse_semver(*text);
  config.version_text = *text;
}

UpdateTarget test_update_target() {
  UpdateTarget target{env_or_empty("TARVENIX_HARNESS_UPDATE_SERVICE"), env_or_empty("TARVENIX_HARNESS_UPDATE_CA"),
                      env_or_empty("TARVENIX_HARNESS_RESTART_PROGRAM")};
  if (!target.service.empty() && target.service.rfind("https://", 0) != 0) {
    std::fprintf(stderr, "tarvenix-harness: TARVENIX_HARNESS_UPDATE_SERVICE must be an https:// address\n");
    std::exit(2);
  }
  return target;
}

// What the harness's routes share; it lives as long as the server.
struct RouteContext {
  const AppConfig& config;
  Invoker& invoker;
  SerialExecutor& main_thread;
  EventHub& events;
  HarnessDesktop& desktop;
  const std::string& token;
  std::string bridge;

  bool token_ok(const httplib::Request& req) const { return req.get_header_value("X-Harness-Token") == token; }
};

void send_json(httplib::Response& res, const Json& body, int status = 200) {
  res.status = status;
  platform::set_uncompressed_body(res, dump_compact(body), "application/json");
}

// POST /__ipc: one page call through the invoker, on the stand-in main thread.
void register_ipc_route(httplib::Server& server, const RouteContext& ctx) {
  server.Post("/__ipc", [&ctx](const httplib::Request& req, httplib::Response& res) {
    if (!ctx.token_ok(req)) return send_json(res, Json{{"ok", false}, {"error", "missing or wrong harness token"}}, 403);
    Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("cmd") || !body["cmd"].is_string())
      return send_json(res, Json{{"ok", false}, {"error", "expected {\"cmd\", \"args\"}"}}, 400);
    std::string cmd = body["cmd"].get<std::string>();
    Json args = body.contains("args") ? body["args"] : Json::object();
    if (body.value("bytes", false) && args.is_array()) {
      std::vector<std::uint8_t> raw;
      for (const auto& b : args) raw.push_back(static_cast<std::uint8_t>(b.is_number() ? b.get<int>() : 0));
      args = Json::binary(std::move(raw));
    }
    auto done = std::make_shared<std::promise<Reply>>();
    auto reply = done->get_future();
    ctx.main_thread.post([&ctx, cmd, args, done] {
      ctx.invoker.invoke(cmd, args, CallOrigin{true, ctx.config.window.label, ctx.config.window.label},
                         [done](Reply r) { done->set_value(std::move(r)); });
    });
    res.status = 200;
    std::string text = wire_text(reply.get());
    platform::release_heap_after(text.size());
    platform::set_uncompressed_body(res, std::move(text), "application/json");
  });
}

// The stubbed person: dialog answers the test queues, and the calls recorded.
void register_stub_routes(httplib::Server& server, const RouteContext& ctx) {
  server.Post("/__harness/dialog", [&ctx](const httplib::Request& req, httplib::Response& res) {
    if (!ctx.token_ok(req)) return send_json(res, Json{{"error", "missing or wrong harness token"}}, 403);
    Json body = Json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("answer")) return send_json(res, Json{{"error", "expected {\"answer\"}"}}, 400);
    ctx.desktop.queue_answer(body["answer"]);
    send_json(res, Json{{"ok", true}});
  });

  server.Get("/__harness/calls", [&ctx](const httplib::Request& req, httplib::Response& res) {
    if (!ctx.token_ok(req)) return send_json(res, Json{{"error", "missing or wrong harness token"}}, 403);
    send_json(res, ctx.desktop.calls());
  });
}

// GET /__harness/events: the host's events as server-sent events, with a
// keep-alive comment every 15 seconds of quiet.
void register_event_stream(httplib::Server& server, const RouteContext& ctx) {
  server.Get("/__harness/events", [&ctx](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("token") != ctx.token) {
      res.status = 403;
      return;
    }
    auto client = ctx.events.add();
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider("text/event-stream", [client](size_t, httplib::DataSink& sink) {
      std::unique_lock lock(client->mutex);
      client->cv.wait_for(lock, std::chrono::seconds(15), [&] { return client->closed || !client->pending.empty(); });
      if (client->closed) return false;
      if (client->pending.empty()) {
        static const char kBeat[] = ": keep-alive\n\n";
        return sink.write(kBeat, sizeof kBeat - 1);
      }
      while (!client->pending.empty()) {
        std::string frame = std::move(client->pending.front());
        client->pending.pop_front();
        if (!sink.write(frame.data(), frame.size())) return false;
      }
      return true;
    });
  });
}

// The bridge over HTTP and the embedded page under its policy; the page's
// catch-all route comes last.
void register_page_routes(httplib::Server& server, const RouteContext& ctx) {
  server.Get("/__harness/bridge.js", [&ctx](const httplib::Request&, httplib::Response& res) {
    res.set_header("Cache-Control", "no-store");
    platform::set_uncompressed_body(res, ctx.bridge, "text/javascript");
  });

  server.Get(".*", [&ctx](const httplib::Request& req, httplib::Response& res) {
    ServedFile served = serve_asset(ctx.config, req.path);
    res.status = served.status;
    res.set_header("Cache-Control", "no-store");
    if (!served.policy.empty()) {
      res.set_header("Content-Security-Policy", served.policy);
      served.body = insert_bridge(served.body);
    }
    platform::set_uncompressed_body(res, std::move(served.body), served.mime);
  });
}

void register_harness_routes(httplib::Server& server, const RouteContext& ctx) {
  register_ipc_route(server, ctx);
  register_stub_routes(server, ctx);
  register_event_stream(server, ctx);
  register_page_routes(server, ctx);
}

void configure_server(httplib::Server& server) {
  server.new_task_queue = [] { return new httplib::ThreadPool(16); };
  server.set_tcp_nodelay(true);
  server.set_keep_alive_timeout(1);
  server.set_payload_max_length(256u * 1024u * 1024u);
}

// The given port, or any free one for 0; -1 when it cannot be bound.
int bind_loopback(httplib::Server& server, int port) {
  return port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
}

int port_argument(int argc, char** argv) {
  int port = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--port") port = std::atoi(argv[i + 1]);
  return port;
}

// The run's exit code: an exit request or the end of standard input settles
// it, whichever comes first.
struct ExitSignal {
  std::promise<int> code;
  std::once_flag once;
  void settle(int value) {
    std::call_once(once, [&] { code.set_value(value); });
  }
};

// How the harness carries out the host's operations: a serial executor for
// the main thread, the event hub for events, the stub desktop for focusing.
HostHooks harness_host_hooks(SerialExecutor& main_thread, EventHub& events, HarnessDesktop& desktop, ExitSignal& exit) {
  HostHooks hooks;
  hooks.run_on_main = [&main_thread](std::function<void()> fn) { main_thread.post(std::move(fn)); };
  hooks.deliver_event = [&events](const std::string& e, const std::string& p) { events.publish(e, p); };
  hooks.request_exit = [&exit](int code) { exit.settle(code); };
  hooks.focus_main_window = [&desktop] { desktop.window_command("set_focus", Json::object()); };
  return hooks;
}

// Ends the run when the test closes our standard input.
void exit_when_stdin_closes(ExitSignal& exit) {
  std::thread([&exit] {
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    exit.settle(0);
  }).detach();
}

// Stops the server, then runs the plug-ins' exit hooks on the main thread and
// waits for them, as the window does when its loop ends.
void shut_down(httplib::Server& server, std::thread& serve, EventHub& events, SerialExecutor& main_thread,
               Invoker& invoker, const AppHandlePtr& handle) {
  events.close_all();
  server.stop();
  serve.join();
  main_thread.post([&invoker] { invoker.exit_plugins(); });
  std::promise<void> plugins_closed;
  main_thread.post([&plugins_closed] { plugins_closed.set_value(); });
  plugins_closed.get_future().wait();
  on_loop_ended(handle);
}

int harness_main(int argc, char** argv) {
  platform::limit_heap_arenas();
  const int port = port_argument(argc, argv);

  AppConfig config = build_config_on_thread(embedded_assets());
  apply_test_version(config);
  TaskRuntime runtime;
  CommandTable commands;
  register_commands(commands, runtime, config, test_update_target());
  Invoker invoker(commands, runtime);
  SerialExecutor main_thread;
  EventHub events;
  HarnessDesktop desktop;
  const std::string token = platform::random_hex(24);
  ExitSignal exit;

  auto handle = std::make_shared<AppHandle>(config, runtime, harness_host_hooks(main_thread, events, desktop, exit));
  add_plugins(invoker, desktop, handle);

  httplib::Server server;
  configure_server(server);
  const RouteContext routes{config, invoker, main_thread, events, desktop, token,
                            bridge_script(BridgeTransport::HarnessHttp, token)};
  register_harness_routes(server, routes);

  int bound = bind_loopback(server, port);
  if (bound <= 0) {
    std::fprintf(stderr, "tarvenix-harness: cannot bind 127.0.0.1:%d\n", port);
    return 1;
  }
  std::thread serve([&server] { server.listen_after_bind(); });

  // The contract's line comes first: the setup hook's threads may write to
  // standard output too.
  std::cout << dump_compact(Json{{"url", "http://127.0.0.1:" + std::to_string(bound)}, {"token", token}}) << std::endl;
  if (auto record = platform::env_nonempty("TARVENIX_HARNESS_SQL_RECORD")) lan::record_page_statements_to(*record);
  setup_hook(handle, platform::Fd{});

  exit_when_stdin_closes(exit);
  int code = exit.code.get_future().get();
  shut_down(server, serve, events, main_thread, invoker, handle);
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace
}  // namespace tarvenix

int main(int argc, char** argv) { return tarvenix::harness_main(argc, argv); }
