/*
 * Children are started with posix_spawnp, either captured or detached. A captured run goes in a
 * fixed order: open pipes, spawn, close the parent's write ends, drain both streams, then wait. A
 * detached run discards its streams and leaves the waiting to a background thread. Failure to
 * start is reported as text, separately from the exit code.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/os_error.h"

extern char** environ;

namespace tarvenix::platform {
namespace {

// The result borrows the characters of program and args, so both must outlive the spawn call; the
// null entry marks the end of the list.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Closes both ends of the pipes it holds when it goes.
struct Pipe {
  int fd[2] = {-1, -1};
  // Close-on-exec keeps the original descriptors out of children; a write end inherited by another
  // child would delay the end of the stream. The copies made by dup2 do not carry the flag.
  bool open() { return pipe2(fd, O_CLOEXEC) == 0; }
  void close_end(int i) {
    if (fd[i] >= 0) ::close(fd[i]);
    fd[i] = -1;
  }
  ~Pipe() {
    close_end(0);
    close_end(1);
  }
};

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by signal 9 gives 137, the shell's convention.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Reads both pipes until each reports its end.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buffer[16384];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the read
      // then returns the 0 that ends it.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so the finished stream drops out while the other
        // continues.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

}  // namespace

ProcessOutput run_captured(const std::string& program, const std::vector<std::string>& args) {
  ProcessOutput result;
  Pipe out, err;
  if (!out.open() || !err.open()) {
    result.start_error = os_error_text(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  auto argv = argv_of(program, args);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (rc != 0) {
    result.start_error = os_error_text(rc);
    return result;
  }
  // While the parent holds a write end, the pipes never report their end and drain would not
  // return.
  out.close_end(1);
  err.close_end(1);
  drain(out.fd[0], err.fd[0], result.out, result.err);
  // Waiting comes after draining, because a child blocked on a full pipe would never exit.
  result.exit_code = wait_for(pid);
  return result;
}

std::optional<std::string> start_detached(const std::string& program, const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A new session: the child keeps running when this process and its
  // terminal go, and no signal meant for our process group reaches it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Blocked and ignored signals survive an exec, so the child gets an empty mask and default
  // handling.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  auto argv = argv_of(program, args);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return os_error_text(rc);
  // An exited child stays a zombie until waited for; the thread does that without delaying the
  // caller.
  std::thread([pid] { wait_for(pid); }).detach();
  return std::nullopt;
}

}  // namespace tarvenix::platform
