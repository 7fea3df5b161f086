#include "core/files/path_lock.h"

#include <condition_variable>
#include <map>
#include <mutex>

namespace corvelin {

namespace {

// Entries live only while someone holds or waits for them.
class PathLocks {
 public:
  // Never destroyed: threads nobody joins (analysis jobs) may still write files while the process exits.
  static PathLocks& shared() {
    static PathLocks* const locks = new PathLocks;
    return *locks;
  }

  void acquire(const std::string& key) {
    std::unique_lock lock(mutex_);
    Entry& entry = entries_[key];
    ++entry.users;
    released_.wait(lock, [&] { return !entry.busy; });
    entry.busy = true;
  }

  void release(const std::string& key) {
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(key);
      it->second.busy = false;
      if (--it->second.users == 0) entries_.erase(it);
    }
    released_.notify_all();
  }

 private:
  struct Entry {
    int users = 0;
    bool busy = false;
  };
  std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, Entry> entries_;  // node-based: references stay valid while others are added
};

}  // namespace

PathLock::PathLock(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  key_ = (error ? path : absolute).lexically_normal().native();
  PathLocks::shared().acquire(key_);
}

PathLock::~PathLock() { PathLocks::shared().release(key_); }

}  // namespace corvelin
