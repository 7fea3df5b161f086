#include "app/scripts/watch_folders.h"

#include <utility>

namespace corvelin::app::scripts {

WatchFolders WatchFolders::create(std::filesystem::path support) { return {std::move(support), {}}; }

void WatchFolders::set_folders(std::vector<std::filesystem::path> watched) { folders = std::move(watched); }

std::vector<std::string> WatchFolders::tick(std::chrono::steady_clock::time_point, const std::filesystem::path&) {
  return {};
}

}  // namespace corvelin::app::scripts
