#pragma once
// What the update code needs of the running program, gathered in one value so
// that the tests can hand in a loopback manifest address, stub programs and an
// event recorder: the running version, the manifest address, the programs it
// starts and the two host services it calls.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/json.h"

namespace tarvenix::updater {

// The programs the update code starts, by their role. The transfer program is
// curl; the script host is our own launcher (tarvenix-updater), which runs
// only a hand-over script of our own making.
struct UpdatePrograms {
  std::string transfer = "curl";
  std::string script_host;
  // A file of the only certificate authorities the transfers trust; empty
  // (the program's case) leaves them to the system's own.
  std::string ca_file;
};

// The transfer program's arguments: `args` after the certificate file, when
// one is set.
std::vector<std::string> transfer_args(const UpdatePrograms& programs, std::vector<std::string> args);

struct UpdateHost {
  std::string version;       // the running version, major.minor.patch
  std::string manifest_url;  // https://<update service>/api/check_update.php
  UpdatePrograms programs;
  // Delivers an event to the page; its failures do not concern the caller.
  std::function<void(const std::string& event, const Json& payload)> emit;
  // Asks the program to end with the code through the normal shutdown.
  std::function<void(int code)> request_exit;
  // The running program's file; empty when it cannot be found.
  std::filesystem::path program_path;
};

// "Tarvenix_Updates" in the user's own temporary folder (not created).
std::filesystem::path update_dir();

// What a release's download is, told by the file name its address or path
// ends in: a Debian package (".deb", in any case), else a Windows installer.
// On Debian the package is installed through the system's package manager;
// a Windows installer only through a runner a build names.
enum class InstallerKind { windows_installer, debian_package };
InstallerKind installer_kind_of(std::string_view url_or_path);

// The downloaded file's name in the update folder: "Tarvenix_Pro_<v>_setup.exe"
// or "Tarvenix_Pro_<v>.deb", <v> the sanitised version.
std::string installer_file_name(InstallerKind kind, const std::string& sanitised_version);

// The User-Agent of every update request made with the transfer program.
inline constexpr const char* kUpdateUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) TarvenixPro/1.0";

// The script host's arguments for running `script` as a command, hidden.
std::vector<std::string> script_host_command(const std::string& script);

// Removes a file; a failure (none there included) is of no concern.
void remove_quietly(const std::filesystem::path& path);

// Doubles every character that ends a single-quoted script string: the
// apostrophe and the typographic quotes U+2018 to U+201B.
std::string double_script_quotes(const std::string& text);
// Drops those same characters.
std::string drop_script_quotes(const std::string& text);

// `text` trimmed of Unicode white space with every leading "v" or "V" removed.
std::string strip_version_prefix(const std::string& text);

}  // namespace tarvenix::updater
