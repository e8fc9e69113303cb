/*
 * Builds the start-up configuration: it parses the version, checks the development address, joins
 * the security policy and attaches the embedded assets. build_config reports problems by throwing.
 * build_config_on_thread runs it on a separate thread, carries the result or error text back in a
 * ConfigJob, and ends the process on failure. The window icon is drawn independently of all this.
 */
#include "shell/config.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>

#include "build_settings.h"
#include "platform/env.h"

namespace tarvenix {

PolicyHosts policy_hosts() {
  // The values are matched by position and are all strings, so their order must follow the fields
  // of PolicyHosts; a swap would still compile.
  return PolicyHosts{TARVENIX_FONT_STYLES_HOST, TARVENIX_FONT_FILES_HOST, TARVENIX_MAKER_DOMAIN,
                     TARVENIX_PRODUCT_SERVICE,  TARVENIX_MAIN_SITE,       TARVENIX_DOWNLOAD_HOST};
}

std::string configured_policy(const PolicyHosts& h) {
  // Our command channel is the web view's message bridge; the channel and
  // local-file names below keep the policy's shape for the web view forms a
  // host may use for them.
  const std::string directives[] = {
      "default-src 'self'",
      "script-src 'self'",
      "style-src 'self' 'unsafe-inline' " + h.font_styles,
      "font-src 'self' " + h.font_files + " data:",
      "img-src 'self' data: blob: tvx-file: https://tvx-file.localhost https://*." + h.maker_domain,
      "connect-src 'self' tvx-ipc: http://tvx-ipc.localhost https://tvx-ipc.localhost ws://localhost:* "
      "http://*:8765 " + h.product_service + " " + h.main_site + " " + h.download_host,
      "frame-src 'self' blob: data:",
      "object-src 'none'",
      "base-uri 'self'",
      "form-action 'self'",
  };
  std::string policy;
  for (const auto& d : directives) {
    if (!policy.empty()) policy += "; ";
    policy += d;
  }
  return policy;
}

SemVer parse_semver(const std::string& text) {
  SemVer v;
  char tail = 0;
  // The trailing %c catches anything after the patch number: "1.0.1" converts three items and
  // passes, "1.0.1-beta" converts four and "1.0" two, so both throw.
  if (std::sscanf(text.c_str(), "%d.%d.%d%c", &v.major, &v.minor, &v.patch, &tail) != 3)
    throw std::runtime_error("invalid version \"" + text + "\"");
  return v;
}

AppConfig build_config(const EmbeddedAssets& assets) {
  // A deliberate failure for the start-up tests: the error path must be
  // reachable without breaking the build.
  if (platform::env_nonempty("TARVENIX_TEST_FAIL_CONFIG"))
    throw std::runtime_error("configuration failure requested by TARVENIX_TEST_FAIL_CONFIG");
  AppConfig config;
  config.version = parse_semver(config.version_text);
  if (config.dev_url.rfind("http://", 0) != 0) throw std::runtime_error("invalid development address");
  config.policy = configured_policy(policy_hosts());
  // Only the address is kept, so the assets must outlive the configuration.
  config.assets = &assets;
  return config;
}

namespace {
struct ConfigJob {
  const EmbeddedAssets* assets;
  AppConfig result;
  std::string error;
  bool failed = false;
};

void* config_thread_main(void* arg) {
  auto* job = static_cast<ConfigJob*>(arg);
  try {
    job->result = build_config(*job->assets);
  } catch (const std::exception& e) {
    // An exception must not leave a pthread entry function, as that would terminate the process
    // before the message is printed; it is carried back as text instead.
    job->failed = true;
    job->error = e.what();
  }
  return nullptr;
}
}  // namespace

AppConfig build_config_on_thread(const EmbeddedAssets& assets) {
  ConfigJob job{&assets, {}, {}, false};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1048576u);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, config_thread_main, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::exit(101);
  }
  pthread_setname_np(thread, "config-builder");
  // The job lives on this stack and is written by the other thread, so nothing may read it or
  // return before the join.
  pthread_join(thread, nullptr);
  if (job.failed) {
    std::fprintf(stderr, "the generated configuration failed during creation: %s\n", job.error.c_str());
    std::fflush(stderr);
    // _Exit runs no atexit handlers or static destructors.
    std::_Exit(101);
  }
  return std::move(job.result);
}

const std::vector<unsigned char>& window_icon_rgba() {
  // Drawn in code so the icon needs no decoder: the brand colour with a
  // white "T" and an orange dot, matching icons/32x32.png.
  static const std::vector<unsigned char> icon = [] {
    std::vector<unsigned char> px(32 * 32 * 4);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        double u = x / 32.0, v = y / 32.0;
        unsigned char r = 0x52, g = 0x37, b = 0x7c;
        // In pixels the bar covers columns 8 to 24 of rows 8 to 12, and the stem columns 14 to 18
        // of rows 10 to 24.
        bool bar = v > 0.24 && v < 0.38 && u > 0.22 && u < 0.78;
        bool stem = u > 0.43 && u < 0.57 && v >= 0.3 && v < 0.78;
        double dx = u - 0.72, dy = v - 0.72;
        if (bar || stem) r = g = b = 255;
        // 0.0064 is 0.08 squared, a radius of about 2.6 pixels.
        if (dx * dx + dy * dy < 0.0064) r = 0xff, g = 0x45, b = 0x00;
        unsigned char* p = &px[(y * 32 + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
      }
    }
    return px;
  }();
  return icon;
}

}  // namespace tarvenix
