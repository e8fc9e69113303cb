/*
 * Runs posted work in turn on one thread, copies host events into a queue for each client, and
 * answers desktop requests from memory. SerialExecutor, EventHub and HarnessDesktop each guard
 * their state with a mutex of their own, so they can be called from several threads. Dialog
 * answers have to be queued before the page asks for them; the recorded calls can be read back
 * afterwards.
 */
#pragma once
// The test harness's transport: the serial executor that stands in for the
// window's thread, the server-sent event hub, the desktop stand-in that queues
// dialog answers and records window calls, and the bridge tag for the page.
#include <httplib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

#include "core/task_runtime.h"
#include "platform/http_body.h"
#include "platform/random.h"
#include "shell/bridge_script.h"
#include "shell/config.h"
#include "shell/page_server.h"

namespace tarvenix::harness {

// The harness's stand-in for the window's thread: runs posted work one at a
// time, in order, as the GTK main loop would.
class SerialExecutor {
 public:
  SerialExecutor() : thread_([this] { loop(); }) {}
  ~SerialExecutor() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void post(std::function<void()> fn) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(fn));
    }
    cv_.notify_one();
  }

 private:
  void loop() {
    for (;;) {
      std::function<void()> fn;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Stopping alone does not end the loop: it returns only once the queue is empty, so work
        // posted before destruction still runs and the destructor's join waits for it.
        if (queue_.empty()) return;
        fn = std::move(queue_.front());
        queue_.pop_front();
      }
      // The lock is released by now, so the function may post more work without a deadlock; that
      // work runs after what is already queued.
      fn();
    }
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  // Declared last because the thread starts during construction and at once uses the members
  // above, which must exist by then.
  std::thread thread_;
};

// Server-sent event clients, each with its own queue.
class EventHub {
 public:
  struct Client {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::string> pending;
    bool closed = false;
  };

  // The hub keeps only a weak reference, so the caller must hold the returned pointer for as long
  // as it wants events. Dropping it is how a client leaves; the next publish removes the dead
  // entry.
  std::shared_ptr<Client> add() {
    auto c = std::make_shared<Client>();
    std::lock_guard lock(mutex_);
    clients_.push_back(c);
    return c;
  }
  void publish(const std::string& event, const std::string& payload) {
    // The event name is escaped as JSON, but the payload goes in as it is and must already be JSON
    // on one line. Event saved with payload 7 gives data: {"event":"saved","payload":7}, and the
    // blank line ends the event.
    std::string frame = "data: {\"event\":" + dump_compact(Json(event)) + ",\"payload\":" + payload + "}\n\n";
    std::lock_guard lock(mutex_);
    for (auto it = clients_.begin(); it != clients_.end();) {
      auto c = it->lock();
      if (!c) {
        it = clients_.erase(it);
        continue;
      }
      {
        // Locks are taken hub first, then client, here and in close_all; code holding a client's
        // mutex must not call the hub.
        std::lock_guard cl(c->mutex);
        c->pending.push_back(frame);
      }
      c->cv.notify_one();
      ++it;
    }
  }
  void close_all() {
    std::lock_guard lock(mutex_);
    for (auto& weak : clients_)
      if (auto c = weak.lock()) {
        std::lock_guard cl(c->mutex);
        c->closed = true;
        c->cv.notify_all();
      }
  }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<Client>> clients_;
};

class HarnessDesktop : public DesktopBackend {
 public:
  std::optional<Reply> window_command(std::string_view cmd, const Json& args) override {
    static const char* const kActions[] = {"minimize", "maximize", "unmaximize", "toggle_maximize",
                                           "internal_toggle_maximize", "close", "set_focus", "start_dragging",
                                           "set_size", "save_window_state", "restore_state"};
    std::lock_guard lock(mutex_);
    for (const char* action : kActions) {
      if (cmd != action) continue;
      // Actions are recorded, the queries below are not. Of the state they report, only the
      // maximized flag changes: is_minimized stays false after minimize.
      record("window", cmd, args);
      if (cmd == "maximize") maximized_ = true;
      if (cmd == "unmaximize") maximized_ = false;
      if (cmd == "toggle_maximize" || cmd == "internal_toggle_maximize") maximized_ = !maximized_;
      return Reply::success();
    }
    if (cmd == "is_maximized") return Reply::success(maximized_);
    if (cmd == "is_minimized" || cmd == "is_fullscreen" || cmd == "is_decorated" || cmd == "is_always_on_top")
      return Reply::success(false);
    if (cmd == "is_focused" || cmd == "is_visible" || cmd == "is_resizable" || cmd == "is_maximizable" ||
        cmd == "is_minimizable" || cmd == "is_closable" || cmd == "is_enabled")
      return Reply::success(true);
    if (cmd == "title") return Reply::success("Tarvenix Pro");
    if (cmd == "scale_factor") return Reply::success(1);
    if (cmd == "inner_size" || cmd == "outer_size") return Reply::success(Json{{"width", 1024}, {"height", 768}});
    if (cmd == "inner_position" || cmd == "outer_position") return Reply::success(Json{{"x", 0}, {"y", 0}});
    if (cmd == "theme") return Reply::success("light");
    return std::nullopt;
  }

  void file_dialog(bool save, const Json& options, Responder respond) override {
    Json answer = nullptr;
    {
      std::lock_guard lock(mutex_);
      record("dialog", save ? "save" : "open", options);
      if (!answers_.empty()) {
        answer = std::move(answers_.front());
        answers_.pop_front();
      }
    }
    // Queued answers are used first in, first out; with none left the reply is a success holding
    // null. The lock is released first, so the responder may call back into this object.
    respond(Reply::success(std::move(answer)));
  }

  Reply open_url(const std::string& url) override {
    std::lock_guard lock(mutex_);
    record("url", "open", Json{{"path", url}});
    return Reply::success();
  }

  void queue_answer(Json answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
  }

  Json calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  // The caller must already hold mutex_, which is not recursive, so locking it again here would
  // deadlock.
  void record(const char* kind, std::string_view cmd, const Json& args) {
    calls_.push_back(Json{{"kind", kind}, {"cmd", std::string(cmd)}, {"args", args}});
  }
  std::mutex mutex_;
  Json calls_ = Json::array();
  std::deque<Json> answers_;
  bool maximized_ = false;
};

// The bridge script goes first into <head>, so it runs before the page's modules.
inline std::string insert_bridge(const std::string& html) {
  static const std::string tag = "<script src=\"/__harness/bridge.js\"></script>";
  auto head = html.find("<head>");
  if (head == std::string::npos) return tag + html;
  std::string out = html;
  // The 6 is the length of the opening head tag. Only the plain lowercase tag without attributes
  // is found; otherwise the script goes before the whole text.
  out.insert(head + 6, tag);
  return out;
}

}  // namespace tarvenix::harness
