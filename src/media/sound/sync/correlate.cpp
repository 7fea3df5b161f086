/*
 * Measures how far one sound sits from another and turns many such measurements into a line. Sound
 * is first thinned by the low-pass decimator for a cheap search over long lags; refine then cuts
 * matching windows out of the 8 kHz sound and runs the same correlation over a few lags around
 * that first answer. The window offsets go to fit as points, where medians keep a few bad windows
 * from pulling the line away. No state is kept between calls.
 */
#include "media/sound/sync/correlate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <compare>
#include <numbers>

#include "core/numeric/saturating.h"
#include "media/sound/dsp/fft.h"
#include "media/sound/sync/sinc.h"

namespace corvelin::sound_sync {
namespace {

constexpr double kFineRate = 8'000;
constexpr double kScoreCap = 10'000;
constexpr std::int64_t kFineSearch = 160;   // ±20 ms at 8 kHz
constexpr std::int64_t kFineNoise = 4'000;  // ±0.5 s
// Half a second is kFineNoise in samples, so when neither window is cut short every lag of the
// noise range still compares the reference's whole window with recorded sound.
constexpr double kWiderBy = 0.5;            // seconds the other window reaches past the reference's on each side

// Needs at least one value, which fit ensures before each call. {1, 2, 3, 10} gives 2.5.
double median(std::vector<double> values) {
  // IEEE total order, a strict weak order even when a value is not a number.
  std::sort(values.begin(), values.end(),
            [](double a, double b) { return std::strong_order(a, b) == std::strong_ordering::less; });
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::int64_t index_at(double seconds) { return round_half_away<std::int64_t>(seconds * kFineRate); }

}  // namespace

std::vector<float> decimate(std::span<const float> samples, int factor) {
  factor = std::max(factor, 1);
  const auto count = static_cast<std::size_t>(8 * factor + 1);
  // At a factor of 4 this is 0.1125 cycles a sample, 900 Hz at 8 kHz.
  const double fc = 0.45 / factor;
  std::vector<double> taps(count);
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = static_cast<double>(i) - static_cast<double>(count / 2);
    taps[i] = low_pass_sinc(x, fc) *
              (0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count - 1)));
    sum += taps[i];
  }
  std::vector<float> tap(count);
  for (std::size_t i = 0; i < count; ++i) tap[i] = static_cast<float>(taps[i] / sum);

  const std::size_t step = static_cast<std::size_t>(factor);
  const std::size_t length = samples.size() / step;
  std::vector<float> out(length);
  // Whole windows first, without the zero padding the end needs.
  std::size_t n = 0;
  // Each window starts at its output's sample instead of being centred on it. That shifts the
  // result by half the filter, but two signals decimated alike shift alike, so the lag between
  // them is unaffected.
  for (; n < length && n * step + count <= samples.size(); ++n) {
    const float* x = samples.data() + n * step;
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
      s0 += x[k] * tap[k];
      s1 += x[k + 1] * tap[k + 1];
      s2 += x[k + 2] * tap[k + 2];
      s3 += x[k + 3] * tap[k + 3];
    }
    for (; k < count; ++k) s0 += x[k] * tap[k];
    out[n] = (s0 + s1) + (s2 + s3);
  }
  for (; n < length; ++n) {
    float s = 0;
    for (std::size_t k = 0; k < count && n * step + k < samples.size(); ++k) s += samples[n * step + k] * tap[k];
    out[n] = s;
  }
  return out;
}

