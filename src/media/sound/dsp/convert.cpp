/*
 * Resamples interleaved float sound one output frame at a time and remaps channel counts. The
 * constructor tabulates a windowed sinc, then regroups it by sub-frame position so that frame()
 * finds the coefficients of one side next to each other. frame() maps an output index to a
 * fractional input position, sums the taps on both sides and divides by the full filter weight. It
 * changes no member, so the bases and the first counted input frame must be set before it is
 * called.
 */
#include "media/sound/dsp/convert.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace corvelin::av::audio {

namespace {

// The modified Bessel function of order 0, by its series.
double bessel_i0(double z) {
  // Term k is (z²/4)^k / (k!)², so each follows from the one before by a factor of (z²/4) / k².
  // For z = 2 the sum runs 1 + 1 + 0.25 + 0.028 and so on, towards 2.28.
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
  // The two extra entries stay zero. The regrouping below reads up to index 512 × half width, and
  // one further for the difference.
  const std::size_t length = static_cast<std::size_t>(half_width_) * steps + 2;
  table_.resize(length);
  const double window_scale = bessel_i0(beta);
  for (std::size_t i = 0; i < length; ++i) {
    const double x = static_cast<double>(i) / steps;
    // This also keeps a half width of 0 from reaching the division below.
    if (x >= half_width_) continue;
    const double r = x / half_width_;
    const double window = bessel_i0(beta * std::sqrt(std::max(1 - r * r, 0.0))) / window_scale;
    const double arg = std::numbers::pi * cutoff * x;
    // The sinc is 0/0 at the centre, so its limit, cutoff, is used there.
    table_[i] = window * (x == 0 ? cutoff : cutoff * std::sin(arg) / arg);
  }
  const auto width = static_cast<std::size_t>(half_width_);
  by_phase_.resize((steps + 1) * width * 2);
  phase_sums_.resize((steps + 1) * 2);
  // Position 512 is included because a tap can lie a full frame away: when the output falls
  // exactly on an input frame, the nearest right-hand tap is at distance 1.
  for (std::size_t r = 0; r <= steps; ++r) {
    double entries = 0;
    double differences = 0;
    for (std::size_t m = 0; m < width; ++m) {
      const std::size_t k = r + steps * m;
      const double entry = table_[k];
      // Storing the step to the next entry reduces interpolation to entry + fraction × difference.
      const double difference = table_[k + 1] - table_[k];
      by_phase_[(r * width + m) * 2] = entry;
      by_phase_[(r * width + m) * 2 + 1] = difference;
      entries += entry;
      differences += difference;
    }
    phase_sums_[2 * r] = entries;
    phase_sums_[2 * r + 1] = differences;
  }
}

Resampler Resampler::create(double from_rate, double to_rate) {
  const double ratio = from_rate / to_rate;
  // When decimating, the pass band shrinks with the output rate: 48000 to 16000 gives 1/3 × 0.9 =
  // 0.3. When the rate rises it stays at 0.9.
  const double cutoff = std::min(to_rate / from_rate, 1.0) * 0.9;
  // Ratios such as 2 or 3 count as whole within 1e-9 and take 15 taps a side; others, 1.5 among
  // them, take 16.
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
  // A phase of -1 gives 15 as the first counted frame, and a phase of 2 gives 18.
  resampler.first_input_ = static_cast<std::int64_t>(std::trunc(resampler.phase_)) + 16;
  return resampler;
}

Resampler Resampler::with_filter(int half_width, double from_rate, double to_rate, double cutoff, double beta) {
  return Resampler(half_width, from_rate, to_rate, cutoff * std::min(to_rate / from_rate, 1.0), beta);
}

namespace {

// Adds coefficient x frame for the taps of one side of the filter: taps[m] = (entry, step) of tap m, whose
// input frame is `first` + `direction` x m; only frames in [lowest, highest] are read. `Channels` 0: the first
// `produced` channels.
template <int Channels>
void add_side(const double* taps, double fraction, int width, const float* input, std::int64_t first, int direction,
              std::int64_t lowest, std::int64_t highest, int channels, int produced, double* sums) {
  for (int m = 0; m < width; ++m) {
    const std::int64_t i = first + direction * m;
    // Skipping a tap adds nothing to the sum, while the caller's weight still includes it; that is
    // how absent frames act as silence.
    if (i < lowest || i > highest) continue;
    const double coefficient = taps[2 * m] + fraction * taps[2 * m + 1];
    // The stride is the real channel count, even when fewer channels are produced.
    const float* sample = input + i * channels;
    if constexpr (Channels == 1) {
      sums[0] += coefficient * sample[0];
    } else if constexpr (Channels == 2) {
      sums[0] += coefficient * sample[0];
      sums[1] += coefficient * sample[1];
    } else {
      for (int ch = 0; ch < produced; ++ch) sums[ch] += coefficient * sample[ch];
    }
  }
}

template <int Channels>
void add_taps(const double* left, double left_fraction, const double* right, double right_fraction, int width,
              const float* input, std::int64_t centre, std::int64_t lowest, std::int64_t highest, int channels,
              int produced, std::array<double, Resampler::max_channels>& sums) {
  // One accumulator a side keeps the additions of each channel from waiting on each other.
  std::array<double, Resampler::max_channels> a{};
  std::array<double, Resampler::max_channels> b{};
  add_side<Channels>(left, left_fraction, width, input, centre, -1, lowest, highest, channels, produced, a.data());
  add_side<Channels>(right, right_fraction, width, input, centre + 1, 1, lowest, highest, channels, produced, b.data());
  for (std::size_t ch = 0; ch < static_cast<std::size_t>(produced); ++ch) sums[ch] = a[ch] + b[ch];
}

using Pair = double __attribute__((vector_size(16)));

// Stereo frames whose taps all lie inside the input: each tap's coefficient scales the frame's two samples at
// once, and each side keeps its own sums.
void add_stereo_inside(const double* left, double left_fraction, const double* right, double right_fraction, int width,
                       const float* input, std::int64_t centre, std::array<double, Resampler::max_channels>& sums) {
  // Two sums a side, for alternate taps, so that no addition waits on the one before.
  Pair a0{0, 0}, a1{0, 0}, b0{0, 0}, b1{0, 0};
  // l points at the centre frame and r at the one after it; tap m moves outward from both, two
  // floats per frame.
  const float* l = input + 2 * centre;
  const float* r = l + 2;
  const auto tap = [&](int m, Pair& into_left, Pair& into_right) {
    const double cl = left[2 * m] + left_fraction * left[2 * m + 1];
    const double cr = right[2 * m] + right_fraction * right[2 * m + 1];
    into_left += Pair{cl, cl} * Pair{l[-2 * m], l[-2 * m + 1]};
    into_right += Pair{cr, cr} * Pair{r[2 * m], r[2 * m + 1]};
  };
  int m = 0;
  for (; m + 1 < width; m += 2) {
    tap(m, a0, b0);
    tap(m + 1, a1, b1);
  }
  // An odd width, such as the 15 of whole decimation, leaves one last tap.
  if (m < width) tap(m, a0, b0);
  const Pair total = (a0 + a1) + (b0 + b1);
  sums[0] = total[0];
  sums[1] = total[1];
}

}  // namespace

void Resampler::frame(std::int64_t n, std::span<const float> input, std::int64_t input_first, int channels,
                      std::span<float> out) const {
  const int produced = std::clamp(channels, 0, max_channels);
  if (produced == 0) return;
  // For 44100 to 48000 with the bases at 0, frame 17 lands at -1 + 0.91875 × 17 = 14.61875.
  const double x = phase_ + ratio_ * static_cast<double>(n - output_base) + static_cast<double>(input_base);
  // The bound lies just under 2^53, where doubles still hold every whole number, and it keeps the
  // cast to a 64-bit integer defined. A half width of 0 has no taps to sum, so it gives silence
  // too.
  if (!std::isfinite(x) || std::abs(x) > 9e15 || half_width_ == 0) {  // rates that are not numbers
    std::fill_n(out.begin(), produced, 0.0f);
    return;
  }
  // Taps d0 - m (left) and d0 + 1 + m (right) for m below the half width sit |x - i| x 512 entries from the
  // centre: the same step position r and fraction for every tap of a side.
  const auto d0 = static_cast<std::int64_t>(std::floor(x));
  // With x = 14.61875, into is 0.61875. The left position is then 316.8, step 316 and fraction
  // 0.8; the right one is 195.2, step 195 and fraction 0.2.
  const double into = x - static_cast<double>(d0);
  const double left_position = into * steps;
  const double right_position = (1.0 - into) * steps;
  const auto left_step = std::min<std::size_t>(static_cast<std::size_t>(left_position), steps);
  const auto right_step = std::min<std::size_t>(static_cast<std::size_t>(right_position), steps);
  const double left_fraction = left_position - static_cast<double>(left_step);
  const double right_fraction = right_position - static_cast<double>(right_step);
  const auto width = static_cast<std::size_t>(half_width_);
  // The weight covers all taps, present or not, so a frame at the edge of the input fades instead
  // of being scaled up.
  const double weight = phase_sums_[2 * left_step] + left_fraction * phase_sums_[2 * left_step + 1] +
                        phase_sums_[2 * right_step] + right_fraction * phase_sums_[2 * right_step + 1];

  // Frames before the first counted one, or outside the input, are silence that keeps its weight.
  const std::int64_t input_frames = static_cast<std::int64_t>(input.size() / static_cast<std::size_t>(channels));
  // Both limits are relative to the window, as is centre below. The lower one cannot be negative,
  // and an empty window makes the upper one -1, which skips every tap.
  const std::int64_t lowest = std::max(input_base + first_input_, input_first) - input_first;
  const std::int64_t highest = input_frames - 1;
  const double* left = by_phase_.data() + left_step * width * 2;
  const double* right = by_phase_.data() + right_step * width * 2;
  const std::int64_t centre = d0 - input_first;
  std::array<double, max_channels> sums{};
  switch (produced) {
    case 1:
      add_taps<1>(left, left_fraction, right, right_fraction, half_width_, input.data(), centre, lowest, highest,
                  channels, produced, sums);
      break;
    case 2:
      // The fast path does no bounds checks, so its outermost taps must fit: with a half width of
      // 16 and centre 30 they are frames 15 and 46.
      if (channels == 2 && centre - (half_width_ - 1) >= lowest && centre + half_width_ <= highest) {
        add_stereo_inside(left, left_fraction, right, right_fraction, half_width_, input.data(), centre, sums);
        break;
      }
      add_taps<2>(left, left_fraction, right, right_fraction, half_width_, input.data(), centre, lowest, highest,
                  channels, produced, sums);
      break;
    default:
      add_taps<0>(left, left_fraction, right, right_fraction, half_width_, input.data(), centre, lowest, highest,
                  channels, produced, sums);
  }
  // Values of out beyond the produced channels are left untouched.
  for (int ch = 0; ch < produced; ++ch)
    out[static_cast<std::size_t>(ch)] =
        weight == 0 ? 0.0f : static_cast<float>(sums[static_cast<std::size_t>(ch)] / weight);
}

std::vector<float> map_channels(std::span<const float> samples, std::uint32_t from, std::uint32_t to) {
  if (from == to || from == 0) return {samples.begin(), samples.end()};
  // The division drops an incomplete last frame: 7 stereo samples make 3 frames. The plain copy
  // above keeps such a remainder.
  const std::size_t frames = samples.size() / from;
  std::vector<float> result(frames * to, 0.0f);
  if (to == 0) return result;
  if (from == 1) {
    for (std::size_t f = 0; f < frames; ++f)
      std::fill_n(result.begin() + static_cast<std::ptrdiff_t>(f * to), to, samples[f]);
  } else if (to == 1 && from == 2) {
    // The sum is not clamped, so two samples of 1 give about 1.414.
    constexpr float half_root = 0.70710677f;
    for (std::size_t f = 0; f < frames; ++f) result[f] = (samples[2 * f] + samples[2 * f + 1]) * half_root;
  } else if (to == 1) {
    for (std::size_t f = 0; f < frames; ++f) result[f] = samples[f * from];
  } else {
    // Going from 2 to 4 channels copies two per frame and leaves the other two at the zeros result
    // was filled with.
    const std::size_t common = std::min(from, to);
    for (std::size_t f = 0; f < frames; ++f)
      std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(f * from), common,
                  result.begin() + static_cast<std::ptrdiff_t>(f * to));
  }
  return result;
}

}  // namespace corvelin::av::audio
