#pragma once
// The steps of lining two recordings up by sound: bringing 8 kHz sound down to 2 kHz, a cross-correlation that
// weighs every frequency of a band alike (the phase transform) and scores its peak against the correlation's
// spread, the fine search in one window at 8 kHz, and a robust line through the windows' offsets.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace corvelin::sound_sync {

// The decimation factor from 8 kHz to the coarse search's 2 kHz.
inline constexpr int kDecimation = 4;

// A recording's samples and where they sit, as the search sees it.
struct SyncSound {
  std::span<const float> samples;  // 8 kHz mono
  double start = 0;                // seconds of the first sample
  double duration = 0;             // seconds
};

// Where a correlation peaks, in samples of its rate (fractional), and how far the peak stands out.
struct CorrelationPeak {
  double lag = 0;
  double score = 0;

  friend bool operator==(const CorrelationPeak&, const CorrelationPeak&) = default;
};

// Lags from `lo` to `hi` samples, both included.
struct LagWindow {
  std::int64_t lo = 0;
  std::int64_t hi = 0;
};

// The offset one window measured, in seconds, with its correlation's score.
struct WindowOffset {
  double offset = 0;
  double score = 0;

  friend bool operator==(const WindowOffset&, const WindowOffset&) = default;
};

// An offset measured in one window: its time on the reference's timeline and the offset there, in seconds.
struct SyncPoint {
  double time = 0;
  double offset = 0;

  friend bool operator==(const SyncPoint&, const SyncPoint&) = default;
};

struct SyncLine {
  double intercept = 0;
  double slope = 0;
  double span = 0;  // seconds between the first and last point

  friend bool operator==(const SyncLine&, const SyncLine&) = default;
};

// The largest transform a correlation makes; longer signals give no peak.
inline constexpr std::uint32_t kLargestTransformLog2 = 26;

// `factor` times fewer samples through a 33-tap low-pass at 0.45 of the new Nyquist frequency (the factor of 4
// the search uses). Empty below `factor` samples.
std::vector<float> decimate(std::span<const float> samples, int factor = kDecimation);

// The lag k (x[n + k] against y[n]) within `lags` whose phase-transform correlation over `f_lo` to `f_hi` Hz is
// largest in size (the lowest lag of equals), refined between samples strictly inside the window, and scored by
// its size over the standard deviation of the correlation over `noise` (the search window when none). None for
// empty signals, an empty window, a peak of exactly 0, or signals too long to transform.
std::optional<CorrelationPeak> correlate(std::span<const float> x, std::span<const float> y, LagWindow lags,
                                         std::optional<LagWindow> noise, double rate, double f_lo, double f_hi);

// The offset and score in the window of `length` seconds from `time` on the reference's timeline, searched ±20 ms
// around `coarse` seconds at 8 kHz; none when either window holds a second or less, or nothing peaks.
std::optional<WindowOffset> refine(const SyncSound& reference, const SyncSound& other, double time, double length,
                                   double coarse);

// How many windows refine an overlap of that many seconds: one a minute, at least 4 and at most 16.
std::int64_t window_count(double overlap);

// A Theil–Sen line through the points; none without points.
std::optional<SyncLine> fit(std::span<const SyncPoint> points);

}  // namespace corvelin::sound_sync
