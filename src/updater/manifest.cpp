/*
 * Fetches the update manifest and turns it into a result that tells whether a newer version can be
 * had. check_update_manifest leads the way: the body comes from the transfer program or, if that
 * fails, from the script host, and is then parsed into an UpdateCheckResult. A manifest that
 * parses is also kept in a process-wide record for last_verified_release. A failure in either step
 * comes back as a result with the status "error" and leaves that record as it was.
 */
#include "updater/manifest.h"

#include <charconv>

#include "platform/process.h"
#include "platform/text.h"
#include "updater/locked_value.h"

namespace tarvenix::updater {
namespace {

// Also holds results with the status "up_to_date", so whoever reads it has to look at the status
// and not just at whether a record exists.
LockedValue<UpdateCheckResult> release_held;

Json optional_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

std::string trimmed(const std::string& text) { return std::string(platform::trim_unicode_space(text)); }

// The value of the first of `keys` present in `object`, or nullptr.
const Json* first_present(const Json& object, std::initializer_list<const char*> keys) {
  // The order of the keys is their priority, and a key counts as present even when its value is
  // null.
  if (!object.is_object()) return nullptr;
  for (const char* key : keys) {
    auto it = object.find(key);
    if (it != object.end()) return &*it;
  }
  return nullptr;
}

// The trimmed text of the first present key; nothing when it is no string.
std::optional<std::string> text_field(const Json& object, std::initializer_list<const char*> keys) {
  const Json* value = first_present(object, keys);
  // There is no second try with a later key: for {"version": null, "latest_version": "1.2.0"} the
  // null is found first and the result is nothing.
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return trimmed(value->get<std::string>());
}

std::optional<std::string> nonempty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

// A piece counts only if it is all digits and fits 32 bits. "12" gives 12, while "1a" and
// "4294967296" both give 0.
std::uint32_t version_piece(std::string_view piece) {
  std::uint32_t value = 0;
  if (piece.empty()) return 0;
  for (char c : piece)
    if (c < '0' || c > '9') return 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) return 0;
  return value;
}

}  // namespace

// Changes only the letters A to Z, so it does not depend on the locale and leaves the bytes of
// other UTF-8 characters alone.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Capital hex digits are refused, so a caller has to lower the text first, as
// parse_update_manifest does.
bool is_sha256_hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Optional fields without a value are written as null, so the object has the same keys for every
// result.
Json to_json(const UpdateCheckResult& r) {
  Json out = Json::object();
  out["status"] = r.status;
  out["current_version"] = r.current_version;
  out["latest_version"] = r.latest_version;
  out["update_url"] = optional_json(r.update_url);
  out["sha256"] = optional_json(r.sha256);
  out["release_date"] = optional_json(r.release_date);
  out["notes"] = optional_json(r.notes);
  out["fixes"] = r.fixes;
  out["mandatory"] = r.mandatory;
  out["error_message"] = optional_json(r.error_message);
  return out;
}

// Both versions are set to the running one, so an error never looks like a newer release.
UpdateCheckResult error_result(const std::string& version, const std::string& message) {
  UpdateCheckResult r;
  r.status = "error";
  r.current_version = version;
  r.latest_version = version;
  r.error_message = message;
  return r;
}

// Gives the three numbers used for comparing. " v1.4.2-beta" loses its space, its v and everything
// from the "-", which leaves {1, 4, 2}. A pre-release therefore equals its final release, and a
// fourth number is ignored.
VersionTriple parse_version(std::string_view text) {
  std::string_view rest = platform::trim_unicode_space(text);
  while (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);
  rest = rest.substr(0, rest.find_first_of("-+"));
  VersionTriple out{0, 0, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    std::size_t dot = rest.find('.');
    out[i] = version_piece(rest.substr(0, dot));
    // Missing pieces stay 0, so "2.1" becomes {2, 1, 0}.
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return out;
}

// Unlike parse_version this keeps the suffix: "v1.4.2-beta" becomes "1.4.2-beta", the form that
// ends up in latest_version.
std::string strip_version_prefix(const std::string& text) {
  std::string_view rest = platform::trim_unicode_space(text);
  while (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);
  return std::string(rest);
}

// Items that are not strings or are blank are skipped, and a value that is not an array gives an
// empty list, so a malformed "fixes" does not spoil the manifest.
std::vector<std::string> json_string_items(const Json& array) {
  std::vector<std::string> out;
  if (!array.is_array()) return out;
  for (const auto& item : array) {
    if (!item.is_string()) continue;
    std::string text = trimmed(item.get<std::string>());
    if (!text.empty()) out.push_back(std::move(text));
  }
  return out;
}

std::optional<UpdateCheckResult> parse_update_manifest(std::string_view body, const std::string& running_version) {
  // The last argument turns exceptions off; text that is not JSON then gives a discarded value,
  // which is tested next.
  Json manifest = Json::parse(platform::trim_unicode_space(body), nullptr, false);
  if (manifest.is_discarded()) return std::nullopt;

  const Json* status_value = first_present(manifest, {"status"});
  std::string status = status_value && status_value->is_string() ? ascii_lower(status_value->get<std::string>()) : "";
  if (status == "error" || status == "failed") return std::nullopt;

  UpdateCheckResult r;
  r.current_version = running_version;
  std::optional<std::string> version = text_field(manifest, {"version", "latest_version"});
  if (version) version = strip_version_prefix(*version);
  // A manifest without a version is accepted only if its status says plainly that all is well; it
  // then means that the running version is current. With another status or none it is refused.
  if (!version || version->empty()) {
    if (status != "success" && status != "up_to_date") return std::nullopt;
    r.status = "up_to_date";
    r.latest_version = running_version;
    return r;
  }

  r.update_url = nonempty(text_field(manifest, {"url", "update_url", "download_url"}));
  // A missing or blank digest is allowed and leaves sha256 unset, but one that is not 64 hex
  // digits makes the whole manifest invalid. Capital digits are accepted and stored in lower case.
  if (auto digest = nonempty(text_field(manifest, {"sha256"}))) {
    std::string lower = ascii_lower(*digest);
    if (!is_sha256_hex(lower)) return std::nullopt;
    r.sha256 = lower;
  }
  r.release_date = text_field(manifest, {"release_date", "pub_date"});
  r.notes = text_field(manifest, {"notes", "changelog"});
  if (const Json* fixes = first_present(manifest, {"fixes"})) r.fixes = json_string_items(*fixes);
  const Json* mandatory = first_present(manifest, {"mandatory"});
  // Only a JSON true counts; the string "true" or the number 1 gives false.
  r.mandatory = mandatory != nullptr && mandatory->is_boolean() && mandatory->get<bool>();

  // The numbers are compared piece by piece, so 1.10.0 is newer than 1.9.0, which a comparison as
  // text would get wrong.
  bool newer = parse_version(*version) > parse_version(running_version);
  // A newer version without a download address is reported as "up_to_date", although
  // latest_version still names it.
  r.status = r.update_url && newer ? "available" : "up_to_date";
  r.latest_version = *version;
  return r;
}

std::optional<std::string> utf8_error(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    std::size_t length = platform::decode_utf8(bytes, at, c);
    // A length of 0 means that no character could be decoded here; the offset of that first bad
    // byte goes into the message.
    if (length == 0) return "invalid utf-8 sequence of 1 bytes from index " + std::to_string(at);
    at += length;
  }
  return std::nullopt;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    std::size_t length = platform::decode_utf8(bytes, at, c);
    if (length == 0) {
      // Each byte that cannot be decoded becomes one U+FFFD, and decoding goes on at the next
      // byte. An "a", a stray 0xFF and a "b" give three characters.
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    out.append(bytes.substr(at, length));
    at += length;
  }
  return out;
}

