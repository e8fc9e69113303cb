#pragma once
// Response bodies for the HTTP servers (the test harness and the local network).
#include <httplib.h>

#include <memory>
#include <string>

namespace tarvenix::platform {

// Sets a body that the server library sends as it is. Given a plain body it
// compresses it for any client that accepts Brotli, at the codec's highest
// quality: about a second for the page's main script, and milliseconds on
// every small JSON reply. A body of known length from a provider is left alone.
inline void set_uncompressed_body(httplib::Response& res, std::string body, const std::string& content_type) {
  auto data = std::make_shared<std::string>(std::move(body));
  res.set_content_provider(data->size(), content_type,
                           [data](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(data->data() + offset, length);
                           });
}

}  // namespace tarvenix::platform
