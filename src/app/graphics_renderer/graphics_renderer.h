#pragma once
// The downloadable renderer of HTML graphics: its add-on store and the add-on's state as last read. There is no
// store where the add-on isn't offered on this computer.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "media/graphics_cache/addon/addon_store.h"

namespace corvelin::app::graphics_renderer {

using graphics_cache::addon::AddonState;
using graphics_cache::addon::AddonStore;
using graphics_cache::addon::InstallWatch;
using InstallOutcome = Result<graphics_cache::addon::Installed, std::string>;

// The standard add-on store; none when its manifest isn't offered on this computer.
std::shared_ptr<AddonStore> standard_store();
// Removes what unfinished installs left.
void sweep(AddonStore& store);
// The licences of what the manifest downloads, one line for Node and one for the renderer with its packages,
// and the line for Chrome's shell, which is the system's.
std::vector<std::string> licence_notices(const graphics_cache::addon::Manifest& manifest);

// How a download ended, as a poll reports it.
struct RendererFinished {
  enum class Kind { installed, cancelled, failed };
  Kind kind = Kind::failed;
  graphics_cache::addon::Installed installed;  // installed: where, bytes downloaded and on disk, quarantined files
  std::string message;                         // failed: why
};

// The download as the interface sees it.
struct RendererPrompt {
  struct Idle {};
  struct Downloading {
    std::shared_ptr<std::future<InstallOutcome>> result;  // the download thread's one result
    std::shared_ptr<InstallWatch> watch;
  };
  struct Failed {
    std::string message;
  };
  std::variant<Idle, Downloading, Failed> value;
};

// The download thread: it owns the copy of the store, agrees to its download (`after_yes`), installs, and sends
// the install's outcome; a thread that can't start gives a ready failure.
struct RendererDownload {
  std::future<InstallOutcome> result;
  std::shared_ptr<InstallWatch> watch;

  static RendererDownload start(AddonStore store);
};

struct GraphicsRenderer {
  std::shared_ptr<AddonStore> store;
  bool put_off = false;                      // the person put the download off for now
  std::optional<std::string> removal_error;  // the last failed removal's sentence
  bool confirming_removal = false;
  RendererPrompt prompt;
  AddonState state{AddonState::NotInstalled{}};  // as last read from the store
  std::chrono::steady_clock::time_point refreshed_at{};

  // The state is read from the store at once (not installed without one).
  static GraphicsRenderer with_store(std::shared_ptr<AddonStore> store, bool put_off);

  // The settings page's one-line status.
  std::string status_words() const;
  // While downloading: the step's words ("Downloading {}%", "Unpacking", "Finishing") and the fraction done.
  std::optional<std::pair<std::string, double>> progress() const;
  // The download button's words.
  std::string question() const;
  // What the add-on is, for the renderer card.
  std::string explanation() const;
  // "renderer {} prompt {} ask {} remove {}", for the driver's dump.
  std::string describe() const;
  bool downloading() const { return std::holds_alternative<RendererPrompt::Downloading>(prompt.value); }
  // Starts a download on a thread of its own; nothing while one runs or without a store.
  void download();
  // How a running download ended, once; nothing while idle. A report refreshes the state.
  std::optional<RendererFinished> poll();
  // Reads the add-on's state again, unless forced at most every 2 s; whether it changed (its kind, the
  // installed versions or disk size, or the missing pieces).
  bool refresh(bool force);
  // Removes the add-on (nothing to remove without a store); a failure's sentence is kept in `removal_error`.
  Result<void, std::string> remove();
  // Forgets where the HTML renderer was found, so the next render looks again.
  static void forget_cached_location();
};

}  // namespace corvelin::app::graphics_renderer