std::optional<CorrelationPeak> correlate(std::span<const float> x, std::span<const float> y, LagWindow lags,
                                         std::optional<LagWindow> noise, double rate, double f_lo, double f_hi) {
  if (lags.hi < lags.lo || x.empty() || y.empty()) return std::nullopt;
  // Room for both lengths together keeps the circular correlation from wrapping one end of a
  // signal onto the other: 1,000 and 1,000 samples go into 2,048.
  const std::uint64_t total = std::max<std::uint64_t>(x.size() + y.size(), 2);
  const std::uint64_t size = std::bit_ceil(total);
  const auto log2n = static_cast<std::uint32_t>(std::countr_zero(size));
  if (log2n > kLargestTransformLog2) return std::nullopt;
  const auto e = static_cast<std::int64_t>(size);

  dsp::Fft fft = dsp::Fft::create(log2n);
  dsp::SplitComplex xs = fft.forward(x);
  const dsp::SplitComplex ys = fft.forward(y);
  const std::int64_t half = e / 2;
  const std::int64_t b_lo =
      std::max<std::int64_t>(saturating_cast<std::int64_t>(f_lo / rate * static_cast<double>(e)), 1);
  const std::int64_t b_hi =
      std::min<std::int64_t>(saturating_cast<std::int64_t>(f_hi / rate * static_cast<double>(e)), half - 1);
  // The phase transform in place over x's spectrum; bins outside the band, DC and Nyquist included, are 0.
  for (std::int64_t b = 0; b < half; ++b) {
    const auto i = static_cast<std::size_t>(b);
    if (b < b_lo || b > b_hi) {
      xs.re[i] = 0;
      xs.im[i] = 0;
      continue;
    }
    const double xr = xs.re[i], xi = xs.im[i], yr = ys.re[i], yi = ys.im[i];
    // x's spectrum times the conjugate of y's, which puts the peak at the k where x[n + k] matches
    // y[n]; swapping the two would flip the lag's sign.
    const double gr = xr * yr + xi * yi;
    const double gi = xi * yr - xr * yi;
    const double magnitude = std::hypot(gr, gi);
    // Only the bin's phase is kept, so loud frequencies count no more than quiet ones. An almost
    // empty bin becomes 0, as 0 / 0 would spread a NaN through the whole inverse.
    xs.re[i] = magnitude > 1e-20 ? static_cast<float>(gr / magnitude) : 0.0f;
    xs.im[i] = magnitude > 1e-20 ? static_cast<float>(gi / magnitude) : 0.0f;
  }
  const std::vector<float> r = fft.inverse(xs.re, xs.im);
  const auto at = [&](std::int64_t lag) {
    // Negative lags lie at the end of the circular result: with 2,048 values, lag -3 reads index
    // 2,045. Adding e is needed because % keeps a negative lag's sign.
    return static_cast<double>(r[static_cast<std::size_t>(((lag % e) + e) % e)]);
  };

  const std::int64_t reach = (e - 1) / 2;
  const auto clamp = [&](LagWindow w) { return LagWindow{std::max(w.lo, -reach), std::min(w.hi, reach)}; };
  const LagWindow search = clamp(lags);
  if (search.hi < search.lo) return std::nullopt;

  // Sizes are compared without sign, so a recording with inverted polarity is found too.
  std::int64_t v = search.lo;
  for (std::int64_t k = search.lo + 1; k <= search.hi; ++k)
    if (std::abs(at(k)) > std::abs(at(v))) v = k;
  const double peak = at(v);
  if (peak == 0) return std::nullopt;

  LagWindow spread = noise ? clamp(*noise) : search;
  if (spread.hi < spread.lo) spread = search;
  double sum = 0, squares = 0;
  for (std::int64_t k = spread.lo; k <= spread.hi; ++k) {
    const double value = at(k);
    sum += value;
    squares += value * value;
  }
  const auto count = static_cast<double>(spread.hi - spread.lo + 1);
  const double mean = sum / count;
  // Rounding can take the difference slightly below 0, which would make the square root a NaN.
  const double variance = std::max(squares / count - mean * mean, 0.0);

  double lag = static_cast<double>(v);
  if (search.lo < v && v < search.hi) {
    const double a = at(v - 1), b = peak, c = at(v + 1);
    // The vertex of the parabola through the peak and its neighbours: 0.5, 1 and 0.7 give (-0.2 *
    // 0.5) / -0.8, so the lag moves up by 0.125.
    const double denominator = a - 2 * b + c;
    const double delta = denominator == 0 ? 0.0 : std::clamp((a - c) * 0.5 / denominator, -0.5, 0.5);
    lag += delta;
  }
  const double score = variance == 0 ? kScoreCap : std::min(std::abs(peak) / std::sqrt(variance), kScoreCap);
  return CorrelationPeak{lag, score};
}

std::optional<WindowOffset> refine(const SyncSound& reference, const SyncSound& other, double time, double length,
                                   double coarse) {
  const auto ref_length = static_cast<std::int64_t>(reference.samples.size());
  const auto other_length = static_cast<std::int64_t>(other.samples.size());
  const std::int64_t r0 = std::max<std::int64_t>(index_at(time - reference.start), 0);
  const std::int64_t r1 = std::min(index_at(time + length - reference.start), ref_length);
  const std::int64_t o0 = std::max<std::int64_t>(index_at(time + coarse - kWiderBy - other.start), 0);
  const std::int64_t o1 = std::min(index_at(time + length + coarse + kWiderBy - other.start), other_length);
  const auto one_second = static_cast<std::int64_t>(kFineRate);
  if (r1 - r0 <= one_second || o1 - o0 <= one_second) return std::nullopt;

  const double f = reference.start + static_cast<double>(r0) / kFineRate;
  const double m = other.start + static_cast<double>(o0) / kFineRate - f;
  // The lag to expect if coarse were exact. With neither window cut short, m is coarse - 0.5 and u
  // is -4,000; when a recording's edge moves a window's start, m and u follow it.
  const std::int64_t u = index_at(m - coarse);
  const auto found = correlate(
      reference.samples.subspan(static_cast<std::size_t>(r0), static_cast<std::size_t>(r1 - r0)),
      other.samples.subspan(static_cast<std::size_t>(o0), static_cast<std::size_t>(o1 - o0)),
      LagWindow{u - kFineSearch, u + kFineSearch}, LagWindow{u - kFineNoise, u + kFineNoise}, kFineRate, 100, 3'500);
  if (!found) return std::nullopt;
  return WindowOffset{m - found->lag / kFineRate, found->score};
}

std::int64_t window_count(double overlap) {
  return std::clamp<std::int64_t>(saturating_cast<std::int64_t>(overlap / 60), 4, 16);
}

std::optional<SyncLine> fit(std::span<const SyncPoint> points) {
  if (points.empty()) return std::nullopt;
  std::vector<double> slopes;
  // A pair at the same time has no slope and is skipped. Offsets 1, 1.1, 1.2, 1.3 and 9 at times
  // 0, 10, 20, 30 and 40 give ten slopes, six of them 0.01, so the last point doesn't move the
  // median.
  for (std::size_t i = 0; i < points.size(); ++i)
    for (std::size_t j = i + 1; j < points.size(); ++j)
      if (points[i].time != points[j].time)
        slopes.push_back((points[j].offset - points[i].offset) / (points[j].time - points[i].time));
  if (slopes.empty()) return SyncLine{points.front().offset, 0, 0};
  const double slope = median(std::move(slopes));
  std::vector<double> intercepts;
  double first = points.front().time, last = points.front().time;
  for (const SyncPoint& p : points) {
    intercepts.push_back(p.offset - slope * p.time);
    first = std::min(first, p.time);
    last = std::max(last, p.time);
  }
  return SyncLine{median(std::move(intercepts)), slope, last - first};
}

}  // namespace corvelin::sound_sync
