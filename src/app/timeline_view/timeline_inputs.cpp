/*
 * Turns a timeline's state at one instant into a fresh set of paint inputs, working out the snap
 * line, ghost and flash, which stay unset when there is nothing to show.
 */
#include "app/timeline_view/timeline_inputs.h"

#include <chrono>
#include <cmath>
#include <variant>

namespace corvelin::app::timeline_view {

float flash_strength(double seconds_since) {
  // The negated test also catches NaN, which fails the comparison and so gives 0.
  if (!(seconds_since >= 0) || seconds_since >= kFlashSeconds) return 0;
  // For a flash of 1.4 s this is 0.56 s; at 0.98 s the strength is 1 - 0.42 / 0.84 = 0.5.
  const double full = 0.4 * kFlashSeconds;
  if (seconds_since < full) return 1;
  return static_cast<float>(1 - (seconds_since - full) / (kFlashSeconds - full));
}

PaintInputs timeline_inputs(const timeline::Timeline& t, timeline::Instant now) {
  PaintInputs in;
  in.viewport = t.viewport;
  in.rows = t.rows.rows;
  in.lanes = t.lanes;
  in.marks = t.review;
  in.selection = std::set<std::string, std::less<>>(t.selection.begin(), t.selection.end());
  in.playhead = t.playhead;
  in.show_playhead = true;
  in.pointer = t.pointer;
  in.blade = t.blade_line();
  if (t.gesture) {
    if (const auto* drag = std::get_if<timeline::BlockDrag>(&*t.gesture); drag && drag->snapped)
      in.snap = drag->snap_at;
    if (const auto* create = std::get_if<timeline::CreateDrag>(&*t.gesture); create && create->snapped) {
      in.snap = create->snap_at;
    }
  }
  if (const auto ghost = t.create_ghost()) in.ghost = CreateGhost{ghost->lane, ghost->start, ghost->end};
  if (t.flash) {
    const float strength = flash_strength(std::chrono::duration<double>(now - t.flash->since).count());
    if (strength > 0) {
      in.flash_clip = t.flash->clip;
      in.flash = strength;
    }
  }
  // New containers on each call, so action boxes from an earlier frame do not linger.
  in.images_in_use = std::make_shared<std::set<std::string>>();
  in.action_boxes = std::make_shared<std::vector<ActionBox>>();
  return in;
}

}  // namespace corvelin::app::timeline_view