// Looks for the best reason in order: the failed start, then the program's own error output, and
// the exit code only when it said nothing.
std::string transfer_failure(const platform::ProcessOutput& run) {
  if (run.start_error) return "the transfer program could not be started: " + *run.start_error;
  std::string said = trimmed(utf8_lossy(run.err));
  if (!said.empty()) return said;
  switch (run.exit_code) {
    case 5:  // the proxy's name did not resolve
    case 6:  // the server's name did not resolve
    case 7:  // no connection could be made
      return "no network connection";
    case 18:
      return "the update server closed the connection before the whole file arrived";
    case 22:
      return "the update server answered with an HTTP error status";
    case 28:
      return "the update server did not answer in time";
    default:
      return "the transfer program ended with exit code " + std::to_string(run.exit_code);
  }
}

Result<std::string> fetch_update_manifest(const std::string& url, const UpdatePrograms& programs) {
  // "--proto =https" keeps a redirect from taking the request to plain http.
  auto curl = platform::run_captured(programs.transfer,
                                     transfer_args(programs, {"-fsSL", "--proto", "=https", "--max-time", "5", "-A",
                                                              kUpdateUserAgent, "-H", "Accept: application/json", url}));
  // With -f an HTTP error status makes curl fail, so a server's error page is not taken for a
  // manifest. A finished transfer with invalid UTF-8 ends the check here, without a try of the
  // fallback.
  if (!curl.start_error && curl.exit_code == 0) {
    if (auto bad = utf8_error(curl.out)) return Failure{*bad};
    return std::move(curl.out);
  }
  // The address stands inside a single-quoted string of the script, where a quote has to be
  // doubled to remain part of the text.
  std::string script =
      "[Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12; (Invoke-WebRequest -Uri '" +
      double_script_quotes(url) + "' -UseBasicParsing -TimeoutSec 6 -UserAgent '" + kUpdateUserAgent +
      "' -Headers @{'Accept'='application/json'}).Content";
  auto fallback = platform::run_captured(programs.script_host, script_host_command(script));
  // A failed check names its reason: the fallback's own error output when it
  // wrote one, else the transfer program's (where there is no script host
  // that fetches, the program's own launcher refuses the script silently).
  if (fallback.start_error) {
    // Neither program delivered, so the message carries both reasons.
    return Failure{"Network check failed: " + transfer_failure(curl) + " (the fallback could not be started: " +
                   *fallback.start_error + ")"};
  }
  if (fallback.exit_code != 0) {
    // The error output may be in another encoding, so it is made valid UTF-8 before it becomes
    // part of a message.
    std::string said = utf8_lossy(fallback.err);
    if (platform::trim_unicode_space(said).empty()) return Failure{transfer_failure(curl)};
    return Failure{std::move(said)};
  }
  if (auto bad = utf8_error(fallback.out)) return Failure{*bad};
  return std::move(fallback.out);
}

UpdateCheckResult check_update_manifest(const UpdateHost& host) {
  auto body = fetch_update_manifest(host.manifest_url, host.programs);
  if (!body.ok()) return error_result(host.version, "Unable to reach update server: " + body.error());
  auto release = parse_update_manifest(body.value(), host.version);
  if (!release) return error_result(host.version, "Update server returned an unexpected response.");
  // Reached only after a successful parse, so a failed check does not wipe out the release found
  // by an earlier one.
  store_verified_release(*release);
  return *release;
}

// Returns a copy, so the caller's record does not change when a later check stores a new one.
std::optional<UpdateCheckResult> last_verified_release() { return release_held.get(); }

void store_verified_release(const UpdateCheckResult& release) { release_held.set(release); }

void clear_verified_release() { release_held.clear(); }

}  // namespace tarvenix::updater
