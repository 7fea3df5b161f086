#include "media/sound/loudness/loudness_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/numeric/saturating.h"
#include "core/program_stop.h"
#include "media/sound/dsp/magnitude.h"

namespace corvelin::loudness_meter {

namespace {

using dsp::larger;

constexpr double minus_infinity = -std::numeric_limits<double>::infinity();

// Frames measured at a time: the working set of one channel stays in the first-level cache.
constexpr std::size_t piece_frames = 1024;

double energy_of(double loudness) { return std::pow(10.0, (loudness + 0.691) / 10.0); }

// The BS.1770 pre-filter and RLB high-pass, designed for fs by the bilinear transform with pre-warping.
dsp::BiquadSetupD k_weighting(double fs) {
  dsp::BiquadSection shelf;
  {
    const double k = std::tan(5284.078578647628 / fs);
    const double q = 0.7071752369554196, vh = 1.5848647011308556, vb = 1.2587209302325617;
    const double a0 = 1.0 + k / q + k * k;
    shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  }
  dsp::BiquadSection high_pass;
  {
    const double k = std::tan(119.8061151453059 / fs);
    const double q = 0.5003270373238773;
    const double a0 = 1.0 + k / q + k * k;
    high_pass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  }
  return dsp::BiquadSetupD::create({shelf, high_pass});
}

double mean(std::span<const double> values) {
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

}  // namespace

double loudness_of(double energy) { return -0.691 + 10.0 * std::log10(energy); }

std::vector<double> polyphase(std::size_t factor, std::size_t taps) {
  const std::size_t n = factor * taps;
  const double centre = (static_cast<double>(n) - 1.0) / 2.0, last = static_cast<double>(n) - 1.0;
  std::vector<double> h(n);
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double u = (static_cast<double>(i) - centre) / static_cast<double>(factor);
    const double sinc = u == 0.0 ? 1.0 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
    // A single tap has no window to speak of.
    const double window = n == 1 ? 1.0 : 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / last);
    h[i] = sinc * window;
    sum += h[i];
  }
  std::vector<double> table;
  table.reserve(n);
  const double scale = static_cast<double>(factor) / sum;
  for (std::size_t q = 0; q < factor; ++q)
    for (std::size_t k = 0; k < taps; ++k) table.push_back(h[q + k * factor] * scale);
  return table;
}

std::span<const double, TruePeak::factor * TruePeak::taps> TruePeak::coefficients() {
  static const std::array<double, factor* taps> table = [] {
    std::array<double, factor * taps> t;
    const std::vector<double> built = polyphase(factor, taps);
    std::copy(built.begin(), built.end(), t.begin());
    return t;
  }();
  return table;
}

namespace {

// The prototype is symmetric, so phase 3 − q is phase q reversed. Folding each window about its middle gives a
// phase and its mirror together from half the multiplications: with s[j] and d[j] the sum and the difference of
// the j-th newest and j-th oldest samples, y_q + y_(3−q) = Σ even_q[j] s[j] and y_q − y_(3−q) = Σ odd_q[j] d[j]
// (j < 6), and the larger magnitude of the two phases is half the sum of the magnitudes of those.
struct FoldedTaps {
  static constexpr std::size_t half = TruePeak::taps / 2;
  double even[TruePeak::factor / 2][half];
  double odd[TruePeak::factor / 2][half];
};

const FoldedTaps& folded_taps() {
  static const FoldedTaps folded = [] {
    const std::span<const double, TruePeak::factor* TruePeak::taps> c = TruePeak::coefficients();
    FoldedTaps f;
    for (std::size_t q = 0; q < TruePeak::factor / 2; ++q) {
      for (std::size_t j = 0; j < FoldedTaps::half; ++j) {
        const double newer = c[q * TruePeak::taps + j], older = c[q * TruePeak::taps + TruePeak::taps - 1 - j];
        f.even[q][j] = newer + older;
        f.odd[q][j] = newer - older;
      }
    }
    return f;
  }();
  return folded;
}

// No interpolated value can be larger than the largest magnitude of its window times the largest sum of a phase's
// tap magnitudes; a hair more covers the rounding of the sums.
double interpolation_bound() {
  static const double bound = [] {
    const std::span<const double, TruePeak::factor* TruePeak::taps> c = TruePeak::coefficients();
    double largest = 0.0;
    for (std::size_t q = 0; q < TruePeak::factor; ++q) {
      double sum = 0.0;
      for (std::size_t k = 0; k < TruePeak::taps; ++k) sum += std::fabs(c[q * TruePeak::taps + k]);
      largest = std::max(largest, sum);
    }
    return largest * (1.0 + 1e-9);
  }();
  return bound;
}

}  // namespace

