/*
 * Runs the refusal check and the glob matcher over tables of cases, then walks the generated grant
 * table and manifests to see that they are ordered, counted and consistent with each other. The
 * refusal cases use that same generated table, not a made-up one, so a change to the permissions
 * can alter both their outcomes and the pinned counts.
 */
#include "shell/acl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace tarvenix {
namespace {

// Matches the window pattern that the table test below requires of every grant, so a plug-in
// command refused for this caller is refused because of its key.
const CallOrigin kMain{true, "main", "main"};

struct CallCase {
  std::string cmd;
  CallOrigin origin;
  bool allowed;
};

TEST(AclRefusal, CallsFromThePage) {
  // The pair "settings" and "main" is refused because the grants list no web-view patterns, so
  // only the window label can match. "plugin_sql|select" lacks the "plugin:" prefix and is judged
  // as a program command, refused here because the caller is not local.
  const CallCase cases[] = {
      // granted plug-in commands from window "main"
      {"plugin:sql|execute", kMain, true},
      {"plugin:sql|select", kMain, true},
      {"plugin:shell|open", kMain, true},
      {"plugin:app|version", kMain, true},
      {"plugin:app|toolkit_version", kMain, true},
      {"plugin:dialog|message", kMain, true},
      {"plugin:window|start_dragging", kMain, true},
      {"plugin:window|internal_toggle_maximize", kMain, true},
      {"plugin:window|is_maximized", kMain, true},
      {"plugin:window-state|restore_state", kMain, true},
      {"plugin:os|platform", kMain, true},
      {"plugin:event|listen", kMain, true},
      // commands of the vocabulary that are not granted
      {"plugin:window|set_title", kMain, false},
      {"plugin:window|create", kMain, false},
      {"plugin:shell|execute", kMain, false},
      {"plugin:shell|spawn", kMain, false},
      {"plugin:app|app_hide", kMain, false},
      {"plugin:log|log", kMain, false},
      {"plugin:os|hostname", kMain, false},
      {"plugin:webview|print", kMain, false},
      // permission names that are not commands, and keys spelt otherwise
      {"plugin:dialog|ask", kMain, false},
      {"plugin:dialog|confirm", kMain, false},
      {"plugin:window|allow-close", kMain, false},
      {"plugin:Window|close", kMain, false},
      {"plugin:window|close ", kMain, false},
      {"plugin:core:window|close", kMain, false},
      {"plugin:window", kMain, false},
      {"plugin:", kMain, false},
      // other windows, and calls not from our page
      {"plugin:window|close", {true, "mainx", "mainx"}, false},
      {"plugin:window|close", {true, "settings", "main"}, false},
      {"plugin:window|close", {true, "", ""}, false},
      {"plugin:sql|select", {false, "main", "main"}, false},
      // program commands: our page from any window passes, anything else is refused
      {"consume_pending_update", kMain, true},
      {"check_update_manifest", {true, "settings", "settings"}, true},
      {"consume_pending_update", {false, "main", "main"}, false},
      {"plugin_sql|select", {false, "main", "main"}, false},
  };
  for (const auto& c : cases) {
    // All cases share one loop, so a failure needs this trace to tell which call it was.
    SCOPED_TRACE(c.cmd + " from " + c.origin.window + (c.origin.local ? " (local)" : " (remote)"));
    auto refusal = acl_refusal(c.cmd, c.origin);
    if (c.allowed) {
      EXPECT_EQ(refusal, std::nullopt);
      continue;
    }
    // The name is compared as sent, so the key with a trailing space must come back with that
    // space.
    EXPECT_EQ(refusal, "Command " + c.cmd + " not allowed by ACL");
  }
}

// The expected text is written out whole here, while the table above builds it from the command.
TEST(AclRefusal, TextHoldsTheNameAsSent) {
  EXPECT_EQ(acl_refusal("plugin:window|set_title", kMain),
            "Command plugin:window|set_title not allowed by ACL");
}

TEST(AclLabels, GlobMatchesTheWholeLabel) {
  struct Case {
    const char* pattern;
    const char* label;
    bool match;
  };
  // For "*n" against "main", the star first takes nothing, then "m", "ma" and "mai", until "n"
  // matches the last character. In "m*i*n" against "mxixn" each star takes one "x". An unclosed
  // "[a" matches only itself, since its bracket then stands for a literal one.
  const Case cases[] = {
      {"main", "main", true},     {"main", "main2", false},  {"main", "mai", false},
      {"main", "", false},        {"main", "Main", false},   {"*", "", true},
      {"*", "any", true},         {"m*", "main", true},      {"*n", "main", true},
      {"m*n", "mn", true},        {"m*n", "mainx", false},   {"m*i*n", "mxixn", true},
      {"m?in", "main", true},     {"m?in", "min", false},    {"[mn]ain", "nain", true},
      {"[!m]ain", "main", false}, {"[!m]ain", "rain", true}, {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},    {"[a", "[a", true},        {"[a", "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(label_matches(c.pattern, c.label), c.match) << c.pattern << " ~ " << c.label;
  }
}

TEST(AclTable, KeysAndGrantCounts) {
  auto table = acl_grant_table();
  EXPECT_EQ(table.size(), 118u);
  // acl_allows finds a key by binary search, which needs this order. Testing for "not less" also
  // catches equal neighbours, where the search would reach only the first entry and miss the
  // grants of the second.
  EXPECT_TRUE(std::adjacent_find(table.begin(), table.end(), [](const AclEntry& a, const AclEntry& b) {
                return !(a.key < b.key);
              }) == table.end())
      << "keys are not in strictly ascending byte order";

  std::size_t grants = 0;
  std::map<std::size_t, int> keys_by_count;
  std::map<std::string_view, std::size_t> count_of;
  for (const auto& entry : table) {
    grants += entry.grants.size();
    ++keys_by_count[entry.grants.size()];
    count_of[entry.key] = entry.grants.size();
    for (const auto& g : entry.grants) {
      EXPECT_TRUE(g.local) << entry.key;
      // A fatal check, because the next line reads windows[0], which an empty span does not have.
      ASSERT_EQ(g.windows.size(), 1u) << entry.key;
      EXPECT_EQ(g.windows[0], "main") << entry.key;
      EXPECT_TRUE(g.webviews.empty()) << entry.key;
    }
  }
  EXPECT_EQ(grants, 156u);
  // The histogram agrees with both totals: 83 + 33 + 1 + 1 is 118 keys, and 83 + 66 + 3 + 4 is 156
  // grants. The two keys looked up next are therefore the only ones with three and four grants.
  EXPECT_EQ(keys_by_count, (std::map<std::size_t, int>{{1, 83}, {2, 33}, {3, 1}, {4, 1}}));
  // A key missing from the table would be inserted by operator[] with count 0, and so fail the
  // comparison.
  EXPECT_EQ(count_of["plugin:window|is_maximized"], 3u);
  EXPECT_EQ(count_of["plugin:dialog|message"], 4u);
}

TEST(AclTable, VocabularyCounts) {
  auto manifests = acl_manifests();
  EXPECT_EQ(manifests.size(), 16u);
  std::size_t permissions = 0;
  for (const auto& m : manifests) permissions += m.permissions.size();
  EXPECT_EQ(permissions, 378u);
}

// Only a command some manifest allows can be granted.
TEST(AclTable, EveryKeyIsACommandOfItsManifest) {
  auto manifests = acl_manifests();
  for (const auto& entry : acl_grant_table()) {
    std::string_view key = entry.key;
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    auto bar = key.find('|');
    ASSERT_NE(bar, std::string_view::npos) << key;
    // The prefix "plugin:" is seven characters long. For "plugin:window|close" the bar is at 13,
    // so six characters from 7 give "window" and the rest after the bar gives "close".
    std::string plugin(key.substr(7, bar - 7));
    std::string_view command = key.substr(bar + 1);
    auto m = std::find_if(manifests.begin(), manifests.end(), [&](const AclManifest& m) {
      // Command keys leave out the "core:" that some manifests carry, so "window" may be found as
      // "core:window".
      return m.key == plugin || m.key == "core:" + plugin;
    });
    // This must stop the test on failure, since m is dereferenced just below.
    ASSERT_NE(m, manifests.end()) << key;
    bool covered = std::any_of(m->permissions.begin(), m->permissions.end(), [&](const AclPermission& p) {
      // Only the allow lists count; a command named solely in a deny list leaves the key
      // uncovered.
      return std::find(p.allow.begin(), p.allow.end(), command) != p.allow.end();
    });
    EXPECT_TRUE(covered) << key;
  }
}

}  // namespace
}  // namespace tarvenix
