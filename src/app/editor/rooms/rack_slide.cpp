#include "app/editor/rooms/rack_slide.h"

#include <algorithm>
#include <cmath>

#include "app/shell/model/motion.h"

namespace corvelin::app::editor {
namespace {

using record::MeterStyle;

}  // namespace

float inputs_rack_width(MeterStyle level) {
  switch (level) {
    case MeterStyle::essentials: return 0;
    case MeterStyle::console: return 280;
    case MeterStyle::full: return 300;
  }
  return 0;
}

float script_rack_width(MeterStyle level) {
  switch (level) {
    case MeterStyle::essentials: return 0;
    case MeterStyle::console: return 320;
    case MeterStyle::full: return 360;
  }
  return 0;
}

RackWidths rack_widths(MeterStyle from, MeterStyle to, std::optional<std::chrono::nanoseconds> elapsed,
                       bool reduce_motion) {
  RackWidths widths;
  widths.inputs = inputs_rack_width(to);
  widths.script = script_rack_width(to);
  if (!elapsed) {
    widths.inputs_full = widths.inputs;
    widths.script_full = widths.script;
    return widths;
  }
  widths.inputs_full = std::max(inputs_rack_width(from), widths.inputs);
  widths.script_full = std::max(script_rack_width(from), widths.script);
  const auto duration = reduce_motion ? kReducedSlide : kSlide;
  const double t = std::chrono::duration<double>(*elapsed) / std::chrono::duration<double>(duration);
  if (!(t < 1)) return widths;
  widths.sliding = true;
  if (!reduce_motion) {
    const float eased = motion::ease_out_cubic(static_cast<float>(std::max(t, 0.0)));
    widths.inputs = inputs_rack_width(from) + (widths.inputs - inputs_rack_width(from)) * eased;
    widths.script = script_rack_width(from) + (widths.script - script_rack_width(from)) * eased;
  }
  return widths;
}

RackWidths slide_frame(record::RecRoomUi& room, std::chrono::steady_clock::time_point now, bool reduce_motion) {
  std::optional<std::chrono::nanoseconds> elapsed;
  if (room.slide_start) elapsed = now - *room.slide_start;
  RackWidths widths = rack_widths(room.from, room.meter, elapsed, reduce_motion);
  if (!widths.sliding) {
    room.slide_start.reset();
    room.slide_frame_at.reset();
    return widths;
  }
  if (room.slide_frame_at) {
    const double ms = std::chrono::duration<double, std::milli>(now - *room.slide_frame_at).count();
    ++room.slide_frames;
    if (ms > 25.0) ++room.late_slide_frames;
    room.worst_slide_ms = std::max(room.worst_slide_ms, ms);
  }
  room.slide_frame_at = now;
  return widths;
}

bool compact_bar(MeterStyle to, float window_width, bool rolling) {
  if (to != MeterStyle::essentials) return true;
  const float taken = rolling ? 620 : 340;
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
    const float side = scale * 0.22f * stage.width;
    sizes.camera = screen_present ? StageSize{side, side} : whole;
  }
  return sizes;
}

}  // namespace corvelin::app::editor
