/*
 * Removes a tree in two passes: open_up restores the owner's rights on folders, then remove_all
 * deletes. The order matters, since deleting an entry needs write and search rights on its folder.
 */
#include "core/files/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace corvelin {

namespace {

// A folder the owner may not list, enter or change is given those rights; the tree is walked without recursion,
// however deep it goes.
void open_up(const std::string& top) {
  const uid_t self = ::geteuid();
  std::vector<std::string> stack{top};
  while (!stack.empty()) {
    const std::string folder = std::move(stack.back());
    stack.pop_back();
    struct stat facts {};
    if (::lstat(folder.c_str(), &facts) != 0 || !S_ISDIR(facts.st_mode)) continue;
    // The rights must be back before the open below, which needs read permission. Masking with
    // 07777 keeps the set-id and sticky bits as they were.
    if (facts.st_uid == self && (facts.st_mode & S_IRWXU) != S_IRWXU)
      (void)::chmod(folder.c_str(), (facts.st_mode & 07777) | S_IRWXU);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    DIR* listing = ::fdopendir(fd);
    if (listing == nullptr) {
      ::close(fd);
      continue;
    }
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Some file systems report no entry type; such entries are pushed too, and the lstat above
      // drops those that aren't folders.
      if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) stack.push_back(folder + "/" + std::string(name));
    }
    ::closedir(listing);
  }
}

}  // namespace

std::uintmax_t remove_tree(const std::filesystem::path& path, std::error_code& error) {
  error.clear();
  open_up(path.native());
  return std::filesystem::remove_all(path, error);
}

}  // namespace corvelin
