#include "shell/start_trace.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/env.h"

namespace tarvenix {
namespace {

// Milliseconds since boot at which this process was created: field 22 of
// /proc/self/stat, in clock ticks. Counting from there takes in the loader's
// work before main.
double process_created_ms() {
  std::ifstream stat("/proc/self/stat");
  std::string line;
  std::getline(stat, line);
  // The command name in field 2 may hold spaces; fields are counted after it.
  auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  for (int i = 3; i < 22 && rest >> field; ++i) {
  }
  unsigned long long ticks = 0;
  rest >> ticks;
  return 1000.0 * double(ticks) / double(sysconf(_SC_CLK_TCK));
}

double boot_ms() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

}  // namespace

bool start_trace_enabled() {
  static const bool enabled = platform::env_nonempty("TARVENIX_START_TRACE").has_value();
  return enabled;
}

void start_trace(std::string_view step) {
  if (!start_trace_enabled()) return;
  static const double created = process_created_ms();
  std::fprintf(stderr, "[start] +%.0f %.*s\n", boot_ms() - created, int(step.size()), step.data());
  std::fflush(stderr);
}

}  // namespace tarvenix