void TruePeak::interpolated_peaks(const double* x, std::size_t n, double* out) {
  constexpr std::size_t half = FoldedTaps::half;
  const FoldedTaps& taps = folded_taps();
  // Positions are independent of each other, so the loop over them vectorises.
  for (std::size_t i = 0; i < n; ++i) {
    const double* window = x + i;  // window[11] is the newest sample
    double sums[half], differences[half];
    for (std::size_t j = 0; j < half; ++j) {
      sums[j] = window[history - j] + window[j];
      differences[j] = window[history - j] - window[j];
    }
    double peak = 0.0;
    for (std::size_t q = 0; q < factor / 2; ++q) {
      double even = 0.0, odd = 0.0;
      for (std::size_t j = 0; j < half; ++j) {
        even += taps.even[q][j] * sums[j];
        odd += taps.odd[q][j] * differences[j];
      }
      peak = larger(peak, 0.5 * (std::fabs(even) + std::fabs(odd)));
    }
    out[i] = peak;
  }
}

LoudnessMeter::LoudnessMeter(std::size_t channels, double sample_rate, bool true_peak)
    : channels_(channels),
      sample_rate_(sample_rate),
      block_len_(std::max<std::size_t>(1, round_half_away<std::size_t>(sample_rate * 0.1))),
      filter_(k_weighting(sample_rate)),
      filter_state_(channels * filter_.delay_length(), 0.0),
      weights_(channels, 1.0),
      block_sums_(channels, 0.0),
      true_peak_(true_peak),
      peak_history_(channels * TruePeak::history, 0.0),
      scratch_(channels * (TruePeak::history + piece_frames) + piece_frames),
      starts_(channels),
      weighted_(channels) {
  if (channels == 6) weights_ = {1.0, 1.0, 1.0, 0.0, 1.41, 1.41};
}

LoudnessMeter LoudnessMeter::create(std::size_t channels, double sample_rate, bool true_peak) {
  if (channels == 0) stop_program("LoudnessMeter needs at least one channel");
  return LoudnessMeter(channels, sample_rate, true_peak);
}

void LoudnessMeter::process_interleaved_frames(std::span<const float> samples, std::size_t frames) {
  if (frames > samples.size() / channels_) stop_program("LoudnessMeter was given fewer samples than its frames need");
  if (frames == 0) return;
  for (std::size_t c = 0; c < channels_; ++c) starts_[c] = samples.data() + c;
  feed(starts_.data(), channels_, frames);
}

void LoudnessMeter::process_planar(std::span<const std::span<const float>> buffers) {
  if (buffers.size() != channels_) stop_program("LoudnessMeter needs one buffer per channel");
  std::size_t frames = std::numeric_limits<std::size_t>::max();
  for (std::size_t c = 0; c < channels_; ++c) {
    starts_[c] = buffers[c].data();
    frames = std::min(frames, buffers[c].size());
  }
  feed(starts_.data(), 1, frames);
}

