#include "core/files/folder_size.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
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

// The sizes of the folder's entries; its subfolders go on the stack. A folder that cannot be opened adds
// nothing; O_NOFOLLOW keeps a folder swapped for a link since it was listed from being followed.
std::uint64_t walk_one(const std::string& folder, std::vector<std::string>& stack,
                       std::unordered_set<FolderIdentity, FolderIdentityHash>& walked) {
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
      std::string below;
      below.reserve(folder.size() + 1 + std::strlen(name));
      below.append(folder).append(1, '/').append(name);
      stack.push_back(std::move(below));
    } else if (facts.st_size > 0) {
      total += static_cast<std::uint64_t>(facts.st_size);
    }
  }
  ::closedir(listing);
  return total;
}

}  // namespace

std::optional<std::uint64_t> folder_size(const std::filesystem::path& path) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) return std::nullopt;
  if (!S_ISDIR(facts.st_mode)) return static_cast<std::uint64_t>(facts.st_size > 0 ? facts.st_size : 0);
  std::unordered_set<FolderIdentity, FolderIdentityHash> walked{{facts.st_dev, facts.st_ino}};
  std::vector<std::string> stack{path.native()};
  std::uint64_t total = 0;
  while (!stack.empty()) {
    const std::string folder = std::move(stack.back());
    stack.pop_back();
    total += walk_one(folder, stack, walked);
  }
  return total;
}

}  // namespace corvelin
