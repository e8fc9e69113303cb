#pragma once
// Answers the web view's requests for the page's origin from the embedded
// file table, adding the content-security policy to every HTML response.
#include <string>
#include <string_view>

#include "shell/config.h"

namespace tarvenix {

// Markers in the page's HTML that the serving step replaces with fresh nonces.
inline constexpr std::string_view kStyleNonceMarker = "__TARVENIX_STYLE_NONCE__";
inline constexpr std::string_view kScriptNonceMarker = "__TARVENIX_SCRIPT_NONCE__";

struct ServedFile {
  int status = 200;
  std::string path;    // the table entry that answered
  std::string mime;    // bare type, no charset
  std::string body;    // decompressed bytes (markers replaced for HTML)
  std::string policy;  // Content-Security-Policy value; empty for non-HTML
};

// Finds the entry for a request path: the path itself, then with ".html",
// then with "/index.html", and at last "/index.html", so every client-side
// route loads the page. A query or fragment is ignored.
const EmbeddedFile* resolve_asset(const EmbeddedAssets& assets, std::string_view request_path);

// Serves a request path. Status 500 when the entry cannot be decompressed,
// 404 only when the table has no "/index.html" either.
ServedFile serve_asset(const AppConfig& config, std::string_view request_path);

// Replaces every marker occurrence in `html` with its own fresh nonce and
// returns the policy with the nonces and digests added. Exposed for tests.
std::string apply_policy(const std::string& policy, std::string& html,
                         std::span<const std::string_view> script_digests,
                         std::span<const std::string_view> inline_script_digests);

// Decompresses a Brotli stream of known size; false when it is damaged.
bool brotli_decompress(const unsigned char* data, std::size_t size, std::size_t raw_size, std::string& out);

}  // namespace tarvenix
