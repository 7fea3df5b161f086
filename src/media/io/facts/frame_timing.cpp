/*
 * Measures a rate from the gaps between successive times and snaps it to a fraction. The most
 * common gap sets a window, the gaps inside it are averaged, and those outside count as irregular.
 * The resulting rate goes through snap_frame_rate, which tries whole, then 1000/1001, then
 * hundredths.
 */
#include "media/io/facts/frame_timing.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/numeric/saturating.h"

namespace corvelin {

FrameTiming FrameTiming::create(std::span<const std::int64_t> times, std::int32_t time_scale) {
  FrameTiming timing;
  if (times.size() < 2) return timing;

  // Unsigned: the gap between two 64-bit times can exceed the signed range.
  std::vector<std::uint64_t> gaps;
  gaps.reserve(times.size() - 1);
  for (std::size_t i = 1; i < times.size(); ++i) {
    if (times[i] > times[i - 1])
      gaps.push_back(static_cast<std::uint64_t>(times[i]) - static_cast<std::uint64_t>(times[i - 1]));
  }
  // Set before the early return, so the count holds even when no rate can be measured.
  timing.intervals = gaps.size();
  if (gaps.empty() || time_scale <= 0) return timing;

  std::vector<std::uint64_t> sorted = gaps;
  std::sort(sorted.begin(), sorted.end());
  std::uint64_t mode = sorted.front();
  std::size_t best = 0;
  for (std::size_t run = 0; run < sorted.size();) {
    std::size_t end = run;
    while (end < sorted.size() && sorted[end] == sorted[run]) ++end;
    // Strictly more, so that the smaller interval keeps a tie.
    if (end - run > best) {
      best = end - run;
      mode = sorted[run];
    }
    run = end;
  }

  unsigned __int128 sum = 0;
  std::uint64_t kept = 0;
  for (const std::uint64_t d : gaps) {
    const std::uint64_t distance = d > mode ? d - mode : mode - d;
    // Doubling the distance can pass 64 bits, hence the wider type. With a mode of 20, a gap of 30
    // is kept (20 <= 20) and 31 is not (22).
    if (2 * static_cast<unsigned __int128>(distance) <= mode) {
      sum += d;
      ++kept;
    }
  }
  const double mean = static_cast<double>(sum) / static_cast<double>(std::max<std::uint64_t>(kept, 1));
  const double fps = static_cast<double>(time_scale) / mean;
  if (std::isfinite(fps) && fps > 0) timing.rate = snap_frame_rate(fps);

  timing.irregular = timing.intervals - kept;
  // For 1000 intervals the limit is 5, so 6 irregular ones make it variable; for 300 the limit is
  // 2, not 1.
  timing.variable = timing.irregular > std::max<std::uint64_t>(2, timing.intervals / 200);
  return timing;
}

FrameRate snap_frame_rate(double fps) {
  constexpr double tolerance = 0.0005;
  const std::int64_t whole = round_half_away<std::int64_t>(fps);
  if (std::fabs(fps - static_cast<double>(whole)) / fps < tolerance) return {whole, 1};

  // 29.97 * 1.001 is 29.99997, so base is 30, and 30000/1001 lies well within the tolerance.
  const std::int64_t base = round_half_away<std::int64_t>(fps * 1.001);
  if (std::fabs(fps - static_cast<double>(base) * 1000.0 / 1001.0) / fps < tolerance)
    return {saturating_mul(base, 1000), 1001};

  const std::int64_t hundredths = round_half_away<std::int64_t>(fps * 100);
  // Negating as unsigned avoids overflow for the smallest 64-bit value.
  const std::uint64_t magnitude =
      hundredths < 0 ? 0 - static_cast<std::uint64_t>(hundredths) : static_cast<std::uint64_t>(hundredths);
  const auto divisor = static_cast<std::int64_t>(std::max<std::uint64_t>(std::gcd(magnitude, std::uint64_t{100}), 1));
  return {hundredths / divisor, 100 / divisor};
}

}  // namespace corvelin
