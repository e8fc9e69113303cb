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
  // The result already written as JSON text, when not empty; it stands in for
  // `value`. Large results (a select's rows) come this way, so that they are
  // written once and never built as a tree.
  std::string encoded;

  static Reply success(Json v = nullptr) { return Reply{true, std::move(v), {}, {}}; }
  static Reply failure(std::string text) { return Reply{false, nullptr, std::move(text), {}}; }
  static Reply success_encoded(std::string text) { return Reply{true, nullptr, {}, std::move(text)}; }

  // The result as a value, whichever way it came.
  Json result() const { return encoded.empty() ? value : Json::parse(encoded); }
};

// What the transports send the page: {"ok":true,"value":…} or
// {"ok":false,"error":"…"}. Consumes the reply, so its buffers go at once.
inline std::string wire_text(Reply reply) {
  if (!reply.ok) return dump_compact(Json{{"ok", false}, {"error", std::move(reply.error)}});
  std::string value = reply.encoded.empty() ? dump_compact(reply.value) : std::move(reply.encoded);
  std::string out;
  out.reserve(value.size() + 21);
  out += "{\"ok\":true,\"value\":";
  out += value;
  out += '}';
  return out;
}

// Delivers the reply of one call. May be called from any thread, exactly once.
using Responder = std::function<void(Reply)>;

}  // namespace tarvenix
