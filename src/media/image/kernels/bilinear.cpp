#include "media/image/kernels/bilinear.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "core/numeric/saturating.h"
#include "media/image/kernels/float_ops.h"
#include "media/image/kernels/half_float.h"
#include "media/image/kernels/nv12_read.h"
#include "media/image/kernels/texel_lanes.h"
#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {

const std::array<float, 256>& unorm8_table() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(i) / 255.0f;
    return t;
  }();
  return table;
}

namespace {

// Texel i of a texture of storage S.
template <TexelStorage S>
Vec4 load_at(const TexelSource& t, std::size_t i) {
  const auto& u = unorm8_table();
  if constexpr (S == TexelStorage::f32) {
    const float* p = static_cast<const float*>(t.data) + i * 4;
    return {p[0], p[1], p[2], p[3]};
  } else if constexpr (S == TexelStorage::f16) {
    const std::uint16_t* p = static_cast<const std::uint16_t*>(t.data) + i * 4;
    return {from_half_bits(p[0]), from_half_bits(p[1]), from_half_bits(p[2]), from_half_bits(p[3])};
  } else if constexpr (S == TexelStorage::rgba8) {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(t.data) + i * 4;
    return {u[p[0]], u[p[1]], u[p[2]], u[p[3]]};
  } else if constexpr (S == TexelStorage::bgra8) {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(t.data) + i * 4;
    return {u[p[2]], u[p[1]], u[p[0]], u[p[3]]};
  } else if constexpr (S == TexelStorage::r8) {
    return {u[static_cast<const std::uint8_t*>(t.data)[i]], 0, 0, 1};
  } else if constexpr (S == TexelStorage::planes420) {
    const Vec4 v = nv12_at(*static_cast<const Nv12Planes*>(t.data), static_cast<std::int64_t>(i % t.width),
                           static_cast<std::int64_t>(i / t.width));
    return {half_store(v[0]), half_store(v[1]), half_store(v[2]), half_store(v[3])};
  } else if constexpr (S == TexelStorage::ycbcr16) {
    return ycbcr16_at(t, static_cast<std::uint32_t>(i % t.width), static_cast<std::uint32_t>(i / t.width));
  } else {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(t.data) + i * 2;
    return {u[p[0]], u[p[1]], 0, 1};
  }
}

Vec4 load(const TexelSource& t, std::int64_t x, std::int64_t y) {
  if (t.fault != nullptr && (x < 0 || y < 0 || x >= t.width || y >= t.height)) {
    t.fault->store(true, std::memory_order_relaxed);
    return {};
  }
  const auto i = static_cast<std::size_t>(y) * t.width + static_cast<std::size_t>(x);
  switch (t.storage) {
    case TexelStorage::f32: return load_at<TexelStorage::f32>(t, i);
    case TexelStorage::f16: return load_at<TexelStorage::f16>(t, i);
    case TexelStorage::rgba8: return load_at<TexelStorage::rgba8>(t, i);
    case TexelStorage::bgra8: return load_at<TexelStorage::bgra8>(t, i);
    case TexelStorage::r8: return load_at<TexelStorage::r8>(t, i);
    case TexelStorage::rg8: return load_at<TexelStorage::rg8>(t, i);
    case TexelStorage::planes420: return load_at<TexelStorage::planes420>(t, i);
    case TexelStorage::ycbcr16: return load_at<TexelStorage::ycbcr16>(t, i);
  }
  return {};
}

// A fraction taken to the nearest 1/256, as filtering hardware weighs texels; a point at infinity has no
// fraction and reads one texel.
float fraction(float f) { return std::isfinite(f) ? std::nearbyint(f * 256.0f) / 256.0f : 0.0f; }

std::int64_t index_of(float base) { return saturating_cast<std::int32_t>(base); }

// Canvas units to texels: a division, or for a power of two the multiplication by its reciprocal, which
// rounds to the same value.
struct Scale {
  float units = 1;
  float reciprocal = 0;  // 0 unless exact

