#pragma once
// The installer download: only the address the maker's manifest names, into
// the user's own update folder, with progress events, checked to be a Windows
// installer or a Debian package of the release's SHA-256 before it is staged
// for the hand-over.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/result.h"
#include "core/json.h"
#include "updater/update_host.h"

namespace tarvenix::updater {

struct DownloadResult {
  std::string installer_path;  // the joined final path, not its canonical form
  std::string sha256;
  std::uint64_t size_bytes = 0;
};

// {"installer_path","sha256","size_bytes"}
Json to_json(const DownloadResult& result);

// The last verified download, the only installer the hand-over will start.
struct StagedInstaller {
  std::filesystem::path path;  // canonical
  std::string version;         // sanitised
  std::string sha256;
};
std::optional<StagedInstaller> staged_installer();
void stage_installer(const StagedInstaller& staged);
// For tests: forget it.
void clear_staged_installer();

inline constexpr const char* kProgressEvent = "update-download-progress";
inline constexpr std::uint64_t kMinimumInstallerSize = 100000;

// The ASCII letters, digits, "-", "." and "_" of `version`, in their order.
std::string sanitize_version(std::string_view version);

// The last parseable Content-Length of a header dump; 0 when there is none.
std::uint64_t content_length_of(std::string_view headers);

// The size a HEAD request reports for `url`; 0 when it fails or says none.
std::uint64_t probe_download_size(const std::string& url, const UpdatePrograms& programs);

// The progress percentage of a partial file: 0..99 against a known total,
// 0 or 50 without one.
unsigned progress_percent(std::uint64_t downloaded, std::uint64_t total);

// Downloads into the update folder and checks the file: at least 100,000
// bytes, "MZ" first (a Debian package's address, one ending in ".deb": an ar
// archive of a package), the `digest` when one is given. On success the file is
// renamed to its final name, staged and announced with a 100 % event.
Result<DownloadResult> download_installer_file(const UpdateHost& host, const std::string& version,
                                               const std::string& url, const std::optional<std::string>& digest);

// The command's work: the HTTPS gate, the URL vouched for by the held release
// or by one fresh fetch of the manifest, the digest chosen (the release's,
// else the page's; none at all is refused), then the download.
Result<DownloadResult> download_update_installer(const UpdateHost& host, const std::string& url,
                                                 const std::string& version,
                                                 const std::optional<std::string>& expected_sha256);

}  // namespace tarvenix::updater
