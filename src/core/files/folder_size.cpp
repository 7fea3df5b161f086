#include "core/files/folder_size.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

// What one entry adds: its length for `folder_size`, its allocation for `disk_use`, its length in whole blocks
// (a folder one block) for `folder_blocks`.
using Measure = std::uint64_t (*)(const struct stat& facts, std::uint64_t block);

std::uint64_t length_of(const struct stat& facts, std::uint64_t) {
  return S_ISDIR(facts.st_mode) || facts.st_size <= 0 ? 0 : static_cast<std::uint64_t>(facts.st_size);
}

std::uint64_t allocation_of(const struct stat& facts, std::uint64_t block) {
  return std::max(static_cast<std::uint64_t>(facts.st_blocks) * 512, block);
}

std::uint64_t blocks_of(const struct stat& facts, std::uint64_t block) {
  return S_ISDIR(facts.st_mode) ? block : in_blocks(length_of(facts, block), block);
}

// The measures of the folder's entries, up to the first past `room`; its subfolders go on the stack. A folder
// that cannot be opened adds nothing; O_NOFOLLOW keeps a folder swapped for a link since it was listed from being
// followed.
std::uint64_t walk_one(const std::string& folder, std::vector<std::string>& stack,
                       std::unordered_set<FolderIdentity, FolderIdentityHash>& walked, Measure measure,
                       std::uint64_t block, std::uint64_t room) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return 0;
  }
  std::uint64_t total = 0;
  for (const dirent* entry; total <= room && (entry = ::readdir(listing)) != nullptr;) {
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
    }
    total += measure(facts, block);
  }
  ::closedir(listing);
  return total;
}

// `block` is the volume's fragment (the least an entry takes of it) unless given. The path itself counts unless it
// is a folder and `root_folder_counts` is false.
std::optional<std::uint64_t> walk(const std::filesystem::path& path, Measure measure,
                                  std::optional<std::uint64_t> block, std::uint64_t enough, bool root_folder_counts) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) return std::nullopt;
  if (!block) {
    struct statvfs volume {};
    block = ::statvfs(path.c_str(), &volume) == 0 && volume.f_frsize > 0 ? volume.f_frsize : 4096;
  }
  if (!S_ISDIR(facts.st_mode)) return measure(facts, *block);
  std::uint64_t total = root_folder_counts ? measure(facts, *block) : 0;
  std::unordered_set<FolderIdentity, FolderIdentityHash> walked{{facts.st_dev, facts.st_ino}};
  std::vector<std::string> stack{path.native()};
  while (!stack.empty() && total <= enough) {
    const std::string folder = std::move(stack.back());
    stack.pop_back();
    total += walk_one(folder, stack, walked, measure, *block, enough - total);
  }
  return total;
}

}  // namespace

std::optional<std::uint64_t> folder_size(const std::filesystem::path& path) {
  return walk(path, length_of, std::uint64_t{1}, std::numeric_limits<std::uint64_t>::max(), true);
}

std::optional<std::uint64_t> disk_use(const std::filesystem::path& path, std::uint64_t enough) {
  return walk(path, allocation_of, std::nullopt, enough, true);
}

std::uint64_t in_blocks(std::uint64_t length, std::uint64_t block) {
  if (block == 0) block = 1;
  const std::uint64_t blocks = length / block + (length % block != 0 ? 1 : 0);
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / block;
  return std::max<std::uint64_t>(std::min(blocks, most), 1) * block;
}

std::optional<std::uint64_t> folder_blocks(const std::filesystem::path& path, std::uint64_t block) {
  return walk(path, blocks_of, std::max<std::uint64_t>(block, 1), std::numeric_limits<std::uint64_t>::max(), false);
}

}  // namespace corvelin
