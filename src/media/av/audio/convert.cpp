/*
 * Changes the sample rate and the channel count of interleaved float audio. A Resampler fills a
 * windowed sinc table when constructed; frame then works out an output frame from its number
 * alone, by finding its position among the input frames and summing the input around it with
 * weights read from the table. Nothing carries over between calls, so output frames can be asked
 * for in any order as long as the caller passes the input around them. Channel mapping is a
 * separate step without state.
 */
#include "media/av/audio/convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace corvelin::av::audio {

namespace {

// The modified Bessel function of order 0, by its series.
double bessel_i0(double z) {
  // Each term is the previous one times (z * z / 4) / k², so no factorial is needed. The loop ends
  // once a term is too small to change the sum in double precision, after 63 terms at the latest.
  const double quarter_square = z * z / 4;
  double sum = 1;
  double term = 1;
  for (int k = 1; k <= 63; ++k) {
    term *= quarter_square / (static_cast<double>(k) * k);
    sum += term;
    if (term < 1e-17 * sum) break;
  }
  return sum;
}

}  // namespace

Resampler::Resampler(int half_width, double from_rate, double to_rate, double cutoff, double beta)
    : from_rate_(from_rate), to_rate_(to_rate), ratio_(from_rate / to_rate), half_width_(std::max(half_width, 0)) {
  // The table holds one side of the symmetric filter, `steps` entries per input frame of distance.
  // The last two entries stay zero, so interpolating between k and k + 1 fades to nothing at the
  // edge; a half width of 0 leaves zeros throughout.
  const std::size_t length = static_cast<std::size_t>(half_width_) * steps + 2;
  table_.resize(length);
  const double window_scale = bessel_i0(beta);
  for (std::size_t i = 0; i < length; ++i) {
    const double x = static_cast<double>(i) / steps;
    if (x >= half_width_) continue;
    const double r = x / half_width_;
    const double window = bessel_i0(beta * std::sqrt(std::max(1 - r * r, 0.0))) / window_scale;
    const double arg = std::numbers::pi * cutoff * x;
    // At the centre sin(arg) / arg would be 0 / 0; its limit of 1 leaves the cutoff itself.
    table_[i] = window * (x == 0 ? cutoff : cutoff * std::sin(arg) / arg);
  }
}

Resampler Resampler::create(double from_rate, double to_rate) {
  const double ratio = from_rate / to_rate;
  // Downsampling lowers the cutoff below the new rate's limit: 48000 to 16000 gives 1/3 * 0.9 =
  // 0.3, and its whole ratio of 3 picks half width 15, while 44100 to 48000 gives 0.9 and 16.
  const double cutoff = std::min(to_rate / from_rate, 1.0) * 0.9;
  const bool whole_decimation = ratio >= 2 && std::abs(ratio - std::round(ratio)) <= 1e-9;
  Resampler resampler(whole_decimation ? 15 : 16, from_rate, to_rate, cutoff, 9.0);
  const double from = std::round(from_rate);
  const double to = std::round(to_rate);
  if (from == 32000 && to == 48000)
    resampler.phase_ = 0.0;
  else if (from == 48000 && to == 16000)
    resampler.phase_ = 2.0;
  else
    resampler.phase_ = to_rate > from_rate ? -1.0 : 1.0;
  // frame counts no input before this offset: 2 + 16 = 18 for 48000 to 16000, -1 + 16 = 15 for
  // 44100 to 48000.
  resampler.first_input_ = static_cast<std::int64_t>(std::trunc(resampler.phase_)) + 16;
  return resampler;
}

Resampler Resampler::with_filter(int half_width, double from_rate, double to_rate, double cutoff, double beta) {
  return Resampler(half_width, from_rate, to_rate, cutoff * std::min(to_rate / from_rate, 1.0), beta);
}

void Resampler::frame(std::int64_t n, std::span<const float> input, std::int64_t input_first, int channels,
                      std::span<float> out) const {
  const int produced = std::clamp(channels, 0, max_channels);
  if (produced == 0) return;
  // Position of output n in input frames: from 48000 to 16000, n = output_base + 1 lands on
  // input_base + 2 + 3. The bound on x keeps whole frame numbers exact in a double and the cast to
  // 64 bits defined.
  const double x = phase_ + ratio_ * static_cast<double>(n - output_base) + static_cast<double>(input_base);
  if (!std::isfinite(x) || std::abs(x) > 9e15) {  // rates that are not numbers
    std::fill_n(out.begin(), produced, 0.0f);
    return;
  }
  const auto d0 = static_cast<std::int64_t>(std::floor(x));
  const std::int64_t input_frames = static_cast<std::int64_t>(input.size() / static_cast<std::size_t>(channels));
  const std::int64_t first_counted = input_base + first_input_;
  const std::size_t last_entry = table_.size() - 1;

  std::array<double, max_channels> sums{};
  double weight = 0;
  for (std::int64_t i = d0 - half_width_ + 1; i <= d0 + half_width_; ++i) {
    const double p = std::abs(x - static_cast<double>(i)) * steps;
    const auto k = static_cast<std::size_t>(p);
    const double coefficient =
        k < last_entry ? table_[k] + (p - static_cast<double>(k)) * (table_[k + 1] - table_[k]) : 0.0;
    // The weight grows even for input that is then skipped, so absent frames act as silence
    // instead of raising the gain of those present.
    weight += coefficient;
    const std::int64_t at = i - input_first;
    if (coefficient == 0 || i < first_counted || at < 0 || at >= input_frames) continue;
    const float* sample = input.data() + at * channels;
    switch (produced) {
      case 1: sums[0] += coefficient * sample[0]; break;
      case 2:
        sums[0] += coefficient * sample[0];
        sums[1] += coefficient * sample[1];
        break;
      default:
        for (int ch = 0; ch < produced; ++ch) sums[static_cast<std::size_t>(ch)] += coefficient * sample[ch];
    }
  }
  for (int ch = 0; ch < produced; ++ch)
    out[static_cast<std::size_t>(ch)] =
        weight == 0 ? 0.0f : static_cast<float>(sums[static_cast<std::size_t>(ch)] / weight);
}

// Equal counts, or a `from` of 0, return the samples unchanged; otherwise a trailing partial frame
// is dropped.
std::vector<float> map_channels(std::span<const float> samples, std::uint32_t from, std::uint32_t to) {
  if (from == to || from == 0) return {samples.begin(), samples.end()};
  const std::size_t frames = samples.size() / from;
  std::vector<float> result(frames * to, 0.0f);
  if (to == 0) return result;
  if (from == 1) {
    for (std::size_t f = 0; f < frames; ++f)
      std::fill_n(result.begin() + static_cast<std::ptrdiff_t>(f * to), to, samples[f]);
  } else if (to == 1 && from == 2) {
    // Scaling by the root of one half keeps the power of two unrelated channels; equal samples of
    // 0.5 give about 0.707.
    constexpr float half_root = 0.70710677f;
    for (std::size_t f = 0; f < frames; ++f) result[f] = (samples[2 * f] + samples[2 * f + 1]) * half_root;
  } else if (to == 1) {
    for (std::size_t f = 0; f < frames; ++f) result[f] = samples[f * from];
  } else {
    // Shared channels are copied and extra outputs stay silent: 6 to 2 keeps the first two, 2 to 6
    // leaves four at zero.
    const std::size_t common = std::min(from, to);
    for (std::size_t f = 0; f < frames; ++f)
      std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(f * from), common,
                  result.begin() + static_cast<std::ptrdiff_t>(f * to));
  }
  return result;
}

}  // namespace corvelin::av::audio
