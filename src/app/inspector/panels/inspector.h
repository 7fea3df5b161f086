#pragma once
// The inspector of one open project: it hands the view the panel of the current mode, built again only
// when what the panel depends on (its read key) changed, so drawing it every frame costs one comparison.
// It remembers what was chosen in the inspector itself (the open tab of each kind, the common switch),
// follows the brand kit's tokens and keeps the control being held.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/inspector/colour/colour_state.h"
#include "app/inspector/live/hold.h"
#include "app/inspector/panel.h"
#include "app/inspector/read/mattes.h"
#include "app/inspector/sound/sound_state.h"
#include "core/kit/kit_tokens.h"

namespace corvelin {
struct Project;
}

namespace corvelin::app::inspector {

// Everything a cached panel depends on. A field added here takes part in the comparison by itself.
struct ReadKey {
  std::optional<read::Mattes> mattes;
  std::optional<std::string> focus;
  std::optional<colour::ColourKey> colour;
  std::optional<Tab> mix_tab;
  std::uint64_t sound_revision = 0;  // 0 outside the sound mode, so it only tells sound panels apart
  std::uint64_t revision = 0;
  std::set<std::string> selection;
  Tokens tokens;
  bool common = false;
  bool graphics = false;

  friend bool operator==(const ReadKey&, const ReadKey&) = default;
};

// The timings lists stop growing here, so a long session cannot grow them without end.
inline constexpr std::size_t kTimingsCap = 200'000;

class Inspector {
 public:
  using Selection = std::set<std::string>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Shared = std::shared_ptr<const Panel>;

  // The panel of the edit mode, and of the graphics mode (the start panel while nothing is picked).
  Shared panel(const Project& project, std::uint64_t revision, const Selection& selection,
               const std::optional<std::string>& focus);
  Shared graphics_panel(const Project& project, std::uint64_t revision, const Selection& selection,
                        const std::optional<std::string>& focus);
  // The grade of the take on show; `playhead` in seconds.
  Shared colour_panel(const Project& project, std::uint64_t revision, const Selection& selection,
                      const std::optional<std::string>& focus, double playhead);
  // The mix, or the selected clips' sound.
  Shared sound_panel(const Project& project, std::uint64_t revision, const Selection& selection,
                     const std::optional<std::string>& focus);

  // Reads the project's kit tokens again when its kit state changed since the last call.
  void follow_kit(const Project& project, const std::filesystem::path& folder);

  // The panel of the last build; none before the first.
  const Panel* shown() const { return cache ? cache->second.get() : nullptr; }

  sound::SoundState sound;
  std::uint64_t sound_revision = 0;
  Selection sound_selection;
  std::optional<read::Mattes> mattes;
  std::optional<std::pair<ReadKey, Shared>> cache;
  std::optional<live::Hold> hold;
  std::vector<float> build_ms;
  colour::ColourState colour;
  std::optional<std::optional<std::string>> kit_key;  // outer none: never read
  std::map<Kind, Tab> tabs;
  std::map<Kind, Tab> graphics_tabs;
  Selection selection;
  std::uint64_t rebuilds = 0;
  Tokens tokens;
  bool common = false;

  Clock clock = [] { return std::chrono::steady_clock::now(); };

 private:
  // The edit and graphics modes' first steps: a new selection turns the common switch off.
  ReadKey picking_key(std::uint64_t revision, const Selection& selection, const std::optional<std::string>& focus,
                      bool graphics);
  // The cached panel when its key equals `key`, else the built one, which the cache then keeps.
  template <class Build>
  Shared cached(ReadKey key, Build build);
};

}  // namespace corvelin::app::inspector
