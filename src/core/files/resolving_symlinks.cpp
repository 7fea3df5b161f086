/*
 * Resolves links by climbing from the full path to the first ancestor that canonical accepts, then
 * putting the removed names back.
 */
#include "core/files/resolving_symlinks.h"

#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "core/files/project_folder.h"

namespace corvelin {

std::filesystem::path resolving_symlinks(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  const fs::path standard = project_folder::standardized(path);
  std::vector<fs::path> missing;  // the removed components, last first
  fs::path ancestor = standard;
  while (!ancestor.empty()) {
    std::error_code error;
    fs::path real = fs::canonical(ancestor, error);
    if (!error) {
      for (auto it = missing.rbegin(); it != missing.rend(); ++it) real /= *it;
      return real;
    }
    const fs::path parent = ancestor.parent_path();
    // The root is its own parent, so the climb has to end here.
    if (parent == ancestor || !ancestor.has_filename()) break;
    // For link/new/p.json this collects p.json, then new; the reverse walk restores their order.
    missing.push_back(ancestor.filename());
    ancestor = parent;
  }
  return standard;
}

bool is_symbolic_link(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace corvelin
