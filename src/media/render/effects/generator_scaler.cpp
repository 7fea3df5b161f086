/*
 * Resamples RGBA bytes by weighted sums whose weights are worked out once per axis. Each target
 * column and row gets a list of source taps, built from the windowed-sinc kernel and a widening
 * chosen from the scale. Bytes are decoded to linear floats during the horizontal pass, collected
 * in an intermediate buffer, summed again by the vertical pass, then clamped, encoded and rounded.
 */
#include "media/render/effects/generator_scaler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/program_stop.h"

namespace corvelin::render {
namespace {

// The window at |x| = m / 8 for m = 0...24, interpolated linearly between entries.
constexpr std::array<double, 25> kWindow = {1.0,    0.9948, 0.9852, 0.9667, 0.9395, 0.9066, 0.8693, 0.8322, 0.7852,
                                            0.7274, 0.6751, 0.6185, 0.564,  0.5075, 0.4545, 0.4027, 0.351,  0.2991,
                                            0.2501, 0.2076, 0.1701, 0.1364, 0.0994, 0.0522, 0.0};

// Window times sinc, for |x| below 3. At x = 0.5, m is 4 and the window 0.9395, the sinc is about
// 0.6366, and the result about 0.598. Capping m at 23 keeps m + 1 inside the table. The sinc is
// skipped at 0, where it would be 0 / 0 and its limit is 1.
double kernel(double x) {
  const double a = std::abs(x);
  const int m = std::min(static_cast<int>(std::floor(8 * a)), 23);
  double w = kWindow[m] + (8 * a - m) * (kWindow[m + 1] - kWindow[m]);
  if (x != 0) w *= std::sin(std::numbers::pi * a) / (std::numbers::pi * a);
  return w;
}

// The sRGB curve from byte to linear light; bytes 0 to 10 fall on its straight part.
std::array<float, 256> decoding_table() {
  std::array<float, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const float v = static_cast<float>(i) / 255;
    table[i] = v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
  }
  return table;
}

float encoded(float v) { return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f; }

// Expects v not to be negative, since only the upper end is capped here; the caller clamps first.
std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::min(std::round(v * 255), 255.0f)); }

}  // namespace

double kernel_scale_for(double scale) {
  // A scale of 0.3 gives 2.4, floored to 2, so 0.25. The small addend keeps a product that
  // rounding left just under a whole number from dropping an eighth. Below 1/8 the floor is 0,
  // which would flatten the kernel, so the scale itself is used.
  const double q = std::floor(scale * 8 + 1e-9);
  return q >= 1 ? q / 8 : scale;
}

std::vector<std::vector<Tap>> generator_taps(std::uint32_t count, double scale, double kernel_scale,
                                             std::uint32_t last) {
  std::vector<std::vector<Tap>> taps(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Pixel centres meet: target i + 1/2 sits at source (i + 1/2) / scale, so source pixel j lies j − centre away.
    const double centre = std::round(((i + 0.5) / scale - 0.5) * 32) / 32;
    std::vector<double> weights;
    std::vector<std::uint32_t> indexes;
    double sum = 0;
    // Strictly within 4.5 on both sides, so that the kernel stays symmetric about a centre between two pixels.
    const auto first = static_cast<std::int64_t>(std::floor(centre - 4.5)) + 1;
    const auto last_reached = static_cast<std::int64_t>(std::ceil(centre + 4.5)) - 1;
    for (std::int64_t j = first; j <= last_reached; ++j) {
      const double x = kernel_scale * (static_cast<double>(j) - centre);
      // The window ends at 3. This cuts the reach below 4.5 when kernel_scale is above 2/3.
      if (std::abs(x) >= 3) continue;
      const double w = kernel(x);
      if (w == 0) continue;
      // Positions beyond the edge become separate taps on the edge pixel, so one index can occur
      // several times.
      indexes.push_back(static_cast<std::uint32_t>(std::clamp<std::int64_t>(j, 0, last)));
      weights.push_back(w);
      sum += w;
    }
    for (std::size_t t = 0; t < weights.size(); ++t) {
      // Dividing by the sum keeps flat areas at their level, although the kernel is cut off and
      // sampled at few points.
      taps[i].push_back({indexes[t], static_cast<float>(weights[t] / sum)});
    }
  }
  return taps;
}

std::vector<std::uint8_t> generator_scaled(std::span<const std::uint8_t> pixels, std::uint32_t source_width,
                                           std::uint32_t source_height, std::uint32_t target_width,
                                           std::uint32_t target_height) {
  // An empty side would wrap `source_width - 1` or `source_height - 1` round to a huge index, and
  // a short span would be read past its end.
  if (source_width == 0 || source_height == 0 || pixels.size() < std::size_t{source_width} * source_height * 4) {
    stop_program("generator_scaled: a source of at least one pixel is needed");
  }
  static const std::array<float, 256> decode = decoding_table();
  const double x_scale = static_cast<double>(target_width) / source_width;
  const double y_scale = static_cast<double>(target_height) / source_height;
  const auto columns = generator_taps(target_width, x_scale, kernel_scale_for(x_scale), source_width - 1);
  const auto rows = generator_taps(target_height, y_scale, kernel_scale_for(y_scale), source_height - 1);

  // One row per source row, already at target width. It starts at zero because the pass below adds
  // into it.
  std::vector<float> across(std::size_t{source_height} * target_width * 4);
  for (std::size_t y = 0; y < source_height; ++y) {
    const std::uint8_t* row = pixels.data() + y * source_width * 4;
    float* out = across.data() + y * target_width * 4;
    for (std::size_t x = 0; x < target_width; ++x, out += 4) {
      for (const Tap& tap : columns[x]) {
        const std::uint8_t* p = row + std::size_t{tap.index} * 4;
        out[0] += tap.weight * decode[p[0]];
        out[1] += tap.weight * decode[p[1]];
        out[2] += tap.weight * decode[p[2]];
        out[3] += tap.weight * (p[3] / 255.0f);  // alpha stays linear and nothing is premultiplied
      }
    }
  }

  std::vector<std::uint8_t> scaled(std::size_t{target_width} * target_height * 4);
  for (std::size_t y = 0; y < target_height; ++y) {
    for (std::size_t x = 0; x < target_width; ++x) {
      std::array<float, 4> sum{};
      for (const Tap& tap : rows[y]) {
        const float* p = across.data() + (std::size_t{tap.index} * target_width + x) * 4;
        for (int c = 0; c < 4; ++c) sum[c] += tap.weight * p[c];
      }
      std::uint8_t* out = scaled.data() + (y * target_width + x) * 4;
      for (int c = 0; c < 4; ++c) {
        // The sinc has negative lobes, so sums near sharp edges can leave 0...1. Clamping comes
        // before encoding and rounding, which rely on that range.
        const float v = std::clamp(sum[c], 0.0f, 1.0f);
        out[c] = to_byte(c < 3 ? encoded(v) : v);
      }
    }
  }
  return scaled;
}

}  // namespace corvelin::render
