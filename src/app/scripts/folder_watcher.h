#pragma once
// The file-system watcher behind the watch folders, the room kit and the kit watch: it reports, on a thread of
// its own, the paths that change inside the folders it watches (inotify: files written and closed, created,
// deleted or moved in or out), directly inside a folder or anywhere in a watched tree. It ends its thread when
// dropped.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/result.h"

namespace corvelin::app::scripts {

class FolderWatcher {
 public:
  // Called on the watcher's thread with the changed path, once per event; error events are not reported. A
  // queue that overflowed lost events of unknown paths: it is reported once, with an empty path.
  using Handler = std::function<void(const std::filesystem::path& changed)>;

  // The error text when no watcher can be made.
  static Result<std::unique_ptr<FolderWatcher>, std::string> create(Handler handler);

  // Watches the entries directly inside `folder` (not those of its sub-folders); the error text when the
  // folder cannot be watched (missing, not a folder, no room for another watch).
  Result<void, std::string> watch(const std::filesystem::path& folder);
  // Watches `folder` and every folder below it, and each folder made or moved in below it later. The error
  // text when `folder` itself cannot be watched; a sub-folder that cannot be (unreadable, no room for another
  // watch) is left out.
  Result<void, std::string> watch_tree(const std::filesystem::path& folder);

  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;
  ~FolderWatcher();

 private:
  FolderWatcher(Handler handler, int events, int wake);
  void run();
  void report(const char* buffer, std::size_t length);
  // Adds a watch; the caller holds `mutex_`.
  Result<void, std::string> add(const std::filesystem::path& folder, bool tree);
  // Adds a watch for each folder below `folder`; the caller holds `mutex_`.
  void add_below(const std::filesystem::path& folder);

  struct Watched {
    std::filesystem::path folder;
    bool tree = false;  // its new sub-folders are watched too
  };

  Handler handler_;
  int events_;  // the inotify descriptor
  int wake_;    // an eventfd written when the watcher is dropped
  std::mutex mutex_;
  std::map<int, Watched> folders_;  // by watch descriptor
  std::thread thread_;
};

}  // namespace corvelin::app::scripts
