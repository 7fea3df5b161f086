/*
 * Works out tab faces, the marker's slide and the column's resets as plain calculations. The
 * caller owns the state passed by reference and hands in the time, so nothing here reads a clock.
 * For the marker, marker_target gives the place that slide_marker then moves toward.
 */
#include "app/editor/inspector_view/column_parts.h"

#include <algorithm>
#include <array>

#include "app/shell/model/motion.h"

namespace corvelin::app::editor::inspector_view {
namespace {

// Indexed by the numeric value of inspector::Tab, so the order here must follow that enum's.
constexpr std::array<TabFace, 15> kTabs{{
    {"Project", "icons/tab-project.svg"},
    {"Info", "icons/tab-info.svg"},
    {"Video", "icons/tab-framing.svg"},
    {"Audio", "icons/tab-audio.svg"},
    {"Caption", "icons/tab-caption.svg"},
    {"Style", "icons/tab-style.svg"},
    {"Text", "icons/text.svg"},
    {"Animation", "icons/tab-animation.svg"},
    {"Zoom", "icons/tab-zoom.svg"},
    {"Layout", "icons/tab-layout.svg"},
    {"Common", "icons/tab-common.svg"},
    {"Grade", "icons/mode-colour.svg"},
    {"Takes", "icons/tab-takes.svg"},
    {"Sound", "icons/mode-sound.svg"},
    {"Clip", "icons/tab-clip.svg"},
}};

constexpr float kSlide = 0.24f;
constexpr float kReducedSlide = 0.12f;

// Share of the slide done, from 0 to 1: 0.06 s into 0.24 s gives 0.25. A marker that was never
// started counts as finished.
float progress(const TabMarker& marker, std::chrono::steady_clock::time_point now, float duration) {
  if (!marker.started) return 1;
  const std::chrono::duration<float> elapsed = now - *marker.started;
  return std::clamp(elapsed.count() / duration, 0.0f, 1.0f);
}

}  // namespace

TabFace tab_face(inspector::Tab tab) {
  const auto at = static_cast<std::size_t>(tab);
  return at < kTabs.size() ? kTabs[at] : TabFace{};
}

float marker_target(const std::vector<inspector::Tab>& tabs, inspector::Tab current) {
  const auto found = std::find(tabs.begin(), tabs.end(), current);
  if (found == tabs.end()) return 18;
  return 38.0f * static_cast<float>(found - tabs.begin()) + 18;
}

MarkerPlace slide_marker(TabMarker& marker, float target, std::chrono::steady_clock::time_point now,
                         bool reduce_motion) {
  const float duration = reduce_motion ? kReducedSlide : kSlide;
  if (!marker.started) {
    marker = TabMarker{target, target, now};
    return MarkerPlace{target, 1, false};
  }
  if (marker.target != target) {
    if (reduce_motion) {
      marker.start = marker.target;
    } else {
      const float p = progress(marker, now, duration);
      // The marker's present place becomes the new start, so it doesn't jump. This has to be
      // worked out before target and started are overwritten below.
      marker.start = marker.start + (marker.target - marker.start) * motion::ease_out_back(p);
    }
    marker.target = target;
    marker.started = now;
  }
  const float p = progress(marker, now, duration);
  MarkerPlace place;
  place.moving = p < 1;
  if (reduce_motion) {
    place.x = marker.target;
    // Equal ends mean there was no move, as after the first placement, so the marker shows at full
    // strength.
    place.fade = marker.start == marker.target ? 1 : p;
  } else {
    place.x = marker.start + (marker.target - marker.start) * motion::ease_out_back(p);
  }
  return place;
}

bool moved_to_other_panel(std::optional<std::pair<std::uint8_t, std::uint8_t>>& shown, inspector::Kind kind,
                          inspector::Tab tab) {
  const std::pair now{static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(tab)};
  // An empty optional equals no pair, so the first call stores its panel and returns true.
  if (shown == now) return false;
  shown = now;
  return true;
}

bool keep_sample(std::vector<float>& samples, float ms) {
  if (samples.size() >= kSampleCap) return false;
  samples.push_back(ms);
  return true;
}

}  // namespace corvelin::app::editor::inspector_view
