/*
 * Fetches an installer over HTTPS into the update folder and records it as staged once its bytes
 * have passed the checks. download_update_installer settles which address and digest are
 * acceptable, then download_installer_file probes the size, transfers to a ".part" file, checks
 * format and hash, renames the file and stages it. While the transfer blocks the calling thread, a
 * reporter thread watches the partial file grow and emits progress. The staged record is shared
 * state: the hand-over reads it later, so it must be set after the rename, when the final path
 * exists.
 */
#include "updater/download.h"

#include <sys/stat.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "platform/files.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "platform/work_dir.h"
#include "updater/locked_value.h"
#include "updater/manifest.h"

namespace tarvenix::updater {
namespace {

namespace fs = std::filesystem;

// One slot for the whole process. A download that fails its checks never reaches the set, so the
// record of an earlier good download survives it.
LockedValue<StagedInstaller> staged_held;

// Digests are compared as text with the output of sha256_hex, so blanks and letter case have to go
// first: " AB12 " becomes "ab12".
std::string normalised_digest(std::string_view digest) { return ascii_lower(platform::trim_unicode_space(digest)); }

// A failed stat counts as 0 bytes. The partial file does not exist until the transfer program
// creates it, so the first reports meet this case normally.
std::uint64_t file_size_or_zero(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

Json progress_event(std::uint64_t downloaded, std::uint64_t total, unsigned percent) {
  Json out = Json::object();
  out["downloaded_bytes"] = downloaded;
  out["total_bytes"] = total;
  out["percent"] = percent;
  return out;
}

// Reports the partial file's size every 200 ms until stopped; stopping wakes
// it at once rather than after its pause.
class ProgressReporter {
 public:
  // The thread keeps its own copy of the path but refers to `host`, which must outlive the
  // reporter.
  ProgressReporter(const UpdateHost& host, fs::path partial, std::uint64_t total)
      : thread_([this, &host, partial = std::move(partial), total] { run(host, partial, total); }) {}
  ~ProgressReporter() { stop(); }

  // The flag is set under the mutex so that the thread cannot check it, miss the change and then
  // sleep through the notification. After the join no further event can come from the thread. A
  // second call, such as the destructor's, finds nothing to join.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void run(const UpdateHost& host, const fs::path& partial, std::uint64_t total) {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
      // The lock is dropped for the file access and the host's callback, so stop() can set the
      // flag while a report is being made. The first report goes out before the first pause.
      lock.unlock();
      std::uint64_t downloaded = file_size_or_zero(partial);
      if (host.emit) host.emit(kProgressEvent, progress_event(downloaded, total, progress_percent(downloaded, total)));
      lock.lock();
      wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopped_; });
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
  // Declared last because members are initialised in this order: the thread may enter run() at
  // once and needs the mutex, the condition variable and the flag to exist.
  std::thread thread_;
};

// Runs the transfer and its fallback; the error text of the transfer, or
// nothing. Where the fallback cannot fetch (this system's script host is the
// program's own launcher, which refuses it without a word), the error says
// why the transfer failed, in curl's words: a missing file, a server that
// closed early.
std::optional<std::string> transfer(const UpdateHost& host, const std::string& url, const fs::path& partial) {
  // "-f" turns an HTTP error such as 404 into a failing exit code instead of saving the error
  // page, and "-sS" keeps the error text while hiding the progress meter. "--proto =https" also
  // binds redirects, so one to plain http ends the transfer.
  auto curl = platform::run_captured(
      host.programs.transfer,
      transfer_args(host.programs, {"-fsSL", "--proto", "=https", "--max-redirs", "5", "--retry", "2", "--max-time",
                                    "300", "-A", kUpdateUserAgent, "-o", partial.string(), url}));
  if (!curl.start_error && curl.exit_code == 0) return std::nullopt;
  // Both values stand inside single-quoted script strings, so their quotes are doubled: a folder
  // named o'brien is written o''brien and cannot end the string early.
  std::string script =
      "[Net.ServicePointManager]::SecurityProtocol = [Net.SecurityProtocolType]::Tls12; $wc = New-Object "
      "System.Net.WebClient; $wc.Headers.Add('User-Agent', 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) "
      "TarvenixPro/1.0'); $wc.DownloadFile('" +
      double_script_quotes(url) + "', '" + double_script_quotes(partial.string()) + "')";
  auto fallback = platform::run_captured(host.programs.script_host, script_host_command(script));
  if (!fallback.start_error && fallback.exit_code == 0) return std::nullopt;
  // A fallback that did not start has no words of its own, which leads to curl's reason just as a
  // silent one does. What it printed to standard output is not consulted.
  std::string said = fallback.start_error ? "" : utf8_lossy(fallback.err);
  if (platform::trim_unicode_space(said).empty()) return "Update download failed: " + transfer_failure(curl);
  return "Update download failed: " + said;
}

// Whether `content` can be what the release offers: a Windows executable
// ("MZ") or a Debian package (an ar archive whose first member is
// "debian-binary"), of the smallest size an installer has.
std::optional<std::string> not_an_installer(InstallerKind kind, const std::string& content) {
  // The kind comes from the address, not from the bytes, so a Debian package served under an
  // ".exe" address is tested for "MZ" and refused.
  if (kind == InstallerKind::debian_package) {
    if (content.size() >= kMinimumInstallerSize && content.starts_with("!<arch>\ndebian-binary")) return std::nullopt;
    return "Downloaded file is not a valid Debian package (corrupted or HTML page).";
  }
  if (content.size() >= kMinimumInstallerSize && content.starts_with("MZ")) return std::nullopt;
  return "Downloaded file is not a valid Windows installer package (corrupted or HTML page).";
}

}  // namespace

