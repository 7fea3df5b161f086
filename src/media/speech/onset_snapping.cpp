#include "media/speech/onset_snapping.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>

#include "core/numeric/saturating.h"

namespace corvelin {
namespace {

constexpr double kFrameStep = 0.01;    // seconds between frame starts
constexpr double kFrameLength = 0.02;  // seconds a frame covers
constexpr double kReach = 0.8;         // seconds a start may move
constexpr double kLowestFloor = -50;   // dB
constexpr double kOverQuiet = 12;      // dB over the quiet level that counts as sound
constexpr double kEmptyFrame = -120;   // dB

// Equal as numbers, or both not numbers: a span a snap left alone compares equal to its copy.
bool same_value(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

std::vector<double> OnsetSnapping::levels(std::span<const float> samples, double rate) {
  const std::size_t hop = saturating_floor<std::size_t>(rate * kFrameStep);
  const std::size_t win = saturating_floor<std::size_t>(rate * kFrameLength);
  if (hop == 0 || win == 0) return {};
  const std::size_t length = samples.size();
  const std::size_t frames = (length > win ? length - win : 0) / hop + 1;
  std::vector<double> level(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const std::size_t from = i * hop;
    const std::size_t to = std::min(from + win, length);
    if (from >= to) {
      level[i] = kEmptyFrame;
      continue;
    }
    double sum = 0;
    for (std::size_t s = from; s < to; ++s) sum += static_cast<double>(samples[s]) * static_cast<double>(samples[s]);
    level[i] = 10 * std::log10(sum / static_cast<double>(to - from) + 1e-12);
  }
  return level;
}

OnsetSnap OnsetSnapping::snap(std::vector<OnsetSpan>& spans, std::span<const float> samples, double rate) {
  const std::vector<double> level = levels(samples, rate);
  const std::size_t frames = level.size();
  if (frames == 0) return {0, kLowestFloor};

  // The second percentile under IEEE total order, a strict weak order even when samples made levels that are not
  // numbers.
  std::vector<double> ordered = level;
  const auto nth = ordered.begin() + static_cast<std::ptrdiff_t>(frames / 50);
  std::nth_element(ordered.begin(), nth, ordered.end(),
                   [](double a, double b) { return std::strong_order(a, b) == std::strong_ordering::less; });
  const double floor = std::fmax(*nth + kOverQuiet, kLowestFloor);

  std::size_t moved = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    OnsetSpan& span = spans[i];
    if (!std::isfinite(span.start)) continue;
    const auto last_frame = static_cast<std::int64_t>(frames - 1);
    const std::int64_t f =
        std::clamp<std::int64_t>(round_half_away<std::int64_t>(span.start / kFrameStep), 0, last_frame);
    if (level[static_cast<std::size_t>(f)] >= floor) continue;
    // The next span is still as it came: spans are handled in order.
    const double limit =
        i + 1 < spans.size() ? std::fmin(span.start + kReach, spans[i + 1].start - kFrameStep) : span.start + kReach;
    for (auto j = static_cast<std::size_t>(f); j < frames; ++j) {
      const double t = static_cast<double>(j) * kFrameStep;
      if (t >= limit || std::isnan(level[j])) break;
      if (level[j] >= floor) {
        span.start = t;
        span.end = std::max(span.end, t + kFrameStep);
        ++moved;
        break;
      }
    }
  }
  return {moved, floor};
}

OnsetSnap OnsetSnapping::snap_words(std::vector<TranscriptWord>& words, std::span<const float> samples, double rate,
                                    double base) {
  std::vector<OnsetSpan> spans;
  spans.reserve(words.size());
  for (const TranscriptWord& word : words) spans.push_back({word.start.seconds() - base, word.end.seconds() - base});
  const std::vector<OnsetSpan> before = spans;
  const OnsetSnap snapped = snap(spans, samples, rate);
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (same_value(spans[i].start, before[i].start) && same_value(spans[i].end, before[i].end)) continue;
    words[i].start = Time::from_seconds(base + spans[i].start);
    words[i].end = std::max(words[i].start, Time::from_seconds(base + spans[i].end));
  }
  return snapped;
}

}  // namespace corvelin
