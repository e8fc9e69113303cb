// libFuzzer target for the SQL guard's text rules, which read whatever a
// network client sends. Built with clang only (see CMakeLists.txt):
//   build-fuzz/lan_sql_guard_fuzz -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lan/sql_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the mode and the role; the rest is the statement.
  const std::string_view roles[] = {"Owner", "Staff", "Accountant", " cashier "};
  std::uint8_t pick = data[0];
  std::string_view sql(reinterpret_cast<const char*>(data + 1), size - 1);
  auto mode = (pick & 1) != 0 ? tarvenix::lan::SqlMode::Write : tarvenix::lan::SqlMode::ReadOnly;
  std::optional<std::string> role;
  if ((pick & 2) != 0) role = std::string(roles[(pick >> 2) % 4]);
  (void)tarvenix::lan::check_lan_sql(sql, mode, role);

  // Masking leaves no quoted text or comment behind, so a second pass changes nothing.
  std::string masked = tarvenix::lan::mask_sql_literals(sql);
  if (tarvenix::lan::mask_sql_literals(masked) != masked) std::abort();
  for (const std::string& word : tarvenix::lan::split_sql_tokens(tarvenix::lan::upper_case_for_words(masked))) {
    if (word.empty()) std::abort();
  }
  return 0;
}
