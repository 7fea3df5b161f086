#include "record/take/queue_item.h"

#include <limits>

#include "core/numeric/saturating.h"

namespace corvelin::record {

Time frames_span(std::uint64_t frames) {
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  return Time{saturating_mul(static_cast<std::int64_t>(frames < kMost ? frames : kMost), kFrameFlicks)};
}

Time queue_item::Sound::end() const { return time + frames_span(frames()); }

std::int64_t nearest_frames(Time span) {
  // Integer rounding: the quotient and its remainder, the remainder's half rounding away from zero.
  const std::int64_t whole = span.flicks / kFrameFlicks;
  const std::int64_t rest = span.flicks % kFrameFlicks;
  if (rest * 2 >= kFrameFlicks) return whole + 1;
  if (rest * 2 <= -kFrameFlicks) return whole - 1;
  return whole;
}

}  // namespace corvelin::record