  float in_texels(float v) const { return reciprocal != 0 ? v * reciprocal : v / units; }
};

Scale scale_of(float units) {
  int exponent = 0;
  const bool power_of_two = std::isfinite(units) && units > 0 && std::frexp(units, &exponent) == 0.5f;
  return {units, power_of_two ? 1 / units : 0.0f};
}

// A coordinate in texels split into the texel at or below it and the fraction past it taken to 1/256.
struct Split {
  std::int64_t index;
  float fraction;
};

// Far points (and NaN) need library calls; kept out of line so that split itself inlines into every read.
[[gnu::noinline]] Split split_far(float u) {
  const float base = std::floor(u);
  return {index_of(base), fraction(u - base)};
}

inline Split split(float u) {
  if (std::fabs(u) < 4194304.0f) {
    // floor and round-to-nearest-even without library calls, exact in this range.
    const auto whole = static_cast<std::int32_t>(u);
    const auto below = static_cast<float>(whole) > u ? whole - 1 : whole;
    const float f = u - static_cast<float>(below);
    return {below, ((f * 256.0f + 8388608.0f) - 8388608.0f) / 256.0f};
  }
  return split_far(u);
}

}  // namespace

float unorm8(std::uint8_t byte) { return unorm8_table()[byte]; }

std::array<float, 2> texel_coordinates(const Placement& at, float x, float y) {
  return {scale_of(at.units_x).in_texels(x - at.origin_x) - 0.5f,
          scale_of(at.units_y).in_texels(y - at.origin_y) - 0.5f};
}

Vec4 texel(const TexelSource& t, std::int64_t x, std::int64_t y, bool clear_edge) {
  if (t.empty()) return {};
  const std::int64_t w = t.width;
  const std::int64_t h = t.height;
  if (clear_edge) {
    if (x < 0 || y < 0 || x >= w || y >= h) return {};
    return load(t, x, y);
  }
  return load(t, std::clamp<std::int64_t>(x, 0, w - 1), std::clamp<std::int64_t>(y, 0, h - 1));
}

namespace {

// Lanes first … last − 1 of out from the picture's texels x, x + 1, … of row y, all inside it: the row
// converted as its conversion pass converts it, and stored as that pass's texture would store it.
CORVELIN_VECTOR_CLONES
void planes_run(const TexelSource& t, std::int64_t x, std::int64_t y, int first, int last, Pixels& out) {
  const auto& planes = *static_cast<const Nv12Planes*>(t.data);
  const int n = last - first;
  // Each loop reads and writes one array, or two that cannot overlap, so that it vectorises.
  if (first == 0) {
    nv12_row(planes, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), n, out);
    for (auto& channel : out.c) {
      for (int i = 0; i < n; ++i) channel[i] = half_store(channel[i]);
    }
    return;
  }
  Pixels run;
  nv12_row(planes, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), n, run);
  for (int ch = 0; ch < 4; ++ch) {
    float* to = out.c[ch] + first;
    const float* from = run.c[ch];
    for (int i = 0; i < n; ++i) to[i] = half_store(from[i]);
  }
}

}  // namespace

