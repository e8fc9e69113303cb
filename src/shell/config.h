#pragma once
// The program's configuration: identity, the one window, the content-security
// policy. Built once at start-up and never changed.
#include <string>
#include <vector>

#include "shell/assets.h"

namespace tarvenix {

struct SemVer {
  int major = 0, minor = 0, patch = 0;
};

// "major.minor.patch" and nothing after it; throws std::runtime_error otherwise.
SemVer parse_semver(const std::string& text);

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "Tarvenix Pro";
  int width = 1024, height = 768;
  int min_width = 800, min_height = 600;
  bool centered = false;
  bool decorations = false;  // the page draws its own title bar
  bool shadow = true;
  bool resizable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;
  bool focus = true;
  bool drag_drop = true;
  bool zoom_hotkeys = false;
  bool incognito = false;
};

struct AppConfig {
  std::string product_name = "Tarvenix Pro";
  std::string version_text = "1.0.1";
  SemVer version;
  std::string identifier = "com.vantorelli.tarvenixpro";
  std::string description = "Tarvenix Pro - Smart Billing & Inventory Software by Vantorelli";
  std::string dev_url = "http://localhost:1420/";
  std::string frontend_dist = "../dist";
  WindowConfig window;
  std::string policy;  // ten directives joined by "; "
  const EmbeddedAssets* assets = nullptr;
};

// Hosts named by the policy; settings of the build.
struct PolicyHosts {
  std::string font_styles;  // https://… host of the web-font style sheets
  std::string font_files;   // https://… host of the font files
  std::string maker_domain; // bare domain, for https://*.<domain> images
  std::string product_service;
  std::string main_site;
  std::string download_host;
};
PolicyHosts policy_hosts();

// The configured policy text (before the serving step adds digests and nonces).
std::string configured_policy(const PolicyHosts& hosts);

// Builds the record. Throws on failure (the caller turns that into exit 101).
AppConfig build_config(const EmbeddedAssets& assets);

// Builds the record on a thread of its own with an 8 MiB stack and waits for
// it. Ends the process with code 101 and a one-line message when the build
// fails, and stops start-up when the thread cannot be created.
AppConfig build_config_on_thread(const EmbeddedAssets& assets);

// The 32×32 window icon: RGBA, row by row, 4,096 bytes, every pixel opaque.
const std::vector<unsigned char>& window_icon_rgba();

}  // namespace tarvenix