void LoudnessMeter::feed(const float* const* starts, std::size_t step, std::size_t frames) {
  // Per channel: its last 11 samples and the piece, in one run of scratch_; the piece is then K-weighted in place.
  const std::size_t stride = TruePeak::history + piece_frames;
  for (std::size_t c = 0; c < channels_; ++c) weighted_[c] = scratch_.data() + c * stride + TruePeak::history;
  double* phase_peaks = scratch_.data() + channels_ * stride;
  const double bound = interpolation_bound();

  std::size_t done = 0;
  while (done < frames) {
    // A piece never crosses the end of a block, so every block is summed from its own samples alone.
    const std::size_t n = std::min({frames - done, piece_frames, block_len_ - block_fill_});
    for (std::size_t c = 0; c < channels_; ++c) {
      double* x = weighted_[c] - TruePeak::history;
      double* history = peak_history_.data() + c * TruePeak::history;
      std::copy_n(history, TruePeak::history, x);
      const float* samples = starts[c] + done * step;
      for (std::size_t i = 0; i < n; ++i) x[TruePeak::history + i] = static_cast<double>(samples[i * step]);
      if (true_peak_) {
        const double sample_peak = dsp::max_magnitude({x + TruePeak::history, n});
        peak_ = larger(peak_, sample_peak);
        // Interpolating is most of the meter's work; a piece too quiet to raise the peak is spared it.
        if (larger(sample_peak, dsp::max_magnitude({x, TruePeak::history})) * bound > peak_) {
          TruePeak::interpolated_peaks(x, n, phase_peaks);
          peak_ = larger(peak_, dsp::max_magnitude({phase_peaks, n}));
        }
      }
      std::copy_n(x + n, TruePeak::history, history);
    }
    filter_.run_channels(weighted_, n, filter_state_);
    for (std::size_t c = 0; c < channels_; ++c) {
      double sum = block_sums_[c];
      for (std::size_t i = 0; i < n; ++i) sum += weighted_[c][i] * weighted_[c][i];
      block_sums_[c] = sum;
    }
    block_fill_ += n;
    done += n;
    if (block_fill_ == block_len_) {
      double energy = 0.0;
      for (std::size_t c = 0; c < channels_; ++c) {
        energy += weights_[c] * (block_sums_[c] / static_cast<double>(block_len_));
        block_sums_[c] = 0.0;
      }
      blocks_.push_back(energy);
      block_fill_ = 0;
    }
  }
}

std::vector<double> LoudnessMeter::windows(std::span<const double> values, std::size_t n) {
  std::vector<double> out;
  if (n == 0 || values.size() < n) return out;
  out.reserve(values.size() - n + 1);
  const double count = static_cast<double>(n);
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += values[i];
  out.push_back(sum / count);
  for (std::size_t i = n; i < values.size(); ++i) {
    sum += values[i];
    sum -= values[i - n];
    out.push_back(std::max(sum, 0.0) / count);
  }
  return out;
}

double LoudnessMeter::integrated() const {
  const std::vector<double> gating = windows(blocks_, 4);
  std::vector<double> kept, loudness;
  for (double z : gating) {
    if (!(z > 0.0)) continue;
    const double l = loudness_of(z);
    if (l > -70.0) {
      kept.push_back(z);
      loudness.push_back(l);
    }
  }
  if (kept.empty()) return minus_infinity;
  const double kept_mean = mean(kept);
  const double threshold = kept_mean > 0.0 ? loudness_of(kept_mean) - 10.0 : minus_infinity;
  std::vector<double> above;
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (loudness[i] > threshold) above.push_back(kept[i]);
  if (above.empty()) return minus_infinity;
  return loudness_of(mean(above));
}

double LoudnessMeter::loudness_range() const {
  std::vector<double> kept;
  for (double z : windows(blocks_, 30)) {
    if (!(z > 0.0)) continue;
    const double l = loudness_of(z);
    if (l > -70.0) kept.push_back(l);
  }
  if (kept.size() < 2) return 0.0;
  std::vector<double> energies;
  energies.reserve(kept.size());
  for (double l : kept) energies.push_back(energy_of(l));
  const double gate = loudness_of(mean(energies)) - 20.0;
  std::erase_if(kept, [gate](double l) { return !(l > gate); });
  if (kept.size() < 2) return 0.0;
  std::sort(kept.begin(), kept.end());
  const std::size_t last = kept.size() - 1;
  const auto rank = [last](double fraction) {
    return std::min(last, round_half_away<std::size_t>(static_cast<double>(last) * fraction));
  };
  return kept[rank(0.95)] - kept[rank(0.1)];
}

LoudnessResult LoudnessMeter::result() const {
  return {integrated(), peak_ > 0.0 ? 20.0 * std::log10(peak_) : minus_infinity, loudness_range()};
}

}  // namespace corvelin::loudness_meter
