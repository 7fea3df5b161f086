#include "media/image/planes/plane.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include <fmt/format.h>

#include "core/program_stop.h"

namespace corvelin::planes {
namespace {

std::size_t pixel_count(std::uint32_t width, std::uint32_t height) { return std::size_t{width} * height; }

void check_plane(std::size_t length, std::uint32_t width, std::uint32_t height) {
  const std::size_t needed = pixel_count(width, height);
  if (length < needed) stop_program(fmt::format("a {}x{} plane needs {} bytes", width, height, needed));
}

// Grey maximum and minimum over a window of 2r + 1 by van Herk and Gil-Werman: the line, padded on both
// sides with the operation's neutral value, is cut into blocks of the window's length; a running
// extreme from each block's start (g) and one from its end (h) give any window's extreme as
// pick(h[i], g[i + 2r]), three comparisons a pixel whatever the window. Padding with the neutral value
// is the same as letting only the pixels inside count.
template <bool Maximum>
struct Extreme {
  static constexpr std::uint8_t neutral = Maximum ? 0 : 255;
  static std::uint8_t pick(std::uint8_t a, std::uint8_t b) { return Maximum ? std::max(a, b) : std::min(a, b); }
};

// Along each row, sixteen rows at a time: the rows are interleaved (pixel x of row n at x × 16 + n) into one
// padded line, so that each step of the running extremes from each block's start (g) and from each block's end
// (h) compares sixteen pixels at once.
template <class E>
void extreme_rows(const std::uint8_t* in, std::uint8_t* out, std::size_t width, std::size_t height, std::size_t r) {
  constexpr std::size_t kLines = 16;
  const std::size_t length = width + 2 * r;
  const std::size_t k = 2 * r + 1;
  std::vector<std::uint8_t> padded(length * kLines, E::neutral), g(length * kLines), h(length * kLines);
  std::vector<std::uint8_t> picked(width * kLines);
  const auto step = [](std::uint8_t* to, const std::uint8_t* from, const std::uint8_t* with) {
    for (std::size_t n = 0; n < kLines; ++n) to[n] = E::pick(from[n], with[n]);
  };
  for (std::size_t y0 = 0; y0 < height; y0 += kLines) {
    const std::size_t lines = std::min(kLines, height - y0);
    for (std::size_t n = 0; n < lines; ++n) {
      const std::uint8_t* row = in + (y0 + n) * width;
      std::uint8_t* p = padded.data() + r * kLines + n;
      for (std::size_t x = 0; x < width; ++x) p[x * kLines] = row[x];
    }
    for (std::size_t start = 0; start < length; start += k) {
      const std::size_t end = std::min(start + k, length);
      std::memcpy(g.data() + start * kLines, padded.data() + start * kLines, kLines);
      for (std::size_t j = start + 1; j < end; ++j)
        step(g.data() + j * kLines, g.data() + (j - 1) * kLines, padded.data() + j * kLines);
      std::memcpy(h.data() + (end - 1) * kLines, padded.data() + (end - 1) * kLines, kLines);
      for (std::size_t j = end - 1; j-- > start;)
        step(h.data() + j * kLines, h.data() + (j + 1) * kLines, padded.data() + j * kLines);
    }
    for (std::size_t x = 0; x < width; ++x)
      step(picked.data() + x * kLines, h.data() + x * kLines, g.data() + (x + 2 * r) * kLines);
    for (std::size_t n = 0; n < lines; ++n) {
      std::uint8_t* o = out + (y0 + n) * width;
      const std::uint8_t* c = picked.data() + n;
      for (std::size_t x = 0; x < width; ++x) o[x] = c[x * kLines];
    }
  }
}

// The same down the columns, a whole strip of a row at a time so that the comparisons run across it; strips
// narrow enough that their running extremes stay in the cache.
template <class E>
void extreme_columns(const std::uint8_t* in, std::uint8_t* out, std::size_t width, std::size_t height, std::size_t r) {
  constexpr std::size_t kStrip = 512;
  const std::size_t k = 2 * r + 1;
  const std::size_t length = height + 2 * r;
  const std::size_t strip = std::min(kStrip, width);
  const std::vector<std::uint8_t> neutral_row(strip, E::neutral);
  const auto g = std::make_unique_for_overwrite<std::uint8_t[]>(length * strip);
  const auto h = std::make_unique_for_overwrite<std::uint8_t[]>(length * strip);
  for (std::size_t x0 = 0; x0 < width; x0 += strip) {
    const std::size_t n = std::min(strip, width - x0);
    const auto padded_row = [&](std::size_t j) {
      return j < r || j >= r + height ? neutral_row.data() : in + (j - r) * width + x0;
    };
    for (std::size_t j = 0; j < length; ++j) {
      const std::uint8_t* p = padded_row(j);
      std::uint8_t* gj = g.get() + j * n;
      if (j % k == 0) {
        std::memcpy(gj, p, n);
        continue;
      }
      const std::uint8_t* previous = gj - n;
      for (std::size_t x = 0; x < n; ++x) gj[x] = E::pick(previous[x], p[x]);
    }
    for (std::size_t j = length; j-- > 0;) {
      const std::uint8_t* p = padded_row(j);
      std::uint8_t* hj = h.get() + j * n;
      if (j % k == k - 1 || j == length - 1) {
        std::memcpy(hj, p, n);
        continue;
      }
      const std::uint8_t* next = hj + n;
      for (std::size_t x = 0; x < n; ++x) hj[x] = E::pick(next[x], p[x]);
    }
    for (std::size_t i = 0; i < height; ++i) {
      const std::uint8_t* hi = h.get() + i * n;
      const std::uint8_t* gi = g.get() + (i + 2 * r) * n;
      std::uint8_t* o = out + i * width + x0;
      for (std::size_t x = 0; x < n; ++x) o[x] = E::pick(hi[x], gi[x]);
    }
  }
}

// A window reaching past the far edge from every pixel covers the whole line, so the radius is cut
// there; rows first into a scratch plane, so that source and destination may be the same bytes.
template <class E>
void extreme(const std::uint8_t* in, std::uint8_t* out, std::size_t width, std::size_t height, std::size_t r) {
  const auto across = std::make_unique_for_overwrite<std::uint8_t[]>(width * height);
  extreme_rows<E>(in, across.get(), width, height, std::min(r, width - 1));
  extreme_columns<E>(across.get(), out, width, height, std::min(r, height - 1));
}

// The mean over a square window of 2r + 1, values beyond the edges repeating the edge ones, by running
// sums: along each row, then down the columns a whole row at a time. The cost does not depend on the
// window.
template <class Acc>
void box_mean(const std::uint8_t* in, std::uint8_t* out, std::size_t width, std::size_t height, std::size_t r) {
  // The sums of one line, starting centred on 0 with r + 1 copies of the first value and the values
  // 1 ... r (the last one repeated past the end); each step drops the value leaving the window.
  const auto first_sum = [r](auto at, std::size_t last) {
    const std::size_t inside = std::min(r, last);
    Acc sum = Acc(r + 1) * at(0);
    for (std::size_t d = 1; d <= inside; ++d) sum += at(d);
    return sum + Acc(r - inside) * at(last);
  };
  const auto leaving = [r](std::size_t i) { return i >= r ? i - r : 0; };
  const auto entering = [r](std::size_t i, std::size_t last) { return std::min(i + r + 1, last); };

  const auto rows = std::make_unique_for_overwrite<Acc[]>(width * height);
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* line = in + y * width;
    Acc* sums = rows.get() + y * width;
    Acc sum = first_sum([line](std::size_t i) { return Acc(line[i]); }, width - 1);
    for (std::size_t x = 0; x < width; ++x) {
      sums[x] = sum;
      sum = sum - Acc(line[leaving(x)]) + Acc(line[entering(x, width - 1)]);
    }
  }
  const auto row = [&](std::size_t y) { return rows.get() + y * width; };
  std::vector<Acc> sum(width);
  for (std::size_t x = 0; x < width; ++x) {
    sum[x] = first_sum([&](std::size_t y) { return row(y)[x]; }, height - 1);
  }
  const Acc count = Acc(2 * r + 1) * Acc(2 * r + 1);
  for (std::size_t y = 0; y < height; ++y) {
    std::uint8_t* o = out + y * width;
    if constexpr (sizeof(Acc) <= 4) {
      // Sums and counts below 2^32 divide exactly in doubles, which vectorise where integers do not.
      const double divisor = double(count);
      for (std::size_t x = 0; x < width; ++x) o[x] = std::uint8_t(std::uint32_t(double(sum[x] + count / 2) / divisor));
    } else {
      for (std::size_t x = 0; x < width; ++x) o[x] = std::uint8_t((sum[x] + count / 2) / count);
    }
    const Acc* gone = row(leaving(y));
    const Acc* come = row(entering(y, height - 1));
    for (std::size_t x = 0; x < width; ++x) sum[x] = sum[x] - gone[x] + come[x];
  }
}

// Lanczos filter with three lobes.
double lanczos3(double x) {
  x = std::fabs(x);
  if (x < 1e-12) return 1;
  if (x >= 3) return 0;
  const double px = std::numbers::pi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

// For each output position along one axis: the first source index it reads and its weights (a fixed
// number per position, the unused ones zero), indices beyond the edges folded onto the edge pixels.
struct AxisTaps {
  std::size_t per_output = 0;
  std::vector<std::size_t> first;
  std::vector<float> weights;
};

AxisTaps axis_taps(std::uint32_t from, std::uint32_t to) {
  const double ratio = double(from) / double(to);
  const double stretch = std::max(ratio, 1.0);
  const double support = 3 * stretch;
  AxisTaps taps;
  taps.per_output = std::min<std::size_t>(std::size_t(2 * std::ceil(support)) + 1, from);
  taps.first.resize(to);
  taps.weights.assign(std::size_t{to} * taps.per_output, 0.0f);
  std::vector<double> w(taps.per_output);
  const double last = double(from) - 1;
  for (std::uint32_t o = 0; o < to; ++o) {
    const double centre = (o + 0.5) * ratio - 0.5;
    const double lo = std::ceil(centre - support);
    const double hi = std::floor(centre + support);
    // Start so that the taps fit inside the source; every reach beyond an edge folds onto that edge.
    const double start = std::clamp(std::min(std::max(lo, 0.0), last - double(taps.per_output - 1)), 0.0, last);
    const auto first = std::size_t(start);
    std::fill(w.begin(), w.end(), 0.0);
    double total = 0;
    for (double i = lo; i <= hi; ++i) {
      const double weight = lanczos3((i - centre) / stretch);
      const std::size_t index = std::size_t(std::clamp(i, 0.0, last)) - first;
      if (index >= taps.per_output) continue;  // beyond the fixed count only where the weight is zero
      w[index] += weight;
      total += weight;
    }
    taps.first[o] = first;
    for (std::size_t t = 0; t < taps.per_output; ++t) {
      taps.weights[o * taps.per_output + t] = float(total != 0 ? w[t] / total : 0);
    }
  }
  return taps;
}

}  // namespace

Plane plane(std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t height) {
  check_plane(data.size(), width, height);
  return {data.data(), width, height, width};
}

MutablePlane plane(std::span<std::uint8_t> data, std::uint32_t width, std::uint32_t height) {
  check_plane(data.size(), width, height);
  return {data.data(), width, height, width};
}

std::vector<std::uint8_t> morphology(std::span<const std::uint8_t> source, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t size, bool maximum) {
  if (size <= 1) return {source.begin(), source.end()};
  std::vector<std::uint8_t> destination(source.size(), 0);
  (void)morphology_into(source, destination, width, height, size, maximum);
  return destination;
}

PlaneStatus morphology_into(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                            std::uint32_t width, std::uint32_t height, std::uint32_t size, bool maximum) {
  const Plane in = plane(source, width, height);
  const MutablePlane out = plane(destination, width, height);
  if (size % 2 == 0) return PlaneStatus::invalid_kernel_size;
  if (pixel_count(width, height) == 0) return PlaneStatus::ok;
  if (maximum) {
    extreme<Extreme<true>>(in.data, out.data, width, height, size / 2);
  } else {
    extreme<Extreme<false>>(in.data, out.data, width, height, size / 2);
  }
  return PlaneStatus::ok;
}

PlaneStatus box_convolve(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination, std::uint32_t width,
                         std::uint32_t height, std::uint32_t size) {
  const Plane in = plane(source, width, height);
  const MutablePlane out = plane(destination, width, height);
  if (size % 2 == 0) return PlaneStatus::invalid_kernel_size;
  if (pixel_count(width, height) == 0) return PlaneStatus::ok;
  // 32-bit sums hold size² × 255 up to a size of 4,095, which covers every real blur.
  if (size <= 4095) {
    box_mean<std::uint32_t>(in.data, out.data, width, height, size / 2);
  } else {
    box_mean<unsigned __int128>(in.data, out.data, width, height, size / 2);
  }
  return PlaneStatus::ok;
}

bool scale(std::span<const std::uint8_t> source, std::uint32_t source_width, std::uint32_t source_height,
           std::span<std::uint8_t> destination, std::uint32_t destination_width, std::uint32_t destination_height) {
  const Plane in = plane(source, source_width, source_height);
  const MutablePlane out = plane(destination, destination_width, destination_height);
  if (pixel_count(source_width, source_height) == 0 || pixel_count(destination_width, destination_height) == 0) {
    return false;
  }
  const AxisTaps across = axis_taps(source_width, destination_width);
  const AxisTaps down = axis_taps(source_height, destination_height);

  // Along the rows into floats, then down the columns a whole row at a time.
  // Along the rows sixteen rows at a time, interleaved (pixel x of row n at x × 16 + n), so that each tap is
  // one multiply-add of sixteen lanes. Every sum still adds its taps in the same order.
  constexpr std::size_t kLines = 16;
  std::vector<float> rows(std::size_t{destination_width} * source_height);
  std::vector<float> interleaved(std::size_t{source_width} * kLines);
  std::vector<float> sums(std::size_t{destination_width} * kLines);
  for (std::size_t y0 = 0; y0 < source_height; y0 += kLines) {
    const std::size_t lines = std::min<std::size_t>(kLines, source_height - y0);
    for (std::size_t n = 0; n < lines; ++n) {
      const std::uint8_t* line = in.data + (y0 + n) * source_width;
      float* p = interleaved.data() + n;
      for (std::size_t x = 0; x < source_width; ++x) p[x * kLines] = float(line[x]);
    }
    for (std::size_t x = 0; x < destination_width; ++x) {
      const float* p = interleaved.data() + across.first[x] * kLines;
      const float* w = across.weights.data() + x * across.per_output;
      float sum[kLines] = {};
      for (std::size_t t = 0; t < across.per_output; ++t) {
        for (std::size_t n = 0; n < kLines; ++n) sum[n] += w[t] * p[t * kLines + n];
      }
      std::memcpy(sums.data() + x * kLines, sum, sizeof sum);
    }
    for (std::size_t n = 0; n < lines; ++n) {
      float* o = rows.data() + (y0 + n) * destination_width;
      const float* c = sums.data() + n;
      for (std::size_t x = 0; x < destination_width; ++x) o[x] = c[x * kLines];
    }
  }
  std::vector<float> sum(destination_width);
  for (std::size_t y = 0; y < destination_height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    const float* w = down.weights.data() + y * down.per_output;
    for (std::size_t t = 0; t < down.per_output; ++t) {
      const float* row = rows.data() + (down.first[y] + t) * destination_width;
      for (std::size_t x = 0; x < destination_width; ++x) sum[x] += w[t] * row[x];
    }
    std::uint8_t* o = out.data + y * destination_width;
    for (std::size_t x = 0; x < destination_width; ++x) o[x] = std::uint8_t(std::clamp(sum[x] + 0.5f, 0.0f, 255.0f));
  }
  return true;
}

}  // namespace corvelin::planes
