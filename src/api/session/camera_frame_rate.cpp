/*
 * Picks the longest camera video and divides its rate by the smallest whole number that brings it
 * to about 30 fps. A longest video with a missing, variable or non-positive rate ends the search
 * without trying a shorter one.
 */
#include "api/session/camera_frame_rate.h"

namespace corvelin::project_session {

std::optional<FrameRate> camera_frame_rate(std::span<const MediaItem> items) {
  const MediaItem* longest = nullptr;
  for (const MediaItem& item : items) {
    if (item.role != MediaRole::camera || item.kind != MediaKind::video || !item.hasVideo) continue;
    if (!longest || item.duration.value_or(Time{}) >= longest->duration.value_or(Time{})) longest = &item;
  }
  if (!longest || !longest->frameRate || longest->variableFrameRate) return std::nullopt;
  const std::int64_t n = longest->frameRate->numerator, d = longest->frameRate->denominator;
  if (n <= 0 || d <= 0) return std::nullopt;
  const double fps = static_cast<double>(n) / static_cast<double>(d);
  std::int64_t i = 1;
  while (fps / static_cast<double>(i) > 30.01) ++i;
  // Keeps the fraction exact: 60000/1001 by 2 gives 30000/1001, while 119/2 by 2 doubles the
  // denominator to 119/4.
  const FrameRate rate = n % i == 0 ? FrameRate{n / i, d} : FrameRate{n, d * i};
  if (static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator) <= 23.9) return std::nullopt;
  return rate;
}

}  // namespace corvelin::project_session
