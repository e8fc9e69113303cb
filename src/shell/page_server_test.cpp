/*
 * Checks the serving step against the real embedded files and apply_policy against small hand-made
 * input. The Serving tests build the configuration afresh and compare body, policy and file table
 * with one another, so they hold when the page's scripts change. Two helpers read the policy text:
 * count_of counts a piece of it and directive cuts out one directive by name.
 */
#include "shell/page_server.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace tarvenix {
namespace {

std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++n;
  return n;
}

// Relies on the "; " that apply_policy puts between directives. The space after the name keeps a
// longer name with the same start from matching; an absent directive gives an empty string.
std::string directive(const std::string& policy, const std::string& name) {
  for (std::size_t start = 0; start < policy.size();) {
    auto end = policy.find("; ", start);
    std::string d = policy.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (d.rfind(name + " ", 0) == 0) return d;
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return {};
}

class Serving : public ::testing::Test {
 protected:
  AppConfig config = build_config(embedded_assets());
};

// Client-side routes and the page's own names all load the page.
TEST_F(Serving, RoutesFallBackToThePage) {
  for (const char* path : {"/", "/index.html", "/reports", "/invoices?createNew=1", "/settings/"}) {
    ServedFile f = serve_asset(config, path);
    EXPECT_EQ(f.status, 200) << path;
    EXPECT_EQ(f.path, "/index.html") << path;
    EXPECT_EQ(f.mime, "text/html") << path;
    EXPECT_NE(f.body.find("id=\"root\""), std::string::npos) << path;
  }
}

TEST_F(Serving, PolicyCarriesEveryScriptDigestAndOneStyleNonce) {
  std::size_t scripts = 0;
  for (const auto& f : embedded_assets().files)
    if (f.mime == "text/javascript") ++scripts;
  ASSERT_GT(scripts, 0u);
  ASSERT_EQ(embedded_assets().script_digests.size(), scripts);

  ServedFile f = serve_asset(config, "/");
  std::string script_src = directive(f.policy, "script-src");
  std::string style_src = directive(f.policy, "style-src");
  EXPECT_EQ(count_of(script_src, "'sha256-"), scripts);
  // The same count over the whole policy as in script-src alone shows that no digest landed in
  // another directive.
  EXPECT_EQ(count_of(f.policy, "'sha256-"), scripts);
  EXPECT_EQ(count_of(script_src, "'nonce-"), 0u);
  EXPECT_EQ(count_of(style_src, "'nonce-"), 1u);
  EXPECT_EQ(count_of(f.policy, "'nonce-"), 1u);
  EXPECT_EQ(f.body.find(std::string(kStyleNonceMarker)), std::string::npos);
  // 53 is the opening quote and "sha256-" (8), the 44 Base64 characters of a 32-byte digest, and
  // the closing quote (1).
  for (const auto& d : embedded_assets().script_digests) EXPECT_EQ(d.size(), 53u);

  std::smatch header_nonce, body_nonce;
  // A nonce is a 64-bit number in decimal, which has at most 20 digits.
  ASSERT_TRUE(std::regex_search(style_src, header_nonce, std::regex("'nonce-([0-9]{1,20})'")));
  ASSERT_TRUE(std::regex_search(f.body, body_nonce, std::regex("<style nonce=\"([0-9]+)\"")));
  // The browser applies the style block only if its nonce equals the one in the policy, so the two
  // must come from the same response.
  EXPECT_EQ(header_nonce[1], body_nonce[1]);
  EXPECT_EQ(f.policy.substr(0, 19), "default-src 'self';");
}

TEST_F(Serving, EachResponseGetsFreshNonces) {
  std::set<std::string> policies;
  for (int i = 0; i < 3; ++i) policies.insert(serve_asset(config, "/index.html").policy);
  EXPECT_EQ(policies.size(), 3u);
}

TEST_F(Serving, NonHtmlFilesHaveNoPolicy) {
  for (const auto& file : embedded_assets().files) {
    // The page is the only entry left out, so this test also requires that the table holds no
    // other HTML file.
    if (file.path == "/index.html") continue;
    ServedFile f = serve_asset(config, file.path);
    EXPECT_EQ(f.status, 200);
    EXPECT_EQ(f.path, file.path);
    EXPECT_EQ(f.mime, file.mime);
    EXPECT_EQ(f.body.size(), file.raw_size);
    EXPECT_TRUE(f.policy.empty()) << file.path;
  }
}

// Covers both ways of extending: style-src exists without 'self' and gets it after its own
// sources, while script-src is missing and is created. The two style markers must give two nonces.
TEST(ApplyPolicy, AddsMissingDirectivesAndSelf) {
  std::string html = "<style nonce=\"__TARVENIX_STYLE_NONCE__\"></style><style nonce=\"__TARVENIX_STYLE_NONCE__\"></style>";
  const std::string_view digests[] = {"'sha256-a'"};
  std::string policy = apply_policy("default-src 'self'; style-src 'unsafe-inline'", html, digests, {});
  EXPECT_NE(policy.find("style-src 'unsafe-inline' 'self' 'nonce-"), std::string::npos) << policy;
  EXPECT_EQ(count_of(policy, "'nonce-"), 2u);
  EXPECT_NE(policy.find("script-src 'self' 'sha256-a'"), std::string::npos) << policy;

  std::string plain = "<p>no markers</p>";
  // Without markers or digests nothing is added, not even an empty script-src or style-src.
  std::string unchanged = apply_policy("default-src 'self'", plain, {}, {});
  EXPECT_EQ(plain, "<p>no markers</p>");
  EXPECT_EQ(unchanged, "default-src 'self'");
}

TEST(ConfiguredPolicy, HasTheTenDirectivesInOrder) {
  std::string policy = configured_policy(policy_hosts());
  const char* names[] = {"default-src", "script-src", "style-src", "font-src",    "img-src",
                         "connect-src", "frame-src",  "object-src", "base-uri", "form-action"};
  std::size_t pos = 0;
  for (const char* name : names) {
    auto found = policy.find(name, pos);
    ASSERT_NE(found, std::string::npos) << name;
    // Each search starts where the last name was found, so a directive out of order is not found
    // and fails the test.
    pos = found;
  }
  // Nine separators mean exactly ten directives, so an extra one would fail here even with the
  // named ones in order.
  EXPECT_EQ(count_of(policy, "; "), 9u);
  EXPECT_NE(policy.back(), ';');
  // The spaces on both sides make this match a whole source and not part of a longer one.
  EXPECT_NE(directive(policy, "connect-src").find(" http://*:8765 "), std::string::npos);
  EXPECT_EQ(directive(policy, "object-src"), "object-src 'none'");
}

}  // namespace
}  // namespace tarvenix
