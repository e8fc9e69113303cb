/*
 * Carries one record across a restart: saving writes it as JSON into the safety vault, and the
 * next start reads it, removes it and compares its versions with the running one. Writing and
 * parsing use the same four keys and must change together.
 */
#include "updater/pending.h"

#include <sys/stat.h>

#include "backup/record_fields.h"
#include "backup/vault.h"
#include "platform/files.h"
#include "platform/text.h"
#include "updater/manifest.h"

namespace tarvenix::updater {
namespace {

std::filesystem::path record_path() { return backup::resolve_safety_vault_dir() / kPendingUpdateFile; }

// Null gives the same five keys with empty values, so callers meet one shape either way.
Json reply(const PendingUpdateInfo* info) {
  Json out = Json::object();
  out["updated"] = info != nullptr;
  out["from_version"] = info ? info->from_version : "";
  out["to_version"] = info ? info->to_version : "";
  out["notes"] = info ? info->notes : "";
  out["fixes"] = info ? Json(info->fixes) : Json::array();
  return out;
}

}  // namespace

std::string pending_record_text(const PendingUpdateInfo& info) {
  Json record = Json::object();
  record["from_version"] = info.from_version;
  record["to_version"] = info.to_version;
  record["notes"] = info.notes;
  record["fixes"] = info.fixes;
  return backup::record_text(record);
}

std::optional<PendingUpdateInfo> parse_pending_record(std::string_view text) {
  auto record = backup::parse_record(text, {"from_version", "to_version", "notes", "fixes"});
  if (!record.ok()) return std::nullopt;
  backup::RecordFields fields(record.value());
  PendingUpdateInfo info;
  info.from_version = fields.text("from_version");
  info.to_version = fields.text("to_version");
  info.notes = fields.text("notes");
  info.fixes = fields.text_list("fixes");
  // One check after all the reads covers a wrong type in any of the four fields.
  if (!fields.ok()) return std::nullopt;
  return info;
}

void save_pending_update(const PendingUpdateInfo& info) {
  (void)platform::write_file_atomically(record_path(), pending_record_text(info), backup::kBackupFileMode);
}

Json consume_pending_update(const std::string& running_version) {
  const std::filesystem::path path = record_path();
  struct stat info {};
  // Without a record there is nothing to remove, and the answer is "not updated".
  if (::stat(path.c_str(), &info) != 0) return reply(nullptr);
  std::string text;
  bool readable = !platform::read_file(path, text) && platform::valid_utf8(text);
  std::optional<PendingUpdateInfo> record = readable ? parse_pending_record(text) : std::nullopt;
  // Removal comes before any verdict, so damaged records and updates that were not reached are
  // dropped too and not looked at again on later starts.
  remove_quietly(path);
  if (!record) return reply(nullptr);
  VersionTriple running = parse_version(running_version);
  // From 1.0.1 to 1.0.2, running 1.0.3 counts as reached, while 1.0.1 does not.
  bool reached = running > parse_version(record->from_version) && !(running < parse_version(record->to_version));
  return reply(reached ? &*record : nullptr);
}

}  // namespace tarvenix::updater
