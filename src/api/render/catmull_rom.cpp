/*
 * Resizes a picture of four floats a pixel in two passes. For each axis, taps_for lists which
 * source samples every output sample reads and how much each counts, using weight as the kernel.
 * resampled then applies the column table along each source row and the row table down the result,
 * so the picture in between has the target width and the source height.
 */
#include "api/render/catmull_rom.h"

#include <algorithm>
#include <cmath>

namespace corvelin::catmull_rom {
namespace {

struct Taps {
  std::size_t first = 0;  // the first tap's index into `indexes` and `weights`
  std::size_t count = 0;
};

// For each output sample, the source samples it reads and their weights (summing to 1).
struct AxisTaps {
  // indexes and weights grow together, one entry per tap, so the same k addresses both.
  std::vector<Taps> samples;
  std::vector<std::uint32_t> indexes;
  std::vector<float> weights;
};

// Both sizes must be at least 1. For 64 to 16, scale and widen are 4 and reach is 8; sample 0 is
// centred at 1.5 and reads j from -6 to 9.
AxisTaps taps_for(std::uint32_t source, std::uint32_t target) {
  AxisTaps axis;
  axis.samples.reserve(target);
  const double scale = double(source) / double(target);
  const double widen = std::max(1.0, scale);
  const double reach = 2 * widen;
  for (std::uint32_t i = 0; i < target; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    const auto from = std::int64_t(std::ceil(centre - reach));
    const auto to = std::int64_t(std::floor(centre + reach));
    Taps taps{axis.weights.size(), 0};
    double sum = 0;
    for (std::int64_t j = from; j <= to; ++j) {
      const double w = weight((double(j) - centre) / widen);
      // At equal sizes only the tap at distance 0 survives, with weight 1, so the picture is
      // copied exactly.
      if (w == 0) continue;
      // Positions beyond the edge become the edge sample, so an index can occur several times,
      // each adding its own weight.
      axis.indexes.push_back(std::uint32_t(std::clamp<std::int64_t>(j, 0, std::int64_t(source) - 1)));
      axis.weights.push_back(float(w));
      sum += w;
      ++taps.count;
    }
    // A widened kernel sums to about its widening, 4 when shrinking by 4; without the division the
    // picture would brighten by that much.
    if (sum != 0)
      for (std::size_t k = taps.first; k < taps.first + taps.count; ++k) axis.weights[k] = float(axis.weights[k] / sum);
    axis.samples.push_back(taps);
  }
  return axis;
}

}  // namespace

// Between 1 and 2 the weight is negative, for example -0.0625 at 1.5, which is what causes
// overshoot near edges.
double weight(double x) {
  x = std::fabs(x);
  if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
  if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
  return 0;
}

std::vector<float> resampled(std::span<const float> pixels, std::uint32_t width, std::uint32_t height,
                             std::uint32_t target_width, std::uint32_t target_height) {
  const AxisTaps across = taps_for(width, target_width);
  const AxisTaps down = taps_for(height, target_height);

  // Rows first: each source row to the target width.
  std::vector<float> rows(std::size_t(target_width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    const float* in = pixels.data() + std::size_t(y) * width * 4;
    float* out = rows.data() + std::size_t(y) * target_width * 4;
    for (std::uint32_t x = 0; x < target_width; ++x) {
      const Taps taps = across.samples[x];
      float sum[4] = {0, 0, 0, 0};
      for (std::size_t k = taps.first; k < taps.first + taps.count; ++k) {
        const float* p = in + std::size_t(across.indexes[k]) * 4;
        const float w = across.weights[k];
        for (int c = 0; c < 4; ++c) sum[c] += w * p[c];
      }
      std::copy(sum, sum + 4, out + std::size_t(x) * 4);
    }
  }

  // Then columns: each target row from the rows its taps name.
  std::vector<float> out(std::size_t(target_width) * target_height * 4, 0.0f);
  const std::size_t row_floats = std::size_t(target_width) * 4;
  for (std::uint32_t y = 0; y < target_height; ++y) {
    float* target = out.data() + y * row_floats;
    const Taps taps = down.samples[y];
    for (std::size_t k = taps.first; k < taps.first + taps.count; ++k) {
      const float* source = rows.data() + std::size_t(down.indexes[k]) * row_floats;
      const float w = down.weights[k];
      // Adds a whole weighted source row at a time, so the target row has to start at zero.
      for (std::size_t i = 0; i < row_floats; ++i) target[i] += w * source[i];
    }
  }
  return out;
}

}  // namespace corvelin::catmull_rom
