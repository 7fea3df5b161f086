#pragma once
// Which file a path names and which of its contents: for caches of what was read from a file, checked against
// the disk at each use. A file replaced by a rename (as every atomic write does) is another inode; one rewritten
// in place changes its size or its change time.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace corvelin {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // since 1970
  std::int64_t changed_ns = 0;   // the inode's change time, since 1970

  // Links followed; none when the path's metadata can't be read.
  static std::optional<FileIdentity> of(const std::filesystem::path& path);

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

}  // namespace corvelin
