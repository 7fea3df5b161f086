#pragma once
// For tests: everything below a folder, so that a test can tell the folder is byte for byte as it was. Each
// entry's path relative to the folder maps to the file's bytes, "-> target" for a symbolic link (not
// followed) or "/" for a folder.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace corvelin {

inline std::map<std::string, std::string> folder_snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = std::filesystem::relative(it->path(), folder).native();
    if (it->is_symlink()) {
      entries[name] = "-> " + std::filesystem::read_symlink(it->path()).native();
    } else if (it->is_directory()) {
      entries[name] = "/";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      entries[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return entries;
}

}  // namespace corvelin
