#pragma once
// How much longer than on an idle machine a test's wait for an event may
// take: `make test` measures the machine's load once and passes the factor in
// TARVENIX_TEST_SCALE; a test program run by hand measures it here (one plus
// the last minute's load per core). Budgets of polls and upper bounds on how
// long a step took go through `patient`, so a busy machine stretches them
// instead of failing them.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tarvenix::testing {

inline double patience() {
  static const double factor = [] {
    if (const char* given = std::getenv("TARVENIX_TEST_SCALE")) {
      char* end = nullptr;
      double value = std::strtod(given, &end);
      if (end != given && value >= 1) return value;
    }
    double load = 0;
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (getloadavg(&load, 1) != 1 || cores < 1) return 1.0;
    return 1.0 + load / static_cast<double>(cores);
  }();
  return factor;
}

template <class Rep, class Period>
std::chrono::duration<Rep, Period> patient(std::chrono::duration<Rep, Period> budget) {
  return std::chrono::duration<Rep, Period>(static_cast<Rep>(std::ceil(static_cast<double>(budget.count()) * patience())));
}

// A poll's number of tries, stretched the same way.
inline int patient_tries(int tries) { return static_cast<int>(std::ceil(tries * patience())); }

}  // namespace tarvenix::testing