CORVELIN_VECTOR_CLONES
void texel_row(const TexelSource& t, std::int64_t x0, std::int64_t y, int n, bool clear_edge, Pixels& out) {
  const std::int64_t w = t.width;
  const bool row_outside = t.empty() || (clear_edge && (y < 0 || y >= static_cast<std::int64_t>(t.height)));
  // The lanes that fall inside the texture are loaded in one run; the others follow the edge rule.
  const std::int64_t first = row_outside ? n : std::clamp<std::int64_t>(-x0, 0, n);
  const std::int64_t last = row_outside ? n : std::clamp<std::int64_t>(w - x0, first, n);
  // Past a clear edge every lane is transparent, and past a repeated one every lane on a side repeats the same
  // edge texel: either is written in one go, not texel by texel.
  const auto past_edge = [&](std::int64_t from, std::int64_t to) {
    if (from >= to) return;
    const Vec4 v = clear_edge || t.empty() ? Vec4{} : texel(t, x0 + from, y, false);
    for (int ch = 0; ch < 4; ++ch) std::fill(out.c[ch] + from, out.c[ch] + to, v[ch]);
  };
  past_edge(0, first);
  if (first < last && t.storage == TexelStorage::f32 && t.fault == nullptr) {
    const std::int64_t row = std::clamp<std::int64_t>(y, 0, static_cast<std::int64_t>(t.height) - 1);
    const float* p = static_cast<const float*>(t.data) +
                     (static_cast<std::size_t>(row) * t.width + static_cast<std::size_t>(x0 + first)) * 4;
    // A texel's four channels in one go: the vectoriser then reads the run once and deals the channels out,
    // where a loop per channel would read the whole run four times.
    for (std::int64_t i = first; i < last; ++i) {
      const float* at = p + (i - first) * 4;
      const float r = at[0], g = at[1], b = at[2], a = at[3];
      out.c[0][i] = r;
      out.c[1][i] = g;
      out.c[2][i] = b;
      out.c[3][i] = a;
    }
  } else if (first < last && t.storage == TexelStorage::planes420 && t.fault == nullptr) {
    planes_run(t, x0 + first, std::clamp<std::int64_t>(y, 0, static_cast<std::int64_t>(t.height) - 1),
               static_cast<int>(first), static_cast<int>(last), out);
  } else if (first < last && t.storage == TexelStorage::ycbcr16 && t.fault == nullptr) {
    ycbcr16_run(t, static_cast<std::uint32_t>(x0 + first),
                static_cast<std::uint32_t>(std::clamp<std::int64_t>(y, 0, static_cast<std::int64_t>(t.height) - 1)),
                static_cast<int>(first), static_cast<int>(last), out);
  } else {
    for (std::int64_t i = first; i < last; ++i) set_lane(out, static_cast<int>(i), texel(t, x0 + i, y, clear_edge));
  }
  past_edge(last, n);
}

