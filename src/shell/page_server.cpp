/*
 * Turns a request path into a complete response: the path is matched to a table entry, the entry
 * is decompressed, and an HTML page then has its markers replaced while its policy is built. The
 * order matters, as the markers can only be found in the decompressed text. Body and policy of one
 * ServedFile belong together, because the nonces in one must match those in the other.
 */
#include "shell/page_server.h"

#include <brotli/decode.h>

#include <algorithm>
#include <vector>

#include "platform/random.h"

namespace tarvenix {

namespace {

// A binary search, so the table must be sorted by path in plain byte order; in an unsorted table
// an existing file could be missed.
const EmbeddedFile* find_exact(const EmbeddedAssets& assets, std::string_view path) {
  auto it = std::lower_bound(assets.files.begin(), assets.files.end(), path,
                             [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  if (it != assets.files.end() && it->path == path) return &*it;
  return nullptr;
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Splits "a x; b y" into directives, keeping their order.
std::vector<std::string> split_directives(const std::string& policy) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The last part ends at the end of the text, which sets start to one past the size and stops the
  // loop. Empty parts are dropped, so "a x;; b y;" still gives two directives.
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string::npos) end = policy.size();
    std::string part = policy.substr(start, end - start);
    auto first = part.find_first_not_of(' ');
    auto last = part.find_last_not_of(' ');
    if (first != std::string::npos) out.push_back(part.substr(first, last - first + 1));
    start = end + 1;
  }
  return out;
}

std::string directive_name(const std::string& directive) { return directive.substr(0, directive.find(' ')); }

// Compares whole space-separated words after the directive's name, so a source that is merely part
// of a longer one does not count.
bool has_source(const std::string& directive, std::string_view source) {
  std::size_t pos = directive.find(' ');
  while (pos != std::string::npos) {
    std::size_t next = directive.find(' ', pos + 1);
    std::string_view token(directive.data() + pos + 1,
                           (next == std::string::npos ? directive.size() : next) - pos - 1);
    if (token == source) return true;
    pos = next;
  }
  return false;
}

// Adds nonces and digests to one directive, creating it or its 'self' first.
void extend_directive(std::vector<std::string>& directives, const std::string& name,
                      const std::vector<std::string>& nonces, std::span<const std::string_view> digests1,
                      std::span<const std::string_view> digests2) {
  // With nothing to add, the directive must not be created: a browser falls back to default-src
  // only while the specific directive is absent.
  if (nonces.empty() && digests1.empty() && digests2.empty()) return;
  auto it = std::find_if(directives.begin(), directives.end(),
                         [&](const std::string& d) { return directive_name(d) == name; });
  if (it == directives.end()) {
    // A new directive replaces the default-src fallback for its kind, so it starts with 'self' to
    // keep the page's own files loading.
    directives.push_back(name + " 'self'");
    // push_back may move the strings and invalidate the iterator, so it is taken again.
    it = directives.end() - 1;
  } else if (!has_source(*it, "'self'")) {
    *it += " 'self'";
  }
  for (const auto& n : nonces) *it += " 'nonce-" + n + "'";
  for (auto d : digests1) *it += " " + std::string(d);
  for (auto d : digests2) *it += " " + std::string(d);
}

std::vector<std::string> replace_markers(std::string& html, std::string_view marker) {
  std::vector<std::string> nonces;
  std::size_t pos = 0;
  while ((pos = html.find(marker, pos)) != std::string::npos) {
    std::string nonce = std::to_string(platform::random_u64());
    html.replace(pos, marker.size(), nonce);
    // The search goes on behind the inserted number, so each marker is replaced once and gets a
    // nonce of its own, in document order.
    pos += nonce.size();
    nonces.push_back(std::move(nonce));
  }
  return nonces;
}

}  // namespace

bool brotli_decompress(const unsigned char* data, std::size_t size, std::size_t raw_size, std::string& out) {
  out.resize(raw_size);
  // Holds the room in the buffer going in and the bytes written coming out. A stream that ends
  // short counts as damaged too; the buffer then keeps its full size and must not be used.
  std::size_t decoded = raw_size;
  auto rc = BrotliDecoderDecompress(size, data, &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || decoded != raw_size) return false;
  return true;
}

const EmbeddedFile* resolve_asset(const EmbeddedAssets& assets, std::string_view request_path) {
  std::string path(request_path.substr(0, request_path.find_first_of("?#")));
  // An empty path becomes "/" here, which also makes the call to back() below valid.
  // "/invoices?createNew=1" is cut to "/invoices", while "/settings/" grows to
  // "/settings/index.html" before the first lookup.
  if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
  if (path.back() == '/') path += "index.html";
  if (auto* f = find_exact(assets, path)) return f;
  if (auto* f = find_exact(assets, path + ".html")) return f;
  if (auto* f = find_exact(assets, path + "/index.html")) return f;
  return find_exact(assets, "/index.html");
}

std::string apply_policy(const std::string& policy, std::string& html,
                         std::span<const std::string_view> script_digests,
                         std::span<const std::string_view> inline_script_digests) {
  auto directives = split_directives(policy);
  auto style_nonces = replace_markers(html, kStyleNonceMarker);
  auto script_nonces = replace_markers(html, kScriptNonceMarker);
  // The order of these two calls shows in the result: if both directives are missing, script-src
  // is appended before style-src.
  extend_directive(directives, "script-src", script_nonces, script_digests, inline_script_digests);
  extend_directive(directives, "style-src", style_nonces, {}, {});
  std::string out;
  for (const auto& d : directives) {
    if (!out.empty()) out += "; ";
    out += d;
  }
  return out;
}

ServedFile serve_asset(const AppConfig& config, std::string_view request_path) {
  ServedFile served;
  const EmbeddedFile* file = resolve_asset(*config.assets, request_path);
  if (file == nullptr) {
    served.status = 404;
    served.mime = "text/plain";
    served.body = "Not Found";
    return served;
  }
  served.path = std::string(file->path);
  served.mime = std::string(file->mime);
  if (!brotli_decompress(file->data, file->size, file->raw_size, served.body)) {
    // The path stays set to the entry that failed, but the type and the partly filled body are
    // replaced.
    served.status = 500;
    served.mime = "text/plain";
    served.body = "Damaged page file";
    return served;
  }
  if (ends_with(file->path, ".html")) {
    std::span<const std::string_view> inline_digests;
    // A page without an entry keeps the empty span and gets no inline digests; if several entries
    // name the page, the last one counts.
    for (const auto& entry : config.assets->inline_digests)
      if (entry.page == file->path) inline_digests = entry.digests;
    served.policy = apply_policy(config.policy, served.body, config.assets->script_digests, inline_digests);
  }
  return served;
}

}  // namespace tarvenix
