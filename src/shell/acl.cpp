#include "shell/acl.h"

#include <algorithm>

// Generated into the build folder by tools/gen_permissions.mjs; it uses the
// record types declared in acl.h.
#include "acl_table.h"

namespace tarvenix {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// Matches one "[...]" class at the start of `cls` (just past the "[") against
// c. Returns the length of the class body up to and including "]", or 0 when
// the class is not closed.
std::size_t match_class(std::string_view cls, char c, bool& matched) {
  bool negate = !cls.empty() && (cls[0] == '!' || cls[0] == '^');
  std::size_t i = negate ? 1 : 0;
  bool hit = false;
  bool first = true;
  while (i < cls.size() && (cls[i] != ']' || first)) {
    first = false;
    if (i + 2 < cls.size() && cls[i + 1] == '-' && cls[i + 2] != ']') {
      hit = hit || (cls[i] <= c && c <= cls[i + 2]);
      i += 3;
      continue;
    }
    hit = hit || cls[i] == c;
    ++i;
  }
  if (i >= cls.size()) return 0;
  matched = hit != negate;
  return i + 1;
}

bool any_matches(std::span<const std::string_view> patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](std::string_view p) { return label_matches(p, label); });
}

bool grant_applies(const AclGrant& grant, const CallOrigin& origin) {
  if (!grant.local || !origin.local) return false;
  return any_matches(grant.windows, origin.window) || any_matches(grant.webviews, origin.webview);
}

}  // namespace

std::span<const AclEntry> acl_grant_table() { return acl_table::kEntries; }

std::span<const AclManifest> acl_manifests() { return acl_table::kManifests; }

bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative matcher: on a mismatch, retry from the last "*" with one more
  // character of the label swallowed by it.
  std::size_t p = 0, l = 0;
  std::size_t star_p = std::string_view::npos, star_l = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = ++p;
      star_l = l;
      continue;
    }
    if (p < pattern.size()) {
      bool matched = false;
      std::size_t width = 1;
      if (pattern[p] == '[') {
        std::size_t body = match_class(pattern.substr(p + 1), label[l], matched);
        if (body == 0) matched = label[l] == '[';
        width = body == 0 ? 1 : body + 1;
      } else {
        matched = pattern[p] == '?' || pattern[p] == label[l];
      }
      if (matched) {
        p += width;
        ++l;
        continue;
      }
    }
    if (star_p == std::string_view::npos) return false;
    p = star_p;
    l = ++star_l;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool acl_allows(std::string_view command_key, const CallOrigin& origin) {
  auto table = acl_grant_table();
  auto it = std::lower_bound(table.begin(), table.end(), command_key,
                             [](const AclEntry& e, std::string_view key) { return e.key < key; });
  if (it == table.end() || it->key != command_key) return false;
  return std::any_of(it->grants.begin(), it->grants.end(),
                     [&](const AclGrant& g) { return grant_applies(g, origin); });
}

std::string acl_refusal_text(std::string_view cmd) {
  std::string text = "Command ";
  text += cmd;
  text += " not allowed by ACL";
  return text;
}

std::optional<std::string> acl_refusal(std::string_view cmd, const CallOrigin& origin) {
  bool allowed = cmd.starts_with(kPluginPrefix) ? acl_allows(cmd, origin) : origin.local;
  if (allowed) return std::nullopt;
  return acl_refusal_text(cmd);
}

}  // namespace tarvenix
