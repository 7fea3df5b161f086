#pragma once

#include <filesystem>
#include <string>

namespace corvelin {

// Holds a process-wide lock on one file path for its lifetime, so writers of the same file take turns.
// The path is made absolute and normal first: two spellings of one file share a lock.
class PathLock {
 public:
  explicit PathLock(const std::filesystem::path& path);
  ~PathLock();
  PathLock(const PathLock&) = delete;
  PathLock& operator=(const PathLock&) = delete;

 private:
  std::string key_;
};

}  // namespace corvelin
