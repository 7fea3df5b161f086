#include "media/speech/parakeet/log_mel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvelin {

namespace {

constexpr std::size_t kBins = LogMel::kTransform / 2 + 1;
constexpr float kLogGuard = 0x1p-24f;
constexpr double kDeviationGuard = 1e-5;
constexpr double kTopFrequency = 8000;

// The Slaney mel scale: linear below 1 kHz (3 bands of 200 Hz per 10 mel), logarithmic above.
constexpr double kLinearStep = 200.0 / 3.0;
constexpr double kKnee = 1000.0;
constexpr double kKneeMel = kKnee / kLinearStep;
const double kLogStep = std::log(6.4) / 27.0;

double hz_to_mel(double hz) { return hz < kKnee ? hz / kLinearStep : kKneeMel + std::log(hz / kKnee) / kLogStep; }
double mel_to_hz(double mel) { return mel < kKneeMel ? mel * kLinearStep : kKnee * std::exp(kLogStep * (mel - kKneeMel)); }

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
    if (first <= last) filters_[b] = {first, std::vector<float>(weights.begin() + static_cast<std::ptrdiff_t>(first),
                                                                weights.begin() + static_cast<std::ptrdiff_t>(last) + 1)};
  }

  window_.resize(kWindow);
  for (std::size_t i = 0; i < kWindow; ++i) {
    window_[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(kWindow - 1)));
  }
  frame_.resize(kWindow);
  power_.resize(kBins);
}

void LogMel::energies(std::span<const float> samples, std::vector<float>& out) {
  if (!std::all_of(samples.begin(), samples.end(), [](float x) { return std::isfinite(x); })) {
    finite_.assign(samples.begin(), samples.end());
    for (float& x : finite_) x = std::isfinite(x) ? x : 0.0f;
    samples = finite_;
  }
  const std::size_t n = samples.size();
  const std::size_t frames = frame_count(n);
  const std::size_t bands = filters_.size();
  out.resize(bands * frames);

  // The pre-emphasised sample at position s of the sound, zero outside it.
  auto emphasised = [&](std::ptrdiff_t s) -> float {
    if (s < 0 || static_cast<std::size_t>(s) >= n) return 0.0f;
    return s == 0 ? samples[0] : samples[static_cast<std::size_t>(s)] - kPreEmphasis * samples[static_cast<std::size_t>(s) - 1];
  };
  // Frame f is centred on sample f × hop; its window starts 200 samples before (its 400 samples sit in the
  // middle of the 512-point frame, and where they sit in it changes only the phases).
  constexpr std::ptrdiff_t kLead = static_cast<std::ptrdiff_t>(kWindow / 2);
  for (std::size_t f = 0; f < frames; ++f) {
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(f * kHop) - kLead;
    if (start >= 1 && static_cast<std::size_t>(start) + kWindow <= n) {
      const float* x = samples.data() + start;
      const float* before = x - 1;
      for (std::size_t i = 0; i < kWindow; ++i) frame_[i] = (x[i] - kPreEmphasis * before[i]) * window_[i];
    } else {
      for (std::size_t i = 0; i < kWindow; ++i) frame_[i] = emphasised(start + static_cast<std::ptrdiff_t>(i)) * window_[i];
    }
    fft_.forward(frame_, spectrum_);
    const float* re = spectrum_.re.data();
    const float* im = spectrum_.im.data();
    power_[0] = re[0] * re[0];
    power_[kBins - 1] = im[0] * im[0];
    for (std::size_t k = 1; k + 1 < kBins; ++k) power_[k] = re[k] * re[k] + im[k] * im[k];

    for (std::size_t b = 0; b < bands; ++b) {
      const Filter& filter = filters_[b];
      const float* power = power_.data() + filter.first;
      float sum = 0.0f;
      for (std::size_t j = 0; j < filter.weights.size(); ++j) sum += filter.weights[j] * power[j];
      out[b * frames + f] = std::log(sum + kLogGuard);
    }
  }
}

void LogMel::normalise(std::span<float> features, std::size_t frames) {
  if (frames == 0) return;
  for (std::size_t start = 0; start + frames <= features.size(); start += frames) {
    std::span<float> band = features.subspan(start, frames);
    double sum = 0;
    for (float x : band) sum += x;
    const double mean = sum / static_cast<double>(frames);
    double squares = 0;
    for (float x : band) squares += (x - mean) * (x - mean);
    // One frame has no spread: its deviation is the guard alone.
    const double deviation =
        (frames > 1 ? std::sqrt(squares / static_cast<double>(frames - 1)) : 0.0) + kDeviationGuard;
    const float offset = static_cast<float>(mean);
    const float scale = static_cast<float>(1.0 / deviation);
    for (float& x : band) x = (x - offset) * scale;
  }
}

void LogMel::features(std::span<const float> samples, std::vector<float>& out) {
  energies(samples, out);
  normalise(out, frame_count(samples.size()));
}

}  // namespace corvelin
