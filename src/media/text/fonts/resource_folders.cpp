/*
 * Finds the running executable through Linux's /proc, derives candidate resource folders from its
 * path, and reads environment overrides as checked UTF-8 text.
 */
#include "media/text/fonts/resource_folders.h"

#include <system_error>

#include "core/files/suite_names.h"
#include "core/json/utf8.h"

namespace corvelin::text::resource_folders {

std::optional<std::filesystem::path> executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) return std::nullopt;
  return path;
}

std::optional<std::string> environment_text(const char* name) {
  const auto value = environment_value(name);
  if (!value || !utf8::is_valid(*value)) return std::nullopt;
  return std::string(*value);
}

// The paths are built without touching the disk or resolving "..": /opt/app/bin/tool gives
// /opt/app/bin/../share/corvelin first. Callers have to test which of them exist.
std::vector<std::filesystem::path> beside_executable(const std::optional<std::filesystem::path>& executable) {
  if (!executable || !executable->has_parent_path()) return {};
  const auto folder = executable->parent_path();
  return {folder / "../share/corvelin", folder / "../Resources", folder};
}

}  // namespace corvelin::text::resource_folders
