#pragma once
// The task runtime of the asynchronous commands: a pool of worker threads for
// the tasks and a separate pool of blocking threads for their file and
// database work, so a long backup never starves the other tasks.
#include <asio/thread_pool.hpp>
#include <functional>
#include <memory>

#include "core/reply.h"

namespace tarvenix {

class TaskRuntime {
 public:
  TaskRuntime(std::size_t workers = 4, std::size_t blocking = 8);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Starts a task on the worker pool and returns at once.
  void spawn(std::function<void()> task);

  // Runs `job` on the blocking pool and waits for it. A job that ends by an
  // exception yields a failure carrying the runtime's description of it.
  Reply blocking(std::function<Reply()> job);

  // Waits for queued work to finish and stops the threads.
  void shutdown();

 private:
  asio::thread_pool workers_;
  asio::thread_pool blocking_;
};

// The text a task that ended abnormally answers with.
std::string abnormal_end_text(const char* what);

// Runs `job`; an exception that escapes it becomes a failure with that text,
// so that no exception crosses a dispatch or a thread.
Reply run_guarded(const std::function<Reply()>& job);

}  // namespace tarvenix
