/*
 * Turns the room's level, its slide and the window's size into the lengths one frame is laid out
 * with. slide_frame is the only function here that changes state: it takes its widths from
 * rack_widths and keeps the slide's timing in the room. Those widths then go into centre_size.
 */
#include "app/editor/rooms/rack_slide.h"

#include <algorithm>
#include <cmath>

#include "app/shell/model/motion.h"

namespace corvelin::app::editor {
namespace {

using record::ControlLevel;
using record::inputs_rack_width;
using record::script_rack_width;

}  // namespace

RackWidths rack_widths(ControlLevel from, ControlLevel to, std::optional<std::chrono::nanoseconds> elapsed,
                       bool reduce_motion) {
  RackWidths widths;
  widths.inputs = inputs_rack_width(to);
  widths.script = script_rack_width(to);
  if (!elapsed) {
    widths.inputs_full = widths.inputs;
    widths.script_full = widths.script;
    return widths;
  }
  // Taking the wider level keeps the contents from being squeezed as a rack closes: from full to
  // essentials they stay at 300 and 360.
  widths.inputs_full = std::max(inputs_rack_width(from), widths.inputs);
  widths.script_full = std::max(script_rack_width(from), widths.script);
  const auto duration = reduce_motion ? kReducedSlide : kSlide;
  const double t = std::chrono::duration<double>(*elapsed) / std::chrono::duration<double>(duration);
  // At exactly the full duration the slide is over, and the widths already hold the target's
  // values.
  if (!(t < 1)) return widths;
  widths.sliding = true;
  if (!reduce_motion) {
    // A start later than `now` gives a negative t, held at 0. Halfway, 160 of 320 ms, t is 0.5 and
    // eased 0.875, so a rack going from 0 to 300 is 262.5 wide.
    const float eased = motion::ease_out_cubic(static_cast<float>(std::max(t, 0.0)));
    widths.inputs = inputs_rack_width(from) + (widths.inputs - inputs_rack_width(from)) * eased;
    widths.script = script_rack_width(from) + (widths.script - script_rack_width(from)) * eased;
  }
  return widths;
}

RackWidths slide_frame(record::RecRoomUi& room, std::chrono::steady_clock::time_point now, bool reduce_motion) {
  std::optional<std::chrono::nanoseconds> elapsed;
  if (room.slide) elapsed = now - room.slide->started;
  RackWidths widths = rack_widths(room.slide ? room.slide->from : room.level, room.level, elapsed, reduce_motion);
  // Dropping the last frame's time too keeps the next slide from measuring its first gap from this
  // one. The counters are left as they are.
  if (!widths.sliding) {
    room.slide.reset();
    room.slide_last_frame.reset();
    return widths;
  }
  // A slide's first frame has none before it, so the count is of gaps between frames.
  if (room.slide_last_frame) {
    const double ms = std::chrono::duration<double, std::milli>(now - *room.slide_last_frame).count();
    ++room.slide_frames;
    if (ms > 25.0) ++room.slide_late_frames;
    room.slide_worst_ms = std::max(room.slide_worst_ms, ms);
  }
  room.slide_last_frame = now;
  return widths;
}

bool compact_bar(ControlLevel to, float window_width, bool rolling) {
  if (to != ControlLevel::essentials) return true;
  const float taken = rolling ? 620 : 340;
  // At rest, a 1276 window leaves (1276 - 36 - 340) / 2 = 450 and is not compact; anything
  // narrower is.
  return (window_width - 36 - taken) * 0.5f < 450;
}

StageSize centre_size(float window_width, float window_height, const RackWidths& racks) {
  // fmax takes the 200 when the window's size is not a number.
  return {std::fmax(window_width - racks.inputs - racks.script, 200.0f), std::fmax(window_height - 48 - 100, 200.0f)};
}

PreviewSizes preview_sizes(StageSize stage, float scale, bool screen_present, bool camera_present) {
  PreviewSizes sizes;
  const StageSize whole{scale * stage.width, scale * stage.height};
  if (screen_present) sizes.screen = whole;
  if (camera_present) {
    // Beside a screen the camera is a square, 22% of the stage's width on both sides; alone it
    // takes the whole stage.
    const float side = scale * 0.22f * stage.width;
    sizes.camera = screen_present ? StageSize{side, side} : whole;
  }
  return sizes;
}

}  // namespace corvelin::app::editor
