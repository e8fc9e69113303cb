/*
 * Queues work on two separate thread pools and turns exceptions that escape a reply job into
 * failure replies.
 */
#include "core/task_runtime.h"

#include <asio/post.hpp>
#include <exception>
#include <future>

namespace tarvenix {

TaskRuntime::TaskRuntime(std::size_t workers, std::size_t blocking) : workers_(workers), blocking_(blocking) {}

TaskRuntime::~TaskRuntime() { shutdown(); }

void TaskRuntime::spawn(std::function<void()> task) { asio::post(workers_, std::move(task)); }

std::string abnormal_end_text(const char* what) { return std::string("task ended abnormally: ") + what; }

Reply run_guarded(const std::function<Reply()>& job) {
  try {
    return job();
  } catch (const std::exception& e) {
    return Reply::failure(abnormal_end_text(e.what()));
  } catch (...) {
    return Reply::failure(abnormal_end_text("unknown failure"));
  }
}

Reply TaskRuntime::blocking(std::function<Reply()> job) {
  std::promise<Reply> done;
  auto result = done.get_future();
  // A job must not call blocking() itself: once every blocking thread waits on such a nested job,
  // none is left to run it.
  asio::post(blocking_, [&done, job = std::move(job)] { done.set_value(run_guarded(job)); });
  return result.get();
}

void TaskRuntime::shutdown() {
  // Workers go first: a task still running may post to the blocking pool and wait there.
  workers_.join();
  blocking_.join();
}

}  // namespace tarvenix
