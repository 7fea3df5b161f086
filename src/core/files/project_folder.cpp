#include "core/files/project_folder.h"

#include "core/json/utf8.h"

namespace corvelin::project_folder {

bool is_absolute_text(std::string_view text) { return !text.empty() && text.front() == '/'; }

std::string path_text(const std::filesystem::path& path) { return utf8::lossy(path.native()); }

std::string path_string(const std::filesystem::path& path) {
  std::string text = path_text(path);
  if (text.size() > 1 && text.back() == '/') {
    const std::size_t keep = text.find_last_not_of('/');
    text.resize(keep == std::string::npos ? 0 : keep + 1);
  }
  return text;
}

Result<std::string, std::error_code> canonical(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) return unexpected(error);
  return path_string(resolved);
}

}  // namespace corvelin::project_folder
