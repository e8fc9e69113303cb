#pragma once
// The page's files as built into the executable: each Brotli-compressed,
// keyed by its path from the site root ("/index.html", "/assets/...").
#include <cstddef>
#include <span>
#include <string_view>

namespace tarvenix {

struct EmbeddedFile {
  std::string_view path;
  std::string_view mime;
  const unsigned char* data;  // Brotli stream
  std::size_t size;           // compressed size
  std::size_t raw_size;       // size once decompressed
};

struct InlineDigests {
  std::string_view page;                    // "/index.html"
  std::span<const std::string_view> digests;
};

struct EmbeddedAssets {
  std::span<const EmbeddedFile> files;               // sorted by path
  std::span<const std::string_view> script_digests;  // "'sha256-…'" per script file
  std::span<const InlineDigests> inline_digests;
};

// The table generated from the built page; only the two executables link it.
const EmbeddedAssets& embedded_assets();

}  // namespace tarvenix
