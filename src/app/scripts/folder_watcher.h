#pragma once
// The file-system watcher behind the watch folders and the room kit: it reports, on a thread of its own, the
// paths that change directly inside the folders it watches. Until it is built it watches nothing and never
// reports, so its users run on their look-throughs and keys alone.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/result.h"

namespace corvelin::app::scripts {

class FolderWatcher {
 public:
  // Called on the watcher's thread with the changed path, once per event; error events are not reported.
  using Handler = std::function<void(const std::filesystem::path& changed)>;

  // The error text when no watcher can be made.
  static Result<std::unique_ptr<FolderWatcher>, std::string> create(Handler handler);

  // Watches the entries directly inside `folder` (not those of its sub-folders).
  Result<void, std::string> watch(const std::filesystem::path& folder);

 private:
  explicit FolderWatcher(Handler handler) : handler_(std::move(handler)) {}

  [[maybe_unused]] Handler handler_;
};

}  // namespace corvelin::app::scripts
