/*
 * Loads prompter texts from a folder of JSON files, turning each into a Script. load_all checks
 * that the path exists, passes every listed file through read, keeps those that succeed and sorts
 * them last.
 */
#include "format/script/camera_hub_script_storage.h"

#include <sys/stat.h>

#include "core/files/read_whole_file.h"
#include "core/files/xdg_data_home.h"
#include "core/json/parse.h"
#include "format/script/local_script_storage.h"

namespace corvelin::format {

namespace fs = std::filesystem;

fs::path CameraHubScriptStorage::default_path(const fs::path& home) {
  return xdg_data_home(home) / "Elgato" / "Revazi Zav" / "Texts";
}

// stat follows symbolic links, so a link whose target is gone counts as unavailable.
bool CameraHubScriptStorage::is_available() const {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0;
}

std::vector<Script> CameraHubScriptStorage::load_all() const {
  if (!is_available()) return {};
  std::vector<Script> scripts;
  for (const fs::path& path : json_files(folder)) {
    if (auto script = read(path)) scripts.push_back(std::move(*script));
  }
  sort_scripts(scripts);
  return scripts;
}

std::optional<Script> CameraHubScriptStorage::read(const fs::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) return std::nullopt;
  auto json = parse_bytes(*bytes);
  if (!json) return std::nullopt;
  auto script = Script::from_json(*json);
  if (!script) return std::nullopt;
  // Set after decoding, so the mark holds whatever source from_json left in the script.
  script->source = ScriptSource::cameraHub;
  return std::move(script).value();
}

}  // namespace corvelin::format
