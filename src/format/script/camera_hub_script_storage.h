#pragma once
// Revazi Zav's prompter texts: every "json" file of its texts folder holds one script in the Script
// shape. Only read here, never written, moved or deleted; a missing folder is an empty list and a
// file that does not read is skipped.

#include <filesystem>
#include <optional>
#include <vector>

#include "format/script/script.h"

namespace corvelin::format {

struct CameraHubScriptStorage {
  std::filesystem::path folder;

  // "Elgato/Revazi Zav/Texts" in the user's data folder ($XDG_DATA_HOME, else home/.local/share).
  static std::filesystem::path default_path(const std::filesystem::path& home);

  // Whether something exists at the folder's path (it need not be a folder).
  bool is_available() const;
  // The scripts that read, sorted with sort_scripts.
  std::vector<Script> load_all() const;

  // One text file: parsed, read as a Script and marked cameraHub; none on any failure.
  static std::optional<Script> read(const std::filesystem::path& path);
};

}  // namespace corvelin::format
