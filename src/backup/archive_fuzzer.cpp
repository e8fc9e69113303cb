// Fuzz target for the archive reader: archives come from files a user picks,
// so any bytes must give a manifest and database or an error text, never a
// crash. Built with clang only:
//   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address
//   cmake --build build-fuzz --target backup_archive_fuzzer && build-fuzz/backup_archive_fuzzer
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backup/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto archive = tarvenix::backup::parse_backup_archive(bytes);
  if (archive.ok() && archive.value().manifest.format_version != 1) __builtin_trap();
  (void)tarvenix::backup::parse_manifest(bytes);
  return 0;
}
