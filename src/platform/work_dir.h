#pragma once
// A private work folder inside the shared temporary folder.
#include <filesystem>
#include <optional>
#include <string>

namespace tarvenix::platform {

// <temp>/<name> when it can be made, or already is a real folder (not a link)
// of this user that grants nothing to group and others; otherwise, so that a
// folder planted by someone else is never written into, a fresh folder
// "<name>.XXXXXX" made by mkdtemp for this object alone and removed with its
// contents when the object ends. New folders get mode 0700.
class PrivateWorkDir {
 public:
  explicit PrivateWorkDir(const std::string& name);
  ~PrivateWorkDir();
  PrivateWorkDir(const PrivateWorkDir&) = delete;
  PrivateWorkDir& operator=(const PrivateWorkDir&) = delete;

  // Empty when no private folder could be had.
  const std::filesystem::path& path() const { return path_; }
  // Why path() is empty.
  const std::string& error() const { return error_; }
  bool is_fresh() const { return fresh_; }

 private:
  std::filesystem::path path_;
  std::string error_;
  bool fresh_ = false;
};

// <temp>/<name> when it exists and is such a private folder of this user;
// nothing otherwise. Creates nothing.
std::optional<std::filesystem::path> existing_private_work_dir(const std::string& name);

// Creates `dir` (and its missing parents) with mode 0700 unless it exists,
// then checks it without following a link: a folder, not a link, owned by
// this user, writable by no one else. Returns why it is not such a folder
// ("No such file or directory (os error 2)", "not a folder of this user
// that only they can write: …"), or nothing.
std::optional<std::string> ensure_own_folder(const std::filesystem::path& dir);

}  // namespace tarvenix::platform
