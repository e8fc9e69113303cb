#pragma once
// A process-wide optional record behind its own mutex, held only while the
// record is copied in or out.
#include <mutex>
#include <optional>

namespace tarvenix::updater {

template <class T>
class LockedValue {
 public:
  std::optional<T> get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(const T& value) {
    std::lock_guard lock(mutex_);
    value_ = value;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    value_.reset();
  }

 private:
  mutable std::mutex mutex_;
  std::optional<T> value_;
};

}  // namespace tarvenix::updater
