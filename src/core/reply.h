#pragma once
// The outcome of one command or plug-in call: a JSON value, or an error text
// that reaches the page unchanged as the rejection of its call.
#include <functional>
#include <string>
#include <utility>

#include "core/json.h"

namespace tarvenix {

struct Reply {
  bool ok = true;
  Json value;          // result when ok
  std::string error;   // error text when not ok

  static Reply success(Json v = nullptr) { return Reply{true, std::move(v), {}}; }
  static Reply failure(std::string text) { return Reply{false, nullptr, std::move(text)}; }
};

// Delivers the reply of one call. May be called from any thread, exactly once.
using Responder = std::function<void(Reply)>;

}  // namespace tarvenix
