#pragma once
// Child processes, the stand-in for hidden Windows child processes: a program
// run with exact arguments (no shell), its input closed and its output
// captured, and a detached start that outlives this process.
#include <optional>
#include <string>
#include <vector>

namespace tarvenix::platform {

// What a finished child left behind.
struct ProcessOutput {
  std::optional<std::string> start_error;  // set when the program could not be started
  int exit_code = -1;  // the exit status; 128 + signal number when a signal ended it
  std::string out;
  std::string err;
};

// Runs `program` (searched on PATH when it holds no "/") with exactly `args`,
// standard input from /dev/null and both output streams captured, drained
// together until both end so that neither can fill up and stall the child.
// Waits for it to end. When it could not be started, `start_error` holds
// the system's description of why.
ProcessOutput run_captured(const std::string& program, const std::vector<std::string>& args);

// Starts `program` with exactly `args` in a session of its own, with its
// standard streams on /dev/null, and does not wait for it (a background
// thread reaps it). Returns the system's description of a failed start, or
// nothing.
std::optional<std::string> start_detached(const std::string& program, const std::vector<std::string>& args);

}  // namespace tarvenix::platform
