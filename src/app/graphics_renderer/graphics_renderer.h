#pragma once
// The downloadable renderer of HTML graphics: its add-on store and its state. Until the add-on is part of
// the application there is no store, nothing downloads and nothing is ever installed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace corvelin {
class AddonStore;
}

namespace corvelin::app::graphics_renderer {

// The standard add-on store; none when it can't be made.
std::shared_ptr<AddonStore> standard_store();
// Removes what unfinished installs left.
void sweep(AddonStore& store);

struct RendererPoll {
  enum class Kind { nothing_new, installed, cancelled, failed };
  Kind kind = Kind::nothing_new;
  std::filesystem::path folder;  // installed: where
  std::uint64_t downloaded = 0;  // installed: bytes downloaded, on disk, files put into quarantine
  std::uint64_t on_disk = 0;
  std::uint64_t quarantined = 0;
  std::string message;  // failed: why
};

struct GraphicsRenderer {
  std::shared_ptr<AddonStore> store;
  bool not_now = false;  // the person said not now to the download
  bool downloading = false;

  static GraphicsRenderer with_store(std::shared_ptr<AddonStore> store, bool not_now);
  RendererPoll poll();
  // Reads the add-on's state again; whether the installed add-on changed.
  bool refresh(bool force);
  // Forgets where the HTML renderer was found, so the next render looks again.
  static void forget_cached_location();
};

}  // namespace corvelin::app::graphics_renderer
