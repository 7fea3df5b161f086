#pragma once
// What was made of a file's bytes, kept by path and made again only once the file's identity has changed: a file
// read on every call (a list drawn again and again) costs one stat while it stays the same.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "core/files/file_identity.h"
#include "core/limited_cache.h"

namespace corvelin {

template <class T>
class FileMemo {
 public:
  // File times are only as fine as the file system's clock (a few milliseconds here, two seconds on some
  // disks), so a file changed within `settle` of being read might change again unseen and is not kept yet.
  explicit FileMemo(std::size_t limit, std::chrono::nanoseconds settle = std::chrono::seconds(2))
      : entries_(limit), settle_(settle) {}

  // `make(path)`'s value for the file as it is now. A value is kept only when the file stayed the same while it
  // was made and had settled, so a write meanwhile is read again next time; a file whose metadata can't be read
  // is never kept.
  template <class Make>
  T get(const std::filesystem::path& path, Make&& make) {
    const std::optional<FileIdentity> before = FileIdentity::of(path);
    if (!before) return make(path);
    {
      std::lock_guard guard(mutex_);
      if (const Entry* kept = entries_.find(path.native()); kept != nullptr && kept->identity == *before)
        return kept->value;
    }
    T value = make(path);
    if (FileIdentity::of(path) == before && settled(*before)) {
      std::lock_guard guard(mutex_);
      entries_.set(path.native(), Entry{*before, value});
    }
    return value;
  }

 private:
  bool settled(const FileIdentity& identity) const {
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return now - std::max(identity.modified_ns, identity.changed_ns) >= settle_.count();
  }

  struct Entry {
    FileIdentity identity;
    T value;
  };
  std::mutex mutex_;
  LimitedCache<Entry> entries_;
  std::chrono::nanoseconds settle_;
};

}  // namespace corvelin
