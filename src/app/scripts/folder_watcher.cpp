#include "app/scripts/folder_watcher.h"

#include <utility>

namespace corvelin::app::scripts {

Result<std::unique_ptr<FolderWatcher>, std::string> FolderWatcher::create(Handler handler) {
  return std::unique_ptr<FolderWatcher>(new FolderWatcher(std::move(handler)));
}

Result<void, std::string> FolderWatcher::watch(const std::filesystem::path&) { return {}; }

}  // namespace corvelin::app::scripts
