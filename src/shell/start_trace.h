#pragma once
// A timeline of the program's start for the window benchmark: with
// TARVENIX_START_TRACE set, each step is written to standard error as
// "[start] +<ms> <step>", counted from the moment the process was created.
// Steps name commands and page files only, never their arguments.
#include <string_view>

namespace tarvenix {

bool start_trace_enabled();
void start_trace(std::string_view step);

}  // namespace tarvenix
