/*
 * Derives one frame's length from the project's rate and snaps times to multiples of it, with
 * saturating arithmetic.
 */
#include "api/ops/visuals/frame_grid.h"

#include <algorithm>

#include "core/model/project.h"
#include "core/numeric/saturating.h"

namespace corvelin::visuals {

std::int64_t frame_length(const Project& project) {
  const FrameRate& rate = project.settings.frameRate;
  if (!rate.positive()) return 1;
  // Adding half the numerator rounds the division to nearest, and the minimum of 1 keeps to_frames
  // from dividing by zero.
  return std::max<std::int64_t>(
      saturating_add(saturating_mul(rate.denominator, Time::per_second), rate.numerator / 2) / rate.numerator, 1);
}

Time to_frames(Time t, std::int64_t frame) {
  return Time{
      saturating_mul(round_half_away<std::int64_t>(static_cast<double>(t.flicks) / static_cast<double>(frame)), frame)};
}

}  // namespace corvelin::visuals
