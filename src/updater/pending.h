#pragma once
// The pending-update record: left in the safety vault by the hand-over, read
// and removed by the next start, so that an installed update is reported
// exactly once and only when the running program really reached it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace tarvenix::updater {

struct PendingUpdateInfo {
  std::string from_version;
  std::string to_version;
  std::string notes;
  std::vector<std::string> fixes;
};

inline constexpr const char* kPendingUpdateFile = "pending_update.json";

// The record as written: two-space indents, keys in their order, no final
// line break.
std::string pending_record_text(const PendingUpdateInfo& info);

// The record in `text`: all four keys once each with their types (other
// keys ignored), or nothing.
std::optional<PendingUpdateInfo> parse_pending_record(std::string_view text);

// Writes the record into the safety vault, replacing any earlier one whole.
// Every failure is ignored.
void save_pending_update(const PendingUpdateInfo& info);

// Reads and removes the record and answers
// {"updated","from_version","to_version","notes","fixes"}: updated only when
// `running_version` is newer than its from_version and not older than its
// to_version. Never fails.
Json consume_pending_update(const std::string& running_version);

}  // namespace tarvenix::updater
