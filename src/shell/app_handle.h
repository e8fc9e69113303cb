#pragma once
// The handle to the running host that command bodies and background threads
// receive. It is shared (clone = copy the pointer) and usable from any thread;
// the window or the test harness fills in how each operation is carried out.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/host_handle.h"
#include "core/json.h"
#include "shell/config.h"

namespace tarvenix {

class TaskRuntime;

struct HostHooks {
  // Runs a function on the thread that owns the window (or its stand-in).
  std::function<void(std::function<void()>)> run_on_main;
  // Hands an event to the page; payload is compact JSON.
  std::function<void(const std::string& event, const std::string& payload)> deliver_event;
  // Ends the event loop with the code; the normal shutdown follows.
  std::function<void(int code)> request_exit;
  // Unminimizes, shows and focuses window "main" when it exists.
  std::function<void()> focus_main_window;
};

class AppHandle : public HostHandle {
 public:
  AppHandle(const AppConfig& config, TaskRuntime& runtime, HostHooks hooks)
      : config_(config), runtime_(runtime), hooks_(std::move(hooks)) {}

  const AppConfig& config() const { return config_; }
  const std::string& version() const { return config_.version_text; }
  TaskRuntime& runtime() const { return runtime_; }

  std::optional<std::string> emit_event(const std::string& event, const Json& payload) const override;
  void run_on_main(std::function<void()> fn) const override;
  void request_exit(int code) const override;
  void focus_main_window() const override;

 private:
  const AppConfig& config_;
  TaskRuntime& runtime_;
  HostHooks hooks_;
};

using AppHandlePtr = std::shared_ptr<AppHandle>;

}  // namespace tarvenix
