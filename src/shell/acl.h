#pragma once
// The access check on calls from the page. Plug-in commands ("plugin:<name>|<cmd>")
// pass only when the grant table, built from config/permissions.json at build
// time, holds a grant that covers the caller; the program's own commands pass
// only from our own page. The table is fixed for the life of the process.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvenix {

// Where a call came from, as the transport established it.
struct CallOrigin {
  bool local = false;    // our own page, served under our origin (token checked)
  std::string window;    // label of the calling window
  std::string webview;   // label of the calling web view
};

// One grant: the caller must be our local page and match one of the window
// patterns or one of the web-view patterns. Grants carry no scope.
struct AclGrant {
  bool local;
  std::span<const std::string_view> windows;
  std::span<const std::string_view> webviews;
};

// The grants of one command key, for example "plugin:window|close".
struct AclEntry {
  std::string_view key;
  std::span<const AclGrant> grants;
};

// One permission of the vocabulary: the commands it allows and those it denies.
struct AclPermission {
  std::string_view id;
  std::span<const std::string_view> allow;
  std::span<const std::string_view> deny;
};

// One plug-in's vocabulary. Members of "default" are permission identifiers of
// the same manifest; for "core" they are other manifests' default sets
// ("core:window:default").
struct AclManifest {
  std::string_view key;
  std::span<const std::string_view> default_set;
  std::span<const AclPermission> permissions;
};

// The grant table, ordered by key in byte order.
std::span<const AclEntry> acl_grant_table();

// The permission manifests the table was built from, ordered by key.
std::span<const AclManifest> acl_manifests();

// Whether a glob pattern ("*", "?", "[a-z]", "[!x]") matches the whole label.
// An unclosed "[" is an ordinary character.
bool label_matches(std::string_view pattern, std::string_view label);

// Whether the grant table lets this caller run a plug-in command key. A key the
// table does not hold is refused.
bool acl_allows(std::string_view command_key, const CallOrigin& origin);

// The refusal text for a command, holding its name as the page sent it.
std::string acl_refusal_text(std::string_view cmd);

// The one check the invoker runs before any command: nothing when the call may
// proceed, else the refusal text. "plugin:" names go through the grant table;
// any other name is a program command and passes only from our local page.
std::optional<std::string> acl_refusal(std::string_view cmd, const CallOrigin& origin);

}  // namespace tarvenix
