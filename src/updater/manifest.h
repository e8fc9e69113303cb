#pragma once
// The release check: the maker's manifest fetched with the transfer program
// (the script host as its fallback), read by its keys and their aliases, and
// the release it names compared with the running version.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/json.h"
#include "platform/process.h"
#include "updater/update_host.h"

namespace tarvenix::updater {

struct UpdateCheckResult {
  std::string status;  // "available", "up_to_date" or "error"
  std::string current_version;
  std::string latest_version;
  std::optional<std::string> update_url;
  std::optional<std::string> sha256;  // 64 lowercase hexadecimal digits
  std::optional<std::string> release_date;
  std::optional<std::string> notes;
  std::vector<std::string> fixes;
  bool mandatory = false;
  std::optional<std::string> error_message;
};

// {"status","current_version","latest_version","update_url","sha256",
//  "release_date","notes","fixes","mandatory","error_message"}
Json to_json(const UpdateCheckResult& result);

// An "error" result for the running version with `message`.
UpdateCheckResult error_result(const std::string& version, const std::string& message);

using VersionTriple = std::array<std::uint32_t, 3>;

// Major, minor and patch of a version text such as "v1.2.3-beta+7"; a piece
// that is not a plain decimal number within 32 bits counts as 0. Triples
// compare as arrays: major first.
VersionTriple parse_version(std::string_view text);

// The string items of `array`, trimmed, without the empty ones.
std::vector<std::string> json_string_items(const Json& array);

// The release that `body` describes, measured against `running_version`, or
// nothing when the manifest is rejected (not JSON, an error status, no usable
// version without a success status, a malformed digest).
std::optional<UpdateCheckResult> parse_update_manifest(std::string_view body, const std::string& running_version);

// The manifest's body from `url`: the transfer program first, the script
// host when it cannot start or fails. Fails with the decoding error of a body
// that is not UTF-8, or with the fallback's failure.
Result<std::string> fetch_update_manifest(const std::string& url, const UpdatePrograms& programs);

// Why a run of the transfer program brought nothing: its own words when it
// wrote any (with -sS curl names the failure, an HTTP status or a connection
// closed early among them: "curl: (22) The requested URL returned error:
// 404"), else what its exit code means.
std::string transfer_failure(const platform::ProcessOutput& run);

// The command's work: fetch, parse, and on an accepted manifest keep the
// record as the last verified release. Every failure is an "error" record.
UpdateCheckResult check_update_manifest(const UpdateHost& host);

// The last release an accepted manifest named; empty at start.
std::optional<UpdateCheckResult> last_verified_release();
void store_verified_release(const UpdateCheckResult& release);
// For tests: forget it.
void clear_verified_release();

// `text` with its ASCII letters lower-cased.
std::string ascii_lower(std::string_view text);
// Exactly 64 characters of 0-9 and a-f.
bool is_sha256_hex(std::string_view text);

// The decoding error of text that is not UTF-8, or nothing.
std::optional<std::string> utf8_error(std::string_view bytes);
// `bytes` with every malformed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tarvenix::updater
