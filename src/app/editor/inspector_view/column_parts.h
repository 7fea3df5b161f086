#pragma once
// The inspector column's decisions, apart from drawing: each tab's name and icon, where the marker under
// the tabs heads and where it is on its slide, when the column scrolls back to the top, and the capped
// timing lists.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/inspector_column.h"
#include "app/inspector/panel.h"

namespace corvelin::app::editor::inspector_view {

// The timing lists stop growing here.
inline constexpr std::size_t kSampleCap = 200'000;

struct TabFace {
  std::string_view name;  // the element id's word and the tooltip
  std::string_view icon;
};
TabFace tab_face(inspector::Tab tab);

// 38 px a tab from 18 at the first; 18 when the current tab is not among the tabs.
float marker_target(const std::vector<inspector::Tab>& tabs, inspector::Tab current);

struct MarkerPlace {
  float x = 0;
  float fade = 1;
  bool moving = false;  // the slide has not ended: the window draws another frame
};
// Moves the marker's slide on to `now` toward `target`: a new target starts a new slide from where the
// marker is (or, under reduced motion, from the old target, fading in).
MarkerPlace slide_marker(TabMarker& marker, float target, std::chrono::steady_clock::time_point now,
                         bool reduce_motion);

// Remembers the panel's kind and tab; true when they differ from those drawn before, so the column starts
// at the top.
bool moved_to_other_panel(std::optional<std::pair<std::uint8_t, std::uint8_t>>& shown, inspector::Kind kind,
                          inspector::Tab tab);

// Appends the sample unless the list is full; false when it was dropped.
bool keep_sample(std::vector<float>& samples, float ms);

}  // namespace corvelin::app::editor::inspector_view
