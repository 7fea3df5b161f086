#pragma once
// Where the program's own resources lie: the folders near the running executable that the shipped texts, the
// built-in fonts, sounds and overlay movies are looked for in, and the environment overrides of those searches.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvelin::text::resource_folders {

// The running executable's path; nothing when the system cannot tell it.
std::optional<std::filesystem::path> executable();

// An environment variable's text; nothing when it is unset or not valid UTF-8 (empty texts are returned).
std::optional<std::string> environment_text(const char* name);

// The installed share folder ("../share/corvelin" from a "bin" folder), the executable's folder's "../Resources"
// sibling, then that folder itself (a build tree, or a copy of one); none without a parent folder.
std::vector<std::filesystem::path> beside_executable(const std::optional<std::filesystem::path>& executable);

// The last resort of a search: the override, unchanged, when it is not empty and `qualifies` accepts it.
template <typename Qualifies>
std::optional<std::filesystem::path> override_if(const std::optional<std::string>& override_text, Qualifies qualifies) {
  if (!override_text || override_text->empty()) return std::nullopt;
  std::filesystem::path folder(*override_text);
  if (!qualifies(folder)) return std::nullopt;
  return folder;
}

}  // namespace corvelin::text::resource_folders
