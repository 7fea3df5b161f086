#include "app/editor/frame_clock.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace corvelin::app::editor {

double elapsed_ms(ui::Instant from, ui::Instant to) {
  using Count = ui::Instant::duration::rep;
  Count difference = 0;
  if (__builtin_sub_overflow(to.time_since_epoch().count(), from.time_since_epoch().count(), &difference)) {
    // Only a later `to` can overflow upwards; an earlier one is never negative anyway.
    return to > from ? std::chrono::duration<double, std::milli>(ui::Instant::duration::max()).count() : 0.0;
  }
  if (difference <= 0) return 0.0;
  return std::chrono::duration<double, std::milli>(ui::Instant::duration(difference)).count();
}

void FrameClock::frame_started(ui::Instant now) {
  if (previous) {
    const double ms = elapsed_ms(*previous, now);
    ++frames;
    if (ms > kLateMs) ++late;
    // A value that is not a number loses to the other one.
    if (std::isnan(worst_ms) || (!std::isnan(ms) && ms > worst_ms)) worst_ms = ms;
  }
  previous = now;
}

std::string FrameClock::read_and_reset() {
  std::string text = fmt::format("frames {} late {} worst {:.1f} ms", frames, late, worst_ms);
  frames = 0;
  late = 0;
  worst_ms = 0;
  return text;
}

}  // namespace corvelin::app::editor
