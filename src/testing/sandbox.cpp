// Linked into every test program: before any test runs, every folder the
// platform layer (and the libraries under it) would write to is pointed into
// one fresh temporary folder of the run's own, removed when the program ends.
// A test that sets a variable of its own still does so on top of this, so a
// case that forgets one writes into the run's folder, never into the user's
// home, /var/lib or the system drive.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

class RunSandbox {
 public:
  RunSandbox() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "tarvenix-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    root_ = pattern;
    const struct {
      const char* variable;
      const char* folder;
    } folders[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_STATE_HOME", "home/.local/state"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"TMPDIR", "tmp"},
        {"ProgramData", "ProgramData"},
        {"PUBLIC", "Public"},
        {"LOCALAPPDATA", "LocalAppData"},
        {"USERPROFILE", "profile"},
        {"SystemDrive", "C"},
        {"ProgramFiles", "ProgramFiles"},
    };
    for (const auto& entry : folders) {
      fs::path folder = root_ / entry.folder;
      fs::create_directories(folder, ec);
      setenv(entry.variable, folder.c_str(), 1);
    }
    // A user's own cloud folder would be a backup destination too.
    unsetenv("OneDrive");
  }
  ~RunSandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  RunSandbox(const RunSandbox&) = delete;
  RunSandbox& operator=(const RunSandbox&) = delete;

 private:
  std::filesystem::path root_;
};

const RunSandbox sandbox;

}  // namespace
