#include "media/dereverb/reverb_measure.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <numbers>

namespace corvelin::dereverb {
namespace {

struct Band {
  std::size_t first, last;  // FFT bins, both included
};
// About 400–700 Hz, 750–1400 Hz, 1450–2800 Hz and 2850–5650 Hz at 50 Hz a bin.
constexpr std::array<Band, 4> kBands{{{8, 14}, {15, 28}, {29, 56}, {57, 113}}};

constexpr double kFrameSeconds = 0.01;
// A decay starts at a peak this far above the noise floor and is followed while it stays this far above it.
constexpr double kPeakOverFloorDb = 30;
constexpr double kFollowOverFloorDb = 6;
// A falling level may rise again by this much a frame and still be the same decay.
constexpr double kWobbleDb = 0.3;
// A decay is kept when it lasts this many frames and falls this far; its line is fitted to the stretch from 5
// to 25 dB below its peak, past the direct sound and clear of the floor.
constexpr std::size_t kLeastFrames = 4;
constexpr double kLeastFallDb = 20;
constexpr double kFitFromDb = 5;
constexpr double kFitToDb = 25;
constexpr std::size_t kLeastFitPoints = 3;
constexpr double kSteepestFlatSlope = -1;  // dB/s; flatter is no decay

// The 60 dB decay times (seconds) of the falls in one band's frame energies.
void add_decays(const std::vector<double>& energies, std::vector<double>& decays) {
  const std::size_t n = energies.size();
  if (n < 3) return;
  std::vector<double> level(n);
  for (std::size_t i = 0; i < n; ++i) level[i] = 10 * std::log10(std::max(energies[i], 1e-20));
  // A missing neighbour at either end counts as 0 dB, and the sum is still divided by 3.
  std::vector<double> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double before = i > 0 ? level[i - 1] : 0.0;
    const double after = i + 1 < n ? level[i + 1] : 0.0;
    s[i] = (before + level[i] + after) / 3;
  }
  const double floor = percentile(s, 10);

  std::size_t i = 1;
  while (i + 1 < n) {
    if (!(s[i - 1] <= s[i] && s[i] > floor + kPeakOverFloorDb && s[i] > s[i + 1])) {
      ++i;
      continue;
    }
    std::size_t e = i;
    for (std::size_t j = i + 1; j < n && s[j] > floor + kFollowOverFloorDb && s[j] <= s[j - 1] + kWobbleDb; ++j) e = j;
    if (e - i >= kLeastFrames && s[i] - s[e] >= kLeastFallDb) {
      double count = 0, st = 0, ss = 0, stt = 0, sts = 0;
      for (std::size_t k = 0; k <= e - i; ++k) {
        const double v = s[i + k];
        if (!(v >= s[i] - kFitToDb && v <= s[i] - kFitFromDb)) continue;
        const double t = static_cast<double>(k) * kFrameSeconds;
        count += 1;
        st += t;
        ss += v;
        stt += t * t;
        sts += t * v;
      }
      if (count >= kLeastFitPoints) {
        const double slope = (count * sts - st * ss) / (count * stt - st * st);
        if (slope < kSteepestFlatSlope) decays.push_back(-60 / slope);
      }
    }
    i = std::max(i + 1, e);
  }
}

}  // namespace

double percentile(std::vector<double> values, double p) {
  if (values.empty() || std::isnan(p)) return std::numeric_limits<double>::quiet_NaN();
  std::ranges::sort(values, [](double a, double b) { return std::strong_order(a, b) < 0; });
  const double q = std::clamp(p, 0.0, 100.0) / 100 * static_cast<double>(values.size() - 1);
  const auto i = static_cast<std::size_t>(q);
  const double fraction = q - static_cast<double>(i);
  // A position on a value is that value, even where a neighbour is infinite or not a number.
  if (fraction == 0) return values[i];
  const std::size_t j = std::min(i + 1, values.size() - 1);
  return values[i] + fraction * (values[j] - values[i]);
}

ReverbMeasure::ReverbMeasure()
    : window_(kFftSize), fft_(dsp::RealFft<double>::create(kFftSize)), frame_(kFftSize), bins_(kFftSize / 2 + 1) {
  for (std::size_t i = 0; i < kFftSize; ++i)
    window_[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(kFftSize));
}

void ReverbMeasure::push_interleaved(std::span<const float> samples, std::size_t channels) {
  const std::size_t c = std::max<std::size_t>(channels, 1);
  const std::size_t frames = samples.size() / c;
  pending_.reserve(pending_.size() + frames);
  for (std::size_t f = 0; f < frames; ++f) {
    double sum = 0;
    for (std::size_t k = 0; k < c; ++k) sum += samples[f * c + k];
    pending_.push_back(sum / static_cast<double>(c));
  }

  std::size_t start = 0;
  for (; start + kFftSize <= pending_.size(); start += kHop) {
    for (std::size_t k = 0; k < kFftSize; ++k) frame_[k] = pending_[start + k] * window_[k];
    fft_.forward(frame_, bins_);
    for (std::size_t b = 0; b < kBands.size(); ++b) {
      double energy = 0;
      for (std::size_t k = kBands[b].first; k <= kBands[b].last; ++k) energy += std::norm(bins_[k]);
      envelopes_[b].push_back(energy);
    }
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start));
}

ReverbReading ReverbMeasure::reading() const {
  std::vector<double> decays;
  for (const std::vector<double>& envelope : envelopes_) add_decays(envelope, decays);
  ReverbReading reading;
  reading.decays = decays.size();
  if (decays.size() >= kLeastDecays) reading.decay_ms = percentile(std::move(decays), 25) * 1000;
  return reading;
}

}  // namespace corvelin::dereverb
