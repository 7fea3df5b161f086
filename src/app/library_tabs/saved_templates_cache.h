#pragma once
// The saved-template groups the Templates tab draws every frame. Reading them opens the template library, lists
// its folders and reads the kit's versions: far too much for a frame. The cache reads them again only when the
// project's kit link or kit folder changed, when one of our own writers said so, or once a second has passed,
// which is how a template saved by another writer (an agent's call, a second window) shows.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/library_tabs/sources.h"

namespace corvelin::app::library_tabs {

class SavedTemplatesCache {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kRecheck = std::chrono::seconds(1);

  const std::vector<SavedGroup>& groups(const Project& project, const std::optional<std::filesystem::path>& kit_folder,
                                        Clock::time_point now);
  // A template was saved, renamed or deleted here: the next ask reads the library again.
  void changed() { stale_ = true; }
  // How many times the library was read; the tests' window into the cache.
  int reads() const { return reads_; }

 private:
  std::vector<SavedGroup> groups_;
  std::optional<std::string> kit_link_;
  std::optional<std::filesystem::path> kit_folder_;
  std::optional<Clock::time_point> read_at_;
  bool stale_ = true;
  int reads_ = 0;
};

}  // namespace corvelin::app::library_tabs
