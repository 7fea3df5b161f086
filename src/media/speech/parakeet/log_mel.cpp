#include "media/speech/parakeet/log_mel.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <utility>

#include "media/speech/parakeet/lanes.h"

namespace corvelin {

namespace {

constexpr std::size_t kBins = LogMel::kTransform / 2 + 1;
constexpr std::size_t kBlock = 32;  // frames whose logs are taken together
constexpr float kLogGuard = 0x1p-24f;
constexpr double kDeviationGuard = 1e-5;
constexpr double kTopFrequency = 8000;

// The Slaney mel scale: linear below 1 kHz (200/3 Hz a mel), logarithmic above (27 mel for each factor of 6.4).
constexpr double kLinearStep = 200.0 / 3.0;
constexpr double kKnee = 1000.0;
constexpr double kKneeMel = kKnee / kLinearStep;
const double kLogStep = std::log(6.4) / 27.0;

double hz_to_mel(double hz) { return hz < kKnee ? hz / kLinearStep : kKneeMel + std::log(hz / kKnee) / kLogStep; }
double mel_to_hz(double mel) {
  return mel < kKneeMel ? mel * kLinearStep : kKnee * std::exp(kLogStep * (mel - kKneeMel));
}

using lanes::Floats;
using lanes::Ints;
constexpr std::size_t kLanes = lanes::kCount;

// The natural log of four floats at once, for values from 2^-24 up (the log guard keeps every energy there), as
// Cephes computes a single-precision log: the value is split into 2^e × m with m in [√½, √2); log(m) is m − 1 and
// a polynomial of degree 9 in it; e × log 2 is added in two parts so no rounding is lost. Within an ulp of the
// exact log over that range (0.83 at worst, against every float from 2^-24 to 1000); finite for an infinity.
Floats log_lanes(Floats x) {
  const Floats zero = {};
  const Ints bits = std::bit_cast<Ints>(x);
  Ints exponent = ((bits >> 23) & 0xff) - 126;
  const Ints mantissa_bits = (bits & 0x807fffff) | 0x3f000000;  // [0.5, 1)
  Floats m = std::bit_cast<Floats>(mantissa_bits);
  const Ints below = m < zero + 0.707106781186547524f;
  exponent += below;
  m = m - 1.0f + std::bit_cast<Floats>(std::bit_cast<Ints>(m) & below);
  const Floats z = m * m;
  Floats y = zero + 7.0376836292e-2f;
  y = y * m - 1.1514610310e-1f;
  y = y * m + 1.1676998740e-1f;
  y = y * m - 1.2420140846e-1f;
  y = y * m + 1.4249322787e-1f;
  y = y * m - 1.6668057665e-1f;
  y = y * m + 2.0000714765e-1f;
  y = y * m - 2.4999993993e-1f;
  y = y * m + 3.3333331174e-1f;
  y = y * m * z;
  const Floats e = __builtin_convertvector(exponent, Floats);
  y = y - 2.12194440e-4f * e - 0.5f * z;
  return m + y + 0.693359375f * e;
}

// Every value replaced by its log; `count` a multiple of the lanes.
void log_in_place(float* values, std::size_t count) {
  for (std::size_t i = 0; i + kLanes <= count; i += kLanes) {
    lanes::store(values + i, log_lanes(lanes::load(values + i)));
  }
}

// One frame's samples, pre-emphasised (`before` is `x` one sample back) and windowed. The pointers are apart, so
// the loops vectorise.
void emphasise_and_window(const float* __restrict x, const float* __restrict before, const float* __restrict window,
                          float* __restrict out) {
  for (std::size_t j = 0; j < LogMel::kWindow; ++j) out[j] = (x[j] - LogMel::kPreEmphasis * before[j]) * window[j];
}

// Four frames' lanes turned into four bins' lanes: element j of row q goes to element q of row j.
void transpose(Floats (&rows)[4]) {
  const Floats t0 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 1, 5);
  const Floats t1 = __builtin_shufflevector(rows[0], rows[1], 2, 6, 3, 7);
  const Floats t2 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 1, 5);
  const Floats t3 = __builtin_shufflevector(rows[2], rows[3], 2, 6, 3, 7);
  rows[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  rows[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  rows[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  rows[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The power of every bin of four frames' transforms (packed halves: DC in re[0], Nyquist in im[0]) into a block
// of frames' powers kept bin by bin: bin k of frame q at power[k × kBlock + q]. Four bins of the four frames are
// computed at once and turned around, so the stores are whole lanes.
void power_of_four(const dsp::SplitComplex (&spectra)[4], float* power) {
  for (std::size_t k = 0; k + kLanes <= kBins - 1; k += kLanes) {
    Floats rows[4];
    for (std::size_t q = 0; q < 4; ++q) {
      const Floats re = lanes::load(spectra[q].re.data() + k), im = lanes::load(spectra[q].im.data() + k);
      rows[q] = re * re + im * im;
    }
    transpose(rows);
    for (std::size_t j = 0; j < 4; ++j) lanes::store(power + (k + j) * kBlock, rows[j]);
  }
  for (std::size_t q = 0; q < 4; ++q) {
    power[q] = spectra[q].re[0] * spectra[q].re[0];
    power[(kBins - 1) * kBlock + q] = spectra[q].im[0] * spectra[q].im[0];
  }
}

// One weight of a band times a bin's powers, added to the band's energies, for a block of frames at once.
void accumulate(float* __restrict energies, const float* __restrict powers, float weight) {
  for (std::size_t i = 0; i < kBlock; ++i) energies[i] += weight * powers[i];
}

// The sum of a block's values less `shift`, and the sum of their squares.
std::pair<float, float> shifted_sums(const float* values, std::size_t count, float shift) {
  float sum = 0, squares = 0;
  std::size_t i = 0;
  if (count == kBlock) {
    Floats lane_sum = {}, lane_squares = {};
    for (; i < kBlock; i += kLanes) {
      const Floats d = lanes::load(values + i) - shift;
      lane_sum += d;
      lane_squares += d * d;
    }
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      sum += lane_sum[lane];
      squares += lane_squares[lane];
    }
  }
  for (; i < count; ++i) {
    const float d = values[i] - shift;
    sum += d;
    squares += d * d;
  }
  return {sum, squares};
}

std::uint32_t log2_of(std::size_t n) {
  std::uint32_t log2n = 0;
  while ((std::size_t{1} << log2n) < n) ++log2n;
  return log2n;
}

}  // namespace

LogMel::LogMel(std::size_t bands) : fft_(dsp::Fft::create(log2_of(kTransform))) {
  bands = std::clamp<std::size_t>(bands, 1, kBins);
  // Band edges evenly spaced in mel from 0 to 8 kHz; band b rises from edge b to b + 1 and falls to b + 2, and
  // is scaled by 2 / (its width in Hz) so every band gathers the same energy from a flat spectrum. The transform
  // gives twice the plain DFT, so its power is four times too large: the weights take the quarter.
  std::vector<double> edges(bands + 2);
  const double top = hz_to_mel(kTopFrequency);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    edges[i] = mel_to_hz(top * static_cast<double>(i) / static_cast<double>(bands + 1));
  }
  filters_.resize(bands);
  for (std::size_t b = 0; b < bands; ++b) {
    const double low = edges[b], centre = edges[b + 1], high = edges[b + 2];
    const double scale = 2.0 / (high - low) * 0.25;
    std::vector<float> weights(kBins, 0.0f);
    std::size_t first = kBins, last = 0;
    for (std::size_t k = 0; k < kBins; ++k) {
      const double hz = static_cast<double>(k) * kSampleRate / static_cast<double>(kTransform);
      const double rising = (hz - low) / (centre - low);
      const double falling = (high - hz) / (high - centre);
      const double weight = std::max(0.0, std::min(rising, falling));
      if (weight > 0) {
        weights[k] = static_cast<float>(weight * scale);
        first = std::min(first, k);
        last = k;
      }
    }
    // A band narrower than the bins' spacing may catch no bin at all: it stays at the log guard.
    if (first <= last) {
      filters_[b] = {static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last + 1 - first),
                     static_cast<std::uint32_t>(weights_.size())};
      weights_.insert(weights_.end(), weights.begin() + static_cast<std::ptrdiff_t>(first),
                      weights.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    }
  }

  window_.resize(kWindow);
  for (std::size_t i = 0; i < kWindow; ++i) {
    window_[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(kWindow - 1)));
  }
  frame_.resize(kWindow);
  for (dsp::SplitComplex& spectrum : spectra_) {
    spectrum.re.assign(kTransform / 2, 0.0f);
    spectrum.im.assign(kTransform / 2, 0.0f);
  }
  power_.assign(kBins * kBlock, 0.0f);
  block_.assign(bands * kBlock, 1.0f);
}

void LogMel::energies(std::span<const float> samples, std::vector<float>& out) { compute(samples, out, false); }

void LogMel::features(std::span<const float> samples, std::vector<float>& out) { compute(samples, out, true); }

void LogMel::compute(std::span<const float> samples, std::vector<float>& out, bool normalised) {
  if (!std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); })) {
    finite_.assign(samples.begin(), samples.end());
    for (float& x : finite_) x = std::isfinite(x) ? x : 0.0f;
    samples = finite_;
  }
  const std::size_t n = samples.size();
  const std::size_t frames = frame_count(n);
  const std::size_t bands = filters_.size();
  out.resize(bands * frames);
  // Per band, for the normalisation: sums of the energies less the band's first, which keeps the sums small and
  // makes a band of one value exactly that value's mean, with no spread.
  std::vector<double> first(bands), sum(bands, 0.0), squares(bands, 0.0);

  // The pre-emphasised sample at position s of the sound, zero outside it.
  auto emphasised = [&](std::ptrdiff_t s) -> float {
    if (s < 0 || static_cast<std::size_t>(s) >= n) return 0.0f;
    const auto at = static_cast<std::size_t>(s);
    return at == 0 ? samples[0] : samples[at] - kPreEmphasis * samples[at - 1];
  };
  // Frame f is centred on sample f × hop; its window starts 200 samples before (its 400 samples sit in the
  // middle of the 512-point frame, and where they sit in it changes only the phases).
  constexpr auto kLead = static_cast<std::ptrdiff_t>(kWindow / 2);
  // Frames go in blocks: each block's band energies are gathered band by band, their logs taken together, and
  // each band's run written out at once.
  for (std::size_t block_start = 0; block_start < frames; block_start += kBlock) {
    const std::size_t count = std::min(kBlock, frames - block_start);
    // Four frames at a time; past the last frame, a group is filled up with silence.
    for (std::size_t group = 0; group < count; group += 4) {
      for (std::size_t q = 0; q < 4; ++q) {
        const std::size_t i = group + q;
        if (i >= count) {
          std::fill(spectra_[q].re.begin(), spectra_[q].re.end(), 0.0f);
          std::fill(spectra_[q].im.begin(), spectra_[q].im.end(), 0.0f);
          continue;
        }
        const std::ptrdiff_t start = static_cast<std::ptrdiff_t>((block_start + i) * kHop) - kLead;
        if (start >= 1 && static_cast<std::size_t>(start) + kWindow <= n) {
          const float* x = samples.data() + start;
          emphasise_and_window(x, x - 1, window_.data(), frame_.data());
        } else {
          for (std::size_t j = 0; j < kWindow; ++j) {
            frame_[j] = emphasised(start + static_cast<std::ptrdiff_t>(j)) * window_[j];
          }
        }
        fft_.forward(frame_, spectra_[q]);
      }
      power_of_four(spectra_, power_.data() + group);
    }
    // Every band's energies over the block's frames (frames past the end of a short last block add stale powers
    // into slots that are never read).
    const float* weights = weights_.data();
    for (std::size_t b = 0; b < bands; ++b) {
      const Filter filter = filters_[b];
      float* energies = block_.data() + b * kBlock;
      std::fill_n(energies, kBlock, 0.0f);
      for (std::uint32_t j = 0; j < filter.count; ++j) {
        accumulate(energies, power_.data() + (filter.first + j) * kBlock, weights[filter.offset + j]);
      }
      for (std::size_t i = 0; i < kBlock; ++i) energies[i] += kLogGuard;
    }
    log_in_place(block_.data(), block_.size());
    for (std::size_t b = 0; b < bands; ++b) {
      const float* run = block_.data() + b * kBlock;
      std::copy_n(run, count, out.data() + b * frames + block_start);
      if (!normalised) continue;
      if (block_start == 0) first[b] = run[0];
      const auto [run_sum, run_squares] = shifted_sums(run, count, static_cast<float>(first[b]));
      sum[b] += run_sum;
      squares[b] += run_squares;
    }
  }
  if (!normalised) return;

  const auto count = static_cast<double>(frames);
  for (std::size_t b = 0; b < bands; ++b) {
    const double mean_shift = sum[b] / count;
    // One frame has no spread: its deviation is the guard alone.
    const double spread = frames > 1 ? std::max(0.0, squares[b] - sum[b] * mean_shift) / (count - 1) : 0.0;
    const auto offset = static_cast<float>(first[b] + mean_shift);
    const auto scale = static_cast<float>(1.0 / (std::sqrt(spread) + kDeviationGuard));
    float* band = out.data() + b * frames;
    std::size_t f = 0;
    for (; f + kLanes <= frames; f += kLanes) {
      lanes::store(band + f, (lanes::load(band + f) - offset) * scale);
    }
    for (; f < frames; ++f) band[f] = (band[f] - offset) * scale;
  }
}

}  // namespace corvelin
