// Fuzz target for the archive reader: archives come from files a user picks,
// so any bytes must give a manifest and database or an error text, never a
// crash. Built in the fuzzing build (make test-fuzz runs it briefly from
// archive_fuzzer_seeds/); a longer run:
//   build-fuzz/backup_archive_fuzzer -max_total_time=600 <new corpus folder> src/backup/archive_fuzzer_seeds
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
