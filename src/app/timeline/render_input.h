#pragma once
// From what the graphics render queue says about one graphic clip to the render state the timeline draws
// on it and the render card tells: the clip's place among the waiting clips, what the tracker remembers of
// it, its width on the timeline and whether the graphics renderer it needs is missing.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/timeline/render_state.h"
#include "media/graphics_cache/render_queue.h"

namespace corvelin::app::timeline {

using graphics_cache::GraphicEntryState;

// Why the renderer add-on is missing.
struct AddonNeed {
  struct Missing {
    friend bool operator==(const Missing&, const Missing&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  struct Downloading {
    double fraction = 0;
    friend bool operator==(const Downloading&, const Downloading&) = default;
  };
  struct Declined {
    friend bool operator==(const Declined&, const Declined&) = default;
  };

  std::variant<Missing, Failed, Downloading, Declined> value;

  friend bool operator==(const AddonNeed&, const AddonNeed&) = default;
};

struct RenderInput {
  std::optional<std::size_t> queue_place;                  // 1-based among the waiting clips
  std::vector<double> fractions;                           // one per graphic
  std::optional<std::pair<std::string, AddonNeed>> addon;  // the question and why
  std::optional<std::chrono::nanoseconds> since_made;      // within 1.7 s of being made
  std::optional<std::chrono::nanoseconds> took;
  GraphicEntryState state;
  double width = 0;  // px on the timeline
  std::int64_t frames = 0;
  bool changed = false;
  bool live = false;  // drawn live while it is not cached
  bool reduce_motion = false;
};

// "next" for places 0 and 1, else "2nd", "3rd", "11th", "21st", …
std::string ordinal(std::size_t place);
// How long a render of `total` frames still takes at the rate it has kept so far; none before it knows.
std::optional<std::chrono::nanoseconds> time_left(std::int64_t done, std::int64_t total,
                                                  std::chrono::nanoseconds elapsed);
// "4.3 s" under a minute, else "1:01".
std::string duration_text(std::chrono::nanoseconds d);

// None for a clip the queue does not want that needs no add-on.
std::optional<RenderState> render_state(const RenderInput& input);

}  // namespace corvelin::app::timeline
