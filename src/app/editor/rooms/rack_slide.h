#pragma once
// The Recording room frame's arithmetic: the widths of its two racks per level and while they slide from
// one level to another, the record bar's compact flag, the stage's size and the sizes the live previews
// are asked for. Plain functions of the frame's numbers, so the frame itself only wires them up.

#include <chrono>
#include <optional>

#include "app/record/room_ui.h"

namespace corvelin::app::editor {

inline constexpr std::chrono::milliseconds kSlide{320};
inline constexpr std::chrono::milliseconds kReducedSlide{120};

struct RackWidths {
  float inputs = 0;
  float script = 0;
  // What the racks' contents are laid out at: the wider of the two levels of a slide.
  float inputs_full = 0;
  float script_full = 0;
  bool sliding = false;  // the slide still runs: ask for the next frame
};

// The widths `elapsed` into a slide from `from` to `to` (none: no slide runs).
RackWidths rack_widths(record::ControlLevel from, record::ControlLevel to,
                       std::optional<std::chrono::nanoseconds> elapsed, bool reduce_motion);

// Moves the room's slide on by one frame at `now`: ends it when it is over and counts its frames (a frame
// more than 25 ms after the one before is late). Returns the widths to draw.
RackWidths slide_frame(record::RecRoomUi& room, std::chrono::steady_clock::time_point now, bool reduce_motion);

// The record bar is compact beside open racks, and at essentials when half of what the window leaves is
// under 450 px.
bool compact_bar(record::ControlLevel to, float window_width, bool rolling);

using record::StageSize;

// Never under 200 by 200.
StageSize centre_size(float window_width, float window_height, const RackWidths& racks);

struct PreviewSizes {
  std::optional<StageSize> screen;  // shown at index 0
  std::optional<StageSize> camera;  // shown at index 1
};

// Device-pixel sizes for the present previews of a stage laid out at `stage` on a window of `scale`.
PreviewSizes preview_sizes(StageSize stage, float scale, bool screen_present, bool camera_present);

}  // namespace corvelin::app::editor
