#include "core/files/folder_size.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace corvelin {
namespace {

struct FolderIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderIdentity&) const = default;
};

struct FolderIdentityHash {
  std::size_t operator()(const FolderIdentity& id) const {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(id.inode) * 0x9E3779B97F4A7C15ull ^
                                      static_cast<std::uint64_t>(id.device));
  }
};

// The sizes of the folder's entries (in whole blocks when `block` is not 0, a subfolder then one block); its
// subfolders go on the stack. A folder that cannot be opened adds nothing; O_NOFOLLOW keeps a folder swapped
// for a link since it was listed from being followed.
std::uint64_t walk_one(const std::string& folder, std::vector<std::string>& stack,
                       std::unordered_set<FolderIdentity, FolderIdentityHash>& walked, std::uint64_t block) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return 0;
  }
  std::uint64_t total = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    struct stat facts {};
    if (::fstatat(fd, name, &facts, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(facts.st_mode)) {
      if (!walked.insert({facts.st_dev, facts.st_ino}).second) continue;
      if (block != 0) total += block;
      std::string below;
      below.reserve(folder.size() + 1 + std::strlen(name));
      below.append(folder).append(1, '/').append(name);
      stack.push_back(std::move(below));
    } else {
      const std::uint64_t length = facts.st_size > 0 ? static_cast<std::uint64_t>(facts.st_size) : 0;
      total += block != 0 ? in_blocks(length, block) : length;
    }
  }
  ::closedir(listing);
  return total;
}

std::optional<std::uint64_t> tree_size(const std::filesystem::path& path, std::uint64_t block) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) return std::nullopt;
  if (!S_ISDIR(facts.st_mode)) {
    const std::uint64_t length = facts.st_size > 0 ? static_cast<std::uint64_t>(facts.st_size) : 0;
    return block != 0 ? in_blocks(length, block) : length;
  }
  std::unordered_set<FolderIdentity, FolderIdentityHash> walked{{facts.st_dev, facts.st_ino}};
  std::vector<std::string> stack{path.native()};
  std::uint64_t total = 0;
  while (!stack.empty()) {
    const std::string folder = std::move(stack.back());
    stack.pop_back();
    total += walk_one(folder, stack, walked, block);
  }
  return total;
}

}  // namespace

std::optional<std::uint64_t> folder_size(const std::filesystem::path& path) { return tree_size(path, 0); }

std::uint64_t in_blocks(std::uint64_t length, std::uint64_t block) {
  if (block == 0) block = 1;
  const std::uint64_t blocks = length / block + (length % block != 0 ? 1 : 0);
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / block;
  return std::max<std::uint64_t>(std::min(blocks, most), 1) * block;
}

std::optional<std::uint64_t> folder_blocks(const std::filesystem::path& path, std::uint64_t block) {
  return tree_size(path, std::max<std::uint64_t>(block, 1));
}

}  // namespace corvelin