Json to_json(const DownloadResult& r) {
  Json out = Json::object();
  out["installer_path"] = r.installer_path;
  out["sha256"] = r.sha256;
  out["size_bytes"] = r.size_bytes;
  return out;
}

std::optional<StagedInstaller> staged_installer() { return staged_held.get(); }

void stage_installer(const StagedInstaller& staged) { staged_held.set(staged); }

void clear_staged_installer() { staged_held.clear(); }

std::string sanitize_version(std::string_view version) {
  std::string out;
  for (char c : version) {
    // The result becomes part of a file name. Dropping slashes keeps it within one path component:
    // "../1.2" becomes "..1.2". Bytes of non-ASCII characters match none of the ranges and vanish
    // too.
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_';
    if (keep) out += c;
  }
  return out;
}

std::uint64_t content_length_of(std::string_view headers) {
  // With redirects the dump holds one header block per response, so a later length replaces an
  // earlier one. Lines that do not parse leave it alone: 12, then "+150000", then "1x" gives
  // 150000.
  std::uint64_t result = 0;
  std::string text = utf8_lossy(headers);
  std::string_view rest = text;
  constexpr std::string_view kName = "content-length:";
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = ascii_lower(line);
    if (line.size() < kName.size() || line.compare(0, kName.size(), kName) != 0) continue;
    std::string_view value = platform::trim_unicode_space(std::string_view(line).substr(kName.size()));
    if (!value.empty() && value.front() == '+') value.remove_prefix(1);
    // from_chars would stop quietly at the "x" of "1x", so anything but digits is skipped first.
    // What can still fail below is a number too large for 64 bits, and that line is skipped as
    // well.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) continue;
    std::uint64_t parsed = 0;
    auto [ptr, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    if (error == std::errc() && ptr == value.data() + value.size()) result = parsed;
  }
  return result;
}

// The size serves progress display alone, so a failure is reported as 0 and does not stop the
// download. The five-second limit bounds how long it can delay the transfer.
std::uint64_t probe_download_size(const std::string& url, const UpdatePrograms& programs) {
  auto curl = platform::run_captured(
      programs.transfer, transfer_args(programs, {"-fsSIL", "--proto", "=https", "--max-time", "5", "-A", kUpdateUserAgent, url}));
  if (curl.start_error || curl.exit_code != 0) return 0;
  return content_length_of(curl.out);
}

// 100 is kept for the event sent after the file has been checked and staged, so even a complete
// partial file shows 99. With 75,000 of 150,000 bytes the result is 7,500,000 / 150,000 = 50.
unsigned progress_percent(std::uint64_t downloaded, std::uint64_t total) {
  if (total == 0) return downloaded > 0 ? 50 : 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Saturates instead of wrapping: for huge counts the product would overflow and give a
  // random-looking percentage. With both values at the 64-bit maximum the result is 1.
  std::uint64_t scaled = downloaded > kMax / 100 ? kMax : downloaded * 100;
  std::uint64_t percent = scaled / total;
  return static_cast<unsigned>(percent > 99 ? 99 : percent);
}

