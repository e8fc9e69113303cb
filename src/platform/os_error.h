#pragma once
// The system's description of an error number in the form the page has
// always shown: "No such file or directory (os error 2)".
#include <string>
#include <system_error>

namespace tarvenix::platform {

inline std::string os_error_text(int code) {
  return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace tarvenix::platform