namespace {

void set_lane(Pixels& p, int i, TexelLanes v) {
  for (int ch = 0; ch < 4; ++ch) p.c[ch][i] = v[ch];
}

template <TexelStorage S>
TexelLanes load_lanes(const TexelSource& t, std::size_t i) {
  if constexpr (S == TexelStorage::f32) {
    TexelLanes v;
    std::memcpy(&v, static_cast<const float*>(t.data) + i * 4, sizeof v);
    return v;
  } else {
    return lanes_of(load_at<S>(t, i));
  }
}

// The bilinear read of each point, a texel being given by fetch(x, y).
template <class Fetch>
CORVELIN_VECTOR_CLONES void bilinear_points(const Placement& at, const float* x, const float* y, int n, Pixels& out,
                                            Fetch fetch) {
  const Scale sx = scale_of(at.units_x);
  const Scale sy = scale_of(at.units_y);
  for (int i = 0; i < n; ++i) {
    const float ux = sx.in_texels(x[i] - at.origin_x) - 0.5f;
    const float uy = sy.in_texels(y[i] - at.origin_y) - 0.5f;
    const Split px = split(ux);
    const Split py = split(uy);
    const float fx = px.fraction;
    const float fy = py.fraction;
    const std::int64_t cx = px.index;
    const std::int64_t cy = py.index;
    TexelLanes v;
    if (fy == 0 && fx == 0) {
      v = fetch(cx, cy);
    } else if (fy == 0) {
      v = mix(fetch(cx, cy), fetch(cx + 1, cy), fx);
    } else if (fx == 0) {
      v = mix(fetch(cx, cy), fetch(cx, cy + 1), fy);
    } else {
      const TexelLanes low = mix(fetch(cx, cy), fetch(cx + 1, cy), fx);
      const TexelLanes high = mix(fetch(cx, cy + 1), fetch(cx + 1, cy + 1), fx);
      v = mix(low, high, fy);
    }
    set_lane(out, i, v);
  }
}

// Whether every point reads only texels outside the texture. A point weighs the texels at floor(u) and
// floor(u) + 1 along each axis (u in texels, as bilinear_points works it out), both outside when u < −1 or
// u ≥ the side; a NaN point reads a texel inside.
bool all_outside(const TexelSource& t, const Placement& at, const float* x, const float* y, int n) {
  const Scale sx = scale_of(at.units_x);
  const Scale sy = scale_of(at.units_y);
  const auto w = static_cast<float>(t.width);
  const auto h = static_cast<float>(t.height);
  int inside = 0;
  for (int i = 0; i < n; ++i) {
    const float ux = sx.in_texels(x[i] - at.origin_x) - 0.5f;
    const float uy = sy.in_texels(y[i] - at.origin_y) - 0.5f;
    const bool outside = ux < -1 || ux >= w || uy < -1 || uy >= h;
    inside |= outside ? 0 : 1;
  }
  return inside == 0;
}

// Row r of the texture read across at the texels cx[i] and cx[i] + 1, weighed by fx[i] (one texel where
// fx[i] is 0), into lane i of out: the first half of bilinear_points for a row of points.
template <TexelStorage S>
CORVELIN_VECTOR_CLONES void across_row(const TexelSource& t, const std::int32_t* cx, const float* fx, std::int64_t r,
                                       int n, bool clear_edge, Pixels& out) {
  const std::int64_t w = t.width;
  const std::int64_t h = t.height;
  if (clear_edge && (r < 0 || r >= h)) return clear(out, n);
  const std::size_t base = static_cast<std::size_t>(std::clamp<std::int64_t>(r, 0, h - 1)) * t.width;
  std::int32_t lo = cx[0];
  std::int32_t hi = cx[0];
  for (int i = 1; i < n; ++i) {
    lo = std::min(lo, cx[i]);
    hi = std::max(hi, cx[i]);
  }
  if (lo >= 0 && std::int64_t{hi} + 1 < w) {
    // Both texels of every lane lie inside the row: no edge rule to apply.
    for (int i = 0; i < n; ++i) {
      const std::size_t at = base + static_cast<std::size_t>(cx[i]);
      const TexelLanes a = load_lanes<S>(t, at);
      set_lane(out, i, fx[i] == 0 ? a : mix(a, load_lanes<S>(t, at + 1), fx[i]));
    }
    return;
  }
  const auto fetch = [&](std::int64_t tx) -> TexelLanes {
    if (clear_edge && (tx < 0 || tx >= w)) return TexelLanes{};
    return load_lanes<S>(t, base + static_cast<std::size_t>(std::clamp<std::int64_t>(tx, 0, w - 1)));
  };
  for (int i = 0; i < n; ++i) {
    const TexelLanes a = fetch(cx[i]);
    set_lane(out, i, fx[i] == 0 ? a : mix(a, fetch(std::int64_t{cx[i]} + 1), fx[i]));
  }
}

// Rows weighed across, kept by each thread for the reads after them: a magnified texture's row is read for
// two or three target rows in a row. An entry holds everything its values follow from: the texture's texels
// (by address and stamp), the texture row, the edge rule and each lane's texel coordinate across.
struct AcrossEntry {
  const void* data = nullptr;
  std::uint64_t stamp = 0;
  std::int64_t row = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int n = 0;
  TexelStorage storage = TexelStorage::f32;
  bool clear_edge = false;
  alignas(64) float u[kLanes];
  Pixels values;
};

// Slots come in columns of four, one for each of four rows in a row, so that the two rows one read weighs
// never take each other's place and the rows of the reads just before are still there. Spans along a
// target row take neighbouring columns: a span's column counts its first texel in span widths.
constexpr std::size_t kAcrossColumns = 64;
constexpr std::size_t kAcrossRows = 4;

struct AcrossCache {
  std::array<AcrossEntry, kAcrossColumns * kAcrossRows> entries;
};

AcrossEntry& across_slot(const TexelSource& t, const std::int32_t* cx, int n, std::int64_t r) {
  thread_local std::unique_ptr<AcrossCache> cache;
  if (cache == nullptr) cache = std::make_unique<AcrossCache>();
  const std::int64_t first = std::min(cx[0], cx[n - 1]);
  const std::int64_t width =
      std::max<std::int64_t>(std::int64_t{cx[0]} - cx[n - 1], std::int64_t{cx[n - 1]} - cx[0]) + 1;
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(t.data));
  const std::uint64_t column =
      static_cast<std::uint64_t>(first / width) + ((address >> 6) * 0x9E3779B97F4A7C15ull >> 58);
  const auto row = static_cast<std::uint64_t>(r) % kAcrossRows;
  return cache->entries[static_cast<std::size_t>(column % kAcrossColumns) * kAcrossRows + row];
}

