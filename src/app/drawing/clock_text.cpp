/*
 * Writes a time as clock text, rounding before it picks the format, so 3599.6 becomes 3600 and
 * reads 1:00:00, not 60:00.
 */
#include "app/drawing/clock_text.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "core/numeric/saturating.h"

namespace corvelin::app::drawing {

std::string clock_text(double seconds) {
  const auto n = round_half_away<std::int64_t>(std::max(seconds, 0.0));
  if (n < 3600) return fmt::format("{}:{:02}", n / 60, n % 60);
  return fmt::format("{}:{:02}:{:02}", n / 3600, (n / 60) % 60, n % 60);
}

}  // namespace corvelin::app::drawing
