#pragma once
// Folders watched for new script files, which are imported into the vault. Until they are built, nothing
// is watched and a tick imports nothing.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvelin::app::scripts {

struct WatchFolders {
  std::filesystem::path support;  // where the record of imported files is kept
  std::vector<std::filesystem::path> folders;

  static WatchFolders create(std::filesystem::path support);
  void set_folders(std::vector<std::filesystem::path> watched);
  // Scans the folders that are due and imports new script files into the vault; the names imported.
  std::vector<std::string> tick(std::chrono::steady_clock::time_point now, const std::filesystem::path& vault);
};

}  // namespace corvelin::app::scripts