// Row r read across as across_row gives it, from this thread's entries when an earlier read of the same draw
// already weighed it, else worked out into scratch (a texture without a stamp) or into an entry.
template <TexelStorage S>
const Pixels& across_kept(const TexelSource& t, const float* u, const std::int32_t* cx, const float* fx, std::int64_t r,
                          int n, bool clear_edge, Pixels& scratch) {
  if (t.stamp == 0) {
    across_row<S>(t, cx, fx, r, n, clear_edge, scratch);
    return scratch;
  }
  AcrossEntry& e = across_slot(t, cx, n, r);
  const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(n);
  if (e.stamp == t.stamp && e.data == t.data && e.row == r && e.n == n && e.clear_edge == clear_edge &&
      e.storage == S && e.width == t.width && e.height == t.height && std::memcmp(e.u, u, bytes) == 0) {
    return e.values;
  }
  across_row<S>(t, cx, fx, r, n, clear_edge, e.values);
  e.data = t.data;
  e.stamp = t.stamp;
  e.row = r;
  e.width = t.width;
  e.height = t.height;
  e.n = n;
  e.storage = S;
  e.clear_edge = clear_edge;
  std::memcpy(e.u, u, bytes);
  return e.values;
}

// bilinear_points for points that share one y, as a row of the target gives them: the fractions across are
// worked out once a lane, the one down once for the span, and each of the two texture rows is read across
// before the rows are weighed together. The same f32 operations in the same order as bilinear_points, so
// the same bits: where fy is 0 only the lower row is read, and where fx is 0 only texel cx of each.
template <TexelStorage S>
CORVELIN_VECTOR_CLONES void bilinear_row(const TexelSource& t, const Placement& at, const float* x, float y, int n,
                                         bool clear_edge, Pixels& out) {
  const Scale sx = scale_of(at.units_x);
  const Scale sy = scale_of(at.units_y);
  const Split py = split(sy.in_texels(y - at.origin_y) - 0.5f);
  alignas(64) float u[kLanes];
  if (sx.reciprocal != 0) {
    for (int i = 0; i < n; ++i) u[i] = (x[i] - at.origin_x) * sx.reciprocal - 0.5f;
  } else {
    for (int i = 0; i < n; ++i) u[i] = (x[i] - at.origin_x) / sx.units - 0.5f;
  }
  int far = 0;
  for (int i = 0; i < n; ++i) far |= std::fabs(u[i]) < 4194304.0f ? 0 : 1;
  alignas(64) std::int32_t cx[kLanes];
  alignas(64) float fx[kLanes];
  if (far == 0) {
    // split() without its far branch, so that the loop runs on whole registers.
    for (int i = 0; i < n; ++i) {
      const auto whole = static_cast<std::int32_t>(u[i]);
      const std::int32_t below = whole - static_cast<std::int32_t>(static_cast<float>(whole) > u[i]);
      const float f = u[i] - static_cast<float>(below);
      cx[i] = below;
      fx[i] = ((f * 256.0f + 8388608.0f) - 8388608.0f) / 256.0f;
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const Split px = split(u[i]);
      cx[i] = static_cast<std::int32_t>(px.index);
      fx[i] = px.fraction;
    }
  }
  const Pixels& low = across_kept<S>(t, u, cx, fx, py.index, n, clear_edge, out);
  if (py.fraction == 0) {
    if (&low != &out) {
      for (int ch = 0; ch < 4; ++ch) std::memcpy(out.c[ch], low.c[ch], sizeof(float) * static_cast<std::size_t>(n));
    }
    return;
  }
  Pixels scratch;
  const Pixels& high = across_kept<S>(t, u, cx, fx, py.index + 1, n, clear_edge, scratch);
  const float fy = py.fraction;
  const float keep = 1 - fy;
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < n; ++i) out.c[ch][i] = low.c[ch][i] * keep + high.c[ch][i] * fy;
  }
}

