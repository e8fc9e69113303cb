/*
 * Small helpers that classify and name a downloaded installer, build argument lists for the
 * transfer program and the script host, and make text fit for single-quoted script strings. Both
 * quote functions share one scanner, so they agree on which characters count as quotes. Nothing
 * here starts a program or keeps state.
 */
#include "updater/update_host.h"

#include "platform/known_folders.h"
#include "updater/manifest.h"

namespace tarvenix::updater {
namespace {

// The UTF-8 forms of the characters that end a single-quoted script string.
constexpr std::string_view kQuotes[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};

// The length of the quote character at `text[at]`, 0 when there is none.
std::size_t quote_at(const std::string& text, std::size_t at) {
  // compare clips at the end of the text, so a cut-off multi-byte quote does not match; `at` must
  // not exceed the text's size.
  for (std::string_view quote : kQuotes)
    if (text.compare(at, quote.size(), quote) == 0) return quote.size();
  return 0;
}

// With both flags it's turns into it''s, with neither into its; other bytes are copied unchanged.
std::string map_quotes(const std::string& text, bool keep, bool twice) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t length = quote_at(text, at);
    if (length == 0) {
      out += text[at++];
      continue;
    }
    if (keep) out.append(text, at, length);
    if (twice) out.append(text, at, length);
    at += length;
  }
  return out;
}

}  // namespace

InstallerKind installer_kind_of(std::string_view url_or_path) {
  // An address's query and fragment are not part of its file name.
  std::string_view name = url_or_path.substr(0, url_or_path.find_first_of("?#"));
  // For "a.DEB?x=1" the name is "a.DEB", which counts as a Debian package.
  return ascii_lower(name).ends_with(".deb") ? InstallerKind::debian_package : InstallerKind::windows_installer;
}

// The version is inserted unchecked, so callers must sanitise it first.
std::string installer_file_name(InstallerKind kind, const std::string& sanitised_version) {
  if (kind == InstallerKind::debian_package) return "Tarvenix_Pro_" + sanitised_version + ".deb";
  return "Tarvenix_Pro_" + sanitised_version + "_setup.exe";
}

std::filesystem::path update_dir() { return platform::user_temp_dir() / "Tarvenix_Updates"; }

std::vector<std::string> transfer_args(const UpdatePrograms& programs, std::vector<std::string> args) {
  if (!programs.ca_file.empty()) args.insert(args.begin(), {"--cacert", programs.ca_file});
  return args;
}

std::vector<std::string> script_host_command(const std::string& script) {
  return {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command", script};
}

// The error_code overload reports failure without throwing.
void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

std::string double_script_quotes(const std::string& text) { return map_quotes(text, true, true); }

std::string drop_script_quotes(const std::string& text) { return map_quotes(text, false, false); }

}  // namespace tarvenix::updater
