// libFuzzer target for the SQL guard's text rules, which read whatever a
// network client sends. Built in the fuzzing build (make test-fuzz runs it
// briefly from sql_guard_fuzz_seeds/, whose first byte picks as below); a
// longer run:
//   build-fuzz/lan_sql_guard_fuzz -max_total_time=600 <new corpus folder> src/lan/sql_guard_fuzz_seeds
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lan/sql_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the mode, the role and the bound values; the rest
  // is the statement.
  const std::string_view roles[] = {"Owner", "Staff", "Accountant", " cashier "};
  std::uint8_t pick = data[0];
  std::string_view sql(reinterpret_cast<const char*>(data + 1), size - 1);
  auto mode = (pick & 1) != 0 ? tarvenix::lan::SqlMode::Write : tarvenix::lan::SqlMode::ReadOnly;
  std::optional<std::string> role;
  if ((pick & 2) != 0) role = std::string(roles[(pick >> 2) % 4]);
  tarvenix::Json values = tarvenix::Json::array();
  if ((pick & 16) != 0) values = tarvenix::Json::array({"businessName", "gstin", 7});
  tarvenix::lan::SqlRefusal refusal = tarvenix::lan::check_lan_sql(sql, mode, role, values);

  // Without a session a read passes only as the account list or as a read of
  // the login screen's settings by their keys.
  if (!role && mode == tarvenix::lan::SqlMode::ReadOnly && !refusal &&
      !tarvenix::lan::reads_only_open_settings(sql, values)) {
    bool users = false;
    for (const std::string& word :
         tarvenix::lan::split_sql_tokens(tarvenix::lan::upper_case_for_words(tarvenix::lan::mask_sql_literals(sql)))) {
      users |= word == "USERS";
    }
    // names in quotes or brackets count too: only a statement without any is checked
    if (!users && sql.find_first_of("\"`[") == std::string_view::npos) std::abort();
  }
  (void)tarvenix::lan::schema_replaces_on_conflict(sql);

  // Masking leaves no quoted text or comment behind, so a second pass changes nothing.
  std::string masked = tarvenix::lan::mask_sql_literals(sql);
  if (tarvenix::lan::mask_sql_literals(masked) != masked) std::abort();
  for (const std::string& word : tarvenix::lan::split_sql_tokens(tarvenix::lan::upper_case_for_words(masked))) {
    if (word.empty()) std::abort();
  }
  return 0;
}