// Whether every point has the same y, a finite one.
bool one_row(const float* y, int n) {
  int differ = 0;
  for (int i = 1; i < n; ++i) differ |= y[i] == y[0] ? 0 : 1;
  return differ == 0 && std::isfinite(y[0]);
}

// texel() for a texture of storage S read without checks, the storage chosen once for the whole span.
template <TexelStorage S>
CORVELIN_VECTOR_CLONES void bilinear_as(const TexelSource& t, const Placement& at, const float* x, const float* y,
                                        int n, bool clear_edge, Pixels& out, bool rows) {
  // Layers placed on part of the picture are read across all of it; where a span misses the texture, a clear
  // edge makes every read transparent.
  if (clear_edge && all_outside(t, at, x, y, n)) return clear(out, n);
  if (rows && one_row(y, n)) return bilinear_row<S>(t, at, x, y[0], n, clear_edge, out);
  const std::int64_t w = t.width;
  const std::int64_t h = t.height;
  bilinear_points(at, x, y, n, out, [&](std::int64_t tx, std::int64_t ty) -> TexelLanes {
    if (clear_edge && (tx < 0 || ty < 0 || tx >= w || ty >= h)) return TexelLanes{};
    const auto i = static_cast<std::size_t>(std::clamp<std::int64_t>(ty, 0, h - 1)) * t.width +
                   static_cast<std::size_t>(std::clamp<std::int64_t>(tx, 0, w - 1));
    return load_lanes<S>(t, i);
  });
}

void read_texture(const TexelSource& t, const Placement& at, const float* x, const float* y, int n, bool clear_edge,
                  Pixels& out, bool rows) {
  if (t.empty()) return clear(out, n);
  // A two-plane picture is converted texel by texel wherever it is weighed, which is slow: the frame compiler
  // only reads one on its grid, where texel_row converts whole runs. So is a ycbcr16 one.
  if (t.fault != nullptr || t.storage == TexelStorage::planes420 || t.storage == TexelStorage::ycbcr16) {
    return bilinear_points(at, x, y, n, out,
                           [&](std::int64_t tx, std::int64_t ty) { return lanes_of(texel(t, tx, ty, clear_edge)); });
  }
  switch (t.storage) {
    case TexelStorage::f32: return bilinear_as<TexelStorage::f32>(t, at, x, y, n, clear_edge, out, rows);
    case TexelStorage::f16: return bilinear_as<TexelStorage::f16>(t, at, x, y, n, clear_edge, out, rows);
    case TexelStorage::rgba8: return bilinear_as<TexelStorage::rgba8>(t, at, x, y, n, clear_edge, out, rows);
    case TexelStorage::bgra8: return bilinear_as<TexelStorage::bgra8>(t, at, x, y, n, clear_edge, out, rows);
    case TexelStorage::r8: return bilinear_as<TexelStorage::r8>(t, at, x, y, n, clear_edge, out, rows);
    case TexelStorage::rg8: return bilinear_as<TexelStorage::rg8>(t, at, x, y, n, clear_edge, out, rows);
    case TexelStorage::planes420:
    case TexelStorage::ycbcr16: return;  // read above
  }
}

}  // namespace

void tex_read(const TexelSource& t, const Placement& at, const float* x, const float* y, int n, bool clear_edge,
              Pixels& out) {
  read_texture(t, at, x, y, n, clear_edge, out, true);
}

void tex_read_pointwise(const TexelSource& t, const Placement& at, const float* x, const float* y, int n,
                        bool clear_edge, Pixels& out) {
  read_texture(t, at, x, y, n, clear_edge, out, false);
}

}  // namespace corvelin::image