// Takes the address as already vouched for. With no digest the hash is still computed and
// recorded, but compared with nothing.
Result<DownloadResult> download_installer_file(const UpdateHost& host, const std::string& version,
                                               const std::string& url, const std::optional<std::string>& digest) {
  const fs::path folder = update_dir();
  if (auto error = platform::ensure_own_folder(folder)) return Failure{"Failed creating update cache directory: " + *error};
  const std::string v = sanitize_version(version);
  const InstallerKind kind = installer_kind_of(url);
  const fs::path final_path = folder / installer_file_name(kind, v);
  const fs::path partial = folder / (installer_file_name(kind, v) + ".part");
  // A transfer that failed earlier may have left its partial file; without this the first progress
  // report would show that file's size.
  remove_quietly(partial);

  std::uint64_t total = probe_download_size(url, host.programs);
  std::optional<std::string> transfer_error;
  {
    // The reporter lives just as long as the transfer and is joined before the outcome is
    // examined, so no late percentage can follow the final event or an error reply.
    ProgressReporter progress(host, partial, total);
    transfer_error = transfer(host, url, partial);
    progress.stop();
  }
  if (transfer_error) return Failure{*transfer_error};

  std::string content;
  if (auto error = platform::read_file(partial, content)) return Failure{"Failed reading downloaded installer: " + *error};
  if (auto wrong = not_an_installer(kind, content)) {
    remove_quietly(partial);
    return Failure{*wrong};
  }
  // Hashes the same buffer whose signature was just checked, so both checks speak of the same
  // bytes.
  std::string computed = platform::sha256_hex(content);
  if (digest && normalised_digest(*digest) != computed) {
    remove_quietly(partial);
    return Failure{"Security error: Downloaded installer checksum mismatch. Aborting installation."};
  }
  // The earlier installer of this name is removed only now, after the checks have passed; a bad
  // download leaves it in place.
  remove_quietly(final_path);
  std::error_code ec;
  fs::rename(partial, final_path, ec);
  if (ec) return Failure{"Failed finalizing update installer: " + platform::os_error_text(ec.value())};

  // check_staged_installer compares canonical paths for equality, so the record holds that form,
  // while the result returned to the caller keeps the joined path.
  fs::path staged_path = fs::canonical(final_path, ec);
  if (ec) staged_path = final_path;
  stage_installer({staged_path, v, computed});
  const std::uint64_t size = content.size();
  if (host.emit) host.emit(kProgressEvent, progress_event(size, size, 100));
  return DownloadResult{utf8_lossy(final_path.string()), computed, size};
}

Result<DownloadResult> download_update_installer(const UpdateHost& host, const std::string& url_argument,
                                                 const std::string& version,
                                                 const std::optional<std::string>& expected_sha256) {
  const std::string url(platform::trim_unicode_space(url_argument));
  if (url.size() < 8 || url.compare(0, 8, "https://") != 0) return Failure{"Update URL must use secure HTTPS."};

  std::optional<UpdateCheckResult> release = last_verified_release();
  // When the held release names exactly this address no manifest is fetched.
  if (!release || release->update_url != url) {
    auto body = fetch_update_manifest(host.manifest_url, host.programs);
    std::optional<UpdateCheckResult> fresh;
    if (body.ok()) fresh = parse_update_manifest(body.value(), host.version);
    if (!fresh) return Failure{"Unable to verify update URL against Tarvenix release server."};
    // Stored before the addresses are compared: a fresh valid manifest replaces the held release
    // even when this download is then refused.
    store_verified_release(*fresh);
    if (fresh->update_url != url)
      return Failure{"Security error: Update download URL does not match official release manifest."};
    release = std::move(fresh);
  }

  // The release's own digest takes precedence; the caller's is consulted only when the release has
  // none, and a blank one counts as absent.
  std::optional<std::string> digest = release->sha256;
  if (!digest && expected_sha256 && !platform::trim_unicode_space(*expected_sha256).empty()) digest = expected_sha256;
  // The manifest is our own service's and every release carries a digest, so
  // an installer without one is never run.
  if (!digest) return Failure{"Security error: Release metadata carries no SHA-256 digest."};
  // Checked before the transfer, so a malformed digest costs no download. Normalising first lets
  // an upper-case digest with blanks around it pass.
  if (!is_sha256_hex(normalised_digest(*digest)))
    return Failure{"Security error: Invalid SHA-256 digest format in release metadata."};
  return download_installer_file(host, version, url, digest);
}

}  // namespace tarvenix::updater
