#include "media/image/kernels/nv12_read.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/numeric/saturating.h"
#include "media/image/kernels/float_ops.h"
#include "media/image/kernels/half_float.h"
#include "media/image/kernels/halving.h"
#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {

namespace {

// Where the chroma of a luma row or column lies between two chroma texels: the first and the fraction.
struct ChromaAt {
  std::int64_t first;
  float fraction;
};

ChromaAt chroma_at(std::int64_t luma) {
  const float u = (static_cast<float>(luma) + 0.5f) / 2 - 0.5f;
  const float base = std::floor(u);
  return {saturating_cast<std::int32_t>(base), u - base};
}

std::int64_t source_row(const Vec4& conversion, std::int64_t y0) {
  return saturating_cast<std::int32_t>(conversion[3]) - 1 - y0;
}

// A texel index held inside a plane side; always inlined, as it runs for every byte a span gathers.
[[gnu::always_inline]] inline std::int64_t clamped(std::int64_t v, std::uint32_t size) {
  return std::clamp<std::int64_t>(v, 0, size - 1);
}

// Y′ of every luma byte as ycbcr_converted() works it out from the byte's unorm8 value: video range, then full range.
const std::array<std::array<float, 256>, 2>& luma_values() {
  static const auto table = [] {
    std::array<std::array<float, 256>, 2> t{};
    for (std::size_t b = 0; b < 256; ++b) {
      const float luma = 255.0f * unorm8_table()[b];
      t[0][b] = (luma - 16) / 219;
      t[1][b] = luma / 255;
    }
    return t;
  }();
  return table;
}

}  // namespace

// A block at a time: the values are dealt out of their interleaved planes first and the texels interleaved last,
// so that the conversion between runs on whole registers.
CORVELIN_VECTOR_CLONES
void ycbcr_16_row(const Vec4& conversion, const std::uint16_t* luma, const std::uint16_t* chroma, std::size_t n,
                  float* rgba) {
  constexpr std::size_t kBlock = 32;
  alignas(64) float y[kBlock], cb[kBlock], cr[kBlock], r[kBlock], g[kBlock], b[kBlock];
  for (std::size_t start = 0; start < n; start += kBlock) {
    const std::size_t m = std::min(kBlock, n - start);
    const std::uint16_t* l = luma + start;
    const std::uint16_t* c = chroma + 2 * start;
    for (std::size_t i = 0; i < m; ++i) {
      y[i] = l[i] / 256.0f;
      cb[i] = c[2 * i] / 256.0f;
      cr[i] = c[2 * i + 1] / 256.0f;
    }
    for (std::size_t i = 0; i < m; ++i) {
      const Vec4 converted = ycbcr_converted(conversion, y[i], cb[i], cr[i]);
      r[i] = converted[0];
      g[i] = converted[1];
      b[i] = converted[2];
    }
    float* out = rgba + 4 * start;
    for (std::size_t i = 0; i < m; ++i) {
      out[4 * i] = r[i];
      out[4 * i + 1] = g[i];
      out[4 * i + 2] = b[i];
      out[4 * i + 3] = 1.0f;
    }
  }
}

namespace {

struct Ycbcr16View {
  const Ycbcr16Header& header;
  const std::uint16_t* luma;
  const std::uint16_t* chroma;
};

Ycbcr16View ycbcr16_view(const TexelSource& t) {
  const auto* bytes = static_cast<const std::uint8_t*>(t.data);
  const auto* luma = reinterpret_cast<const std::uint16_t*>(bytes + sizeof(Ycbcr16Header));
  return {*reinterpret_cast<const Ycbcr16Header*>(bytes), luma, luma + std::size_t{t.width} * t.height};
}

}  // namespace

Vec4 ycbcr16_at(const TexelSource& t, std::uint32_t x, std::uint32_t y) {
  const Ycbcr16View v = ycbcr16_view(t);
  const std::size_t i = std::size_t{t.height - 1 - y} * t.width + x;
  const Vec4 c =
      ycbcr_converted(v.header.conversion, v.luma[i] / 256.0f, v.chroma[2 * i] / 256.0f, v.chroma[2 * i + 1] / 256.0f);
  const float weight = edge_weight(v.header.edges, x, y, t.width, t.height);
  return {c[0] * weight, c[1] * weight, c[2] * weight, c[3] * weight};
}

// As ycbcr_16_row does it: the values dealt out of their planes first, so that the conversion runs on whole
// registers, and only the texels whose edge weight is not 1 weighed afterwards (x times 1 is x, bit for bit).
CORVELIN_VECTOR_CLONES
void ycbcr16_run(const TexelSource& t, std::uint32_t x, std::uint32_t y, int first, int last, Pixels& out) {
  const Ycbcr16View v = ycbcr16_view(t);
  const std::size_t row = std::size_t{t.height - 1 - y} * t.width + x;
  const std::uint16_t* l = v.luma + row;
  const std::uint16_t* c = v.chroma + 2 * row;
  const Vec4 conversion = v.header.conversion;
  const int n = last - first;
  alignas(64) float luma[kLanes], cb[kLanes], cr[kLanes];
  for (int k = 0; k < n; ++k) {
    luma[k] = l[k] / 256.0f;
    cb[k] = c[2 * k] / 256.0f;
    cr[k] = c[2 * k + 1] / 256.0f;
  }
  float* r = out.c[0] + first;
  float* g = out.c[1] + first;
  float* b = out.c[2] + first;
  float* a = out.c[3] + first;
  for (int k = 0; k < n; ++k) {
    const Vec4 rgb = ycbcr_converted(conversion, luma[k], cb[k], cr[k]);
    r[k] = rgb[0];
    g[k] = rgb[1];
    b[k] = rgb[2];
    a[k] = rgb[3];
  }
  const Vec4 edges = v.header.edges;
  const auto weigh = [&](int k) {
    const float weight = edge_weight(edges, x + static_cast<std::uint32_t>(k), y, t.width, t.height);
    r[k] *= weight;
    g[k] *= weight;
    b[k] *= weight;
    a[k] *= weight;
  };
  const bool edge_row = y == 0 || y + 1 == t.height;
  if (edge_row) {
    for (int k = 0; k < n; ++k) weigh(k);
    return;
  }
  // The first and last columns where the run reaches them, each once (a one-texel picture's is both).
  if (n <= 0) return;
  if (x == 0) weigh(0);
  if (x + static_cast<std::uint32_t>(n) == t.width && (n > 1 || x != 0)) weigh(n - 1);
}

Vec4 nv12_at(const Nv12Planes& planes, std::int64_t x, std::int64_t y0) {
  const std::int64_t y = source_row(planes.conversion, y0);
  const float luma = 255.0f * texel(planes.luma, x, y, false)[0];
  const ChromaAt cx = chroma_at(x);
  const ChromaAt cy = chroma_at(y);
  const auto at = [&](std::int64_t dx, std::int64_t dy) {
    return texel(planes.chroma, cx.first + dx, cy.first + dy, false);
  };
  const Vec4 c00 = at(0, 0), c10 = at(1, 0), c01 = at(0, 1), c11 = at(1, 1);
  const float fx = cx.fraction;
  const float fy = cy.fraction;
  const float cb = 255.0f * mix(mix(c00[0], c10[0], fx), mix(c01[0], c11[0], fx), fy);
  const float cr = 255.0f * mix(mix(c00[1], c10[1], fx), mix(c01[1], c11[1], fx), fy);
  return ycbcr_converted(planes.conversion, luma, cb, cr);
}

CORVELIN_VECTOR_CLONES
void nv12_row(const Nv12Planes& planes, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  const TexelSource& luma = planes.luma;
  const TexelSource& chroma = planes.chroma;
  if (luma.empty() || chroma.empty() || luma.storage != TexelStorage::r8 || chroma.storage != TexelStorage::rg8 ||
      luma.fault != nullptr || chroma.fault != nullptr) {
    for (int i = 0; i < n; ++i) set_lane(out, i, nv12_at(planes, x0 + static_cast<std::uint32_t>(i), y));
    return;
  }
  // The same values as nv12_at, with what a row shares worked out once and the bytes read directly. The
  // bytes of a span are gathered first and converted in loops free of calls and branches, which vectorise;
  // every value goes through the same f32 operations as nv12_at.
  const std::int64_t row = source_row(planes.conversion, y);
  const ChromaAt cy = chroma_at(row);
  const auto* luma_row = static_cast<const std::uint8_t*>(luma.data) + clamped(row, luma.height) * luma.width;
  const auto* chroma_data = static_cast<const std::uint8_t*>(chroma.data);
  const std::uint8_t* upper = chroma_data + clamped(cy.first, chroma.height) * chroma.width * 2;
  const std::uint8_t* lower = chroma_data + clamped(cy.first + 1, chroma.height) * chroma.width * 2;
  // Y′ of each lane and the chroma of the span's columns, upper and lower row. The bytes are gathered first
  // (each chroma column once, held inside the plane); the chroma bytes are turned to floats in a loop that
  // vectorises, through the very f32 division of unorm8_table.
  const auto [kr, kb, full, height] = planes.conversion;
  // Lanes past n are converted with the rest and never copied out; they are zeroed (rather than every array
  // cleared up front, which cost a sixth of the conversion) so that no lane reads an unset byte.
  alignas(64) std::uint8_t luma_bytes[kLanes];
  std::fill(luma_bytes + std::clamp(n, 0, kLanes), luma_bytes + kLanes, std::uint8_t{0});
  if (std::int64_t{x0} + n <= std::int64_t{luma.width}) {
    std::copy_n(luma_row + x0, n, luma_bytes);
  } else {
    for (int i = 0; i < n; ++i) luma_bytes[i] = luma_row[clamped(std::int64_t{x0} + i, luma.width)];
  }
  // chroma_at(x) for a texel column x, exact in f32 below 2^22: x / 2 − 0.25, so lane i reads columns
  // (x − 1) >> 1 and the one after, at 0.75 for even x and 0.25 for odd; counted from the span's first
  // column that is (i + odd_start) >> 1 with odd_start 1 when x0 is even.
  constexpr int kColumns = kLanes / 2 + 2;
  const std::int64_t first_column = (std::int64_t{x0} - 1) >> 1;
  const int columns = static_cast<int>(((std::int64_t{x0} + n - 2) >> 1) + 2 - first_column);
  alignas(64) std::uint8_t column_bytes[4][kColumns];  // Cb upper, Cb lower, Cr upper, Cr lower
  for (auto& bytes : column_bytes)
    std::fill(bytes + std::clamp(columns, 0, kColumns), bytes + kColumns, std::uint8_t{0});
  if (first_column >= 0 && first_column + columns <= std::int64_t{chroma.width}) {
    // Inside the plane, as all but a row's first and last spans are: the pairs are dealt out with no
    // clamping, in a loop that vectorises.
    const std::uint8_t* upper_pairs = upper + 2 * first_column;
    const std::uint8_t* lower_pairs = lower + 2 * first_column;
    for (int j = 0; j < columns; ++j) {
      column_bytes[0][j] = upper_pairs[2 * j];
      column_bytes[1][j] = lower_pairs[2 * j];
      column_bytes[2][j] = upper_pairs[2 * j + 1];
      column_bytes[3][j] = lower_pairs[2 * j + 1];
    }
  } else {
    for (int j = 0; j < columns; ++j) {
      const std::int64_t at = 2 * clamped(first_column + j, chroma.width);
      column_bytes[0][j] = upper[at];
      column_bytes[1][j] = lower[at];
      column_bytes[2][j] = upper[at + 1];
      column_bytes[3][j] = lower[at + 1];
    }
  }
  alignas(64) float column[4][kColumns];
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < kColumns; ++j) column[k][j] = static_cast<float>(column_bytes[k][j]) / 255.0f;
  }
  // Lanes of even x read columns j − 1 and j at 0.75 and lanes of odd x columns j and j + 1 at 0.25: both are
  // worked out for every column, as nv12_at does them (across, then down, then scaled), and dealt to the lanes.
  const float fy = cy.fraction;
  const float chroma_scale = full > 0.5f ? 254.0f : 224.0f;
  // Every column but the last is worked out, and no lane reads past column kLanes / 2.
  alignas(64) float at_even[2][kColumns];  // Pb, Pr of an even-x lane reading columns j, j + 1
  alignas(64) float at_odd[2][kColumns];   // the same for an odd-x lane
  for (int c = 0; c < 2; ++c) {
    const float* upper_values = column[2 * c];
    const float* lower_values = column[2 * c + 1];
    for (int j = 0; j + 1 < kColumns; ++j) {
      const float even = 255.0f * mix(mix(upper_values[j], upper_values[j + 1], 0.75f),
                                      mix(lower_values[j], lower_values[j + 1], 0.75f), fy);
      const float odd = 255.0f * mix(mix(upper_values[j], upper_values[j + 1], 0.25f),
                                     mix(lower_values[j], lower_values[j + 1], 0.25f), fy);
      at_even[c][j] = (even - 128) / chroma_scale;
      at_odd[c][j] = (odd - 128) / chroma_scale;
    }
  }
  // Lane i reads from column (i + odd_start) >> 1: with x0 even, lanes 2m and 2m + 1 take the even value of
  // column m and the odd one of column m + 1; with x0 odd, the odd and the even value of column m.
  const bool even_start = (x0 & 1) == 0;
  const float(&first)[2][kColumns] = even_start ? at_even : at_odd;
  const float(&second)[2][kColumns] = even_start ? at_odd : at_even;
  const int step = even_start ? 1 : 0;
  alignas(64) float yp[kLanes];
  alignas(64) float pb[kLanes];
  alignas(64) float pr[kLanes];
  // Looked up: cheaper than two divisions a lane.
  const std::array<float, 256>& luma_value = luma_values()[full > 0.5f ? 1 : 0];
  for (int i = 0; i < kLanes; ++i) yp[i] = luma_value[luma_bytes[i]];
  for (int m = 0; m < kLanes / 2; ++m) {
    pb[2 * m] = first[0][m];
    pb[2 * m + 1] = second[0][m + step];
    pr[2 * m] = first[1][m];
    pr[2 * m + 1] = second[1][m + step];
  }
  // The conversion runs over every lane, a fixed count the compiler vectorises; lanes past n are not copied out.
  Pixels rgb;
  for (int i = 0; i < kLanes; ++i) {
    const float r = yp[i] + 2 * (1 - kr) * pr[i];
    const float b = yp[i] + 2 * (1 - kb) * pb[i];
    rgb.c[0][i] = r;
    rgb.c[1][i] = (yp[i] - kr * r - kb * b) / (1 - kr - kb);
    rgb.c[2][i] = b;
  }
  for (int ch = 0; ch < 3; ++ch) std::copy_n(rgb.c[ch], n, out.c[ch]);
  std::fill_n(out.c[3], n, 1.0f);
}

namespace {

// Sides of the levels of an axis: level k + 1 has half the texels of level k, rounded up.
std::array<std::uint32_t, kMaxLevelHalvings + 1> level_sides(std::uint32_t base, std::uint32_t levels) {
  std::array<std::uint32_t, kMaxLevelHalvings + 1> sides{};
  sides[0] = base;
  for (std::uint32_t k = 1; k <= levels; ++k) sides[k] = sides[k - 1] - sides[k - 1] / 2;
  return sides;
}

// r16 of the mean of a and b, as reduce_pairs takes each pair.
inline float level_mean(float a, float b) { return r16((a + b) * 0.5f); }

// A span whose boxes lie inside the base, laid out a channel at a time: every base row of the boxes is
// converted once, its values cut by r16 and halved along x level by level (a level's last odd texel
// pairing with itself, as level_indices repeats it), and the rows are met pairwise as they come, a
// binary counter keeping the partial means of each depth. reduce_pairs' tree over level_indices' order,
// the same f32 operations on the same values: the same bits.
// A converted picture is opaque, and the mean of ones is one at every depth (r16 keeps 1 exactly), so only the
// colour channels are halved and met; alpha is written as 1 at the end, the very bits the halving would give.
constexpr int kColours = 3;

// The colour channels' first n values of one set of arrays into another; a whole span's copy is of a size known
// here, which compiles to a few vector moves where a copy of n floats is a call.
template <std::size_t From, std::size_t To>
[[gnu::always_inline]] inline void copy_colours(const float (&from)[4][From], int n, float (&to)[4][To]) {
  static_assert(From >= kLanes && To >= kLanes);
  if (n == kLanes) {
    for (int ch = 0; ch < kColours; ++ch) std::copy_n(from[ch], kLanes, to[ch]);
  } else {
    for (int ch = 0; ch < kColours; ++ch) std::copy_n(from[ch], n, to[ch]);
  }
}

struct LevelSpan {
  static constexpr int kMostBase = kLanes << kMaxLevelHalvings;
  alignas(64) float row[4][kMostBase];
  alignas(64) float spare[4][kMostBase / 2];
  alignas(64) float partial[kMaxLevelHalvings][4][kLanes];
  alignas(64) float current[4][kLanes];
};

// values[0 … count) halved once into halved[0 … count / 2 rounded up): pairs of neighbours, and an odd last value
// with itself; each value is first cut by `cut` (r16 for converted values, nothing for a level's). The two arrays
// never overlap, so the loop vectorises.
template <typename Cut>
[[gnu::always_inline]] inline int halve_values(const float* values, int count, float* halved, Cut cut) {
  const int pairs = count / 2;
  for (int m = 0; m < pairs; ++m) halved[m] = level_mean(cut(values[2 * m]), cut(values[2 * m + 1]));
  if ((count & 1) != 0) halved[pairs] = level_mean(cut(values[count - 1]), cut(values[count - 1]));
  return pairs + (count & 1);
}

inline float as_it_is(float v) { return v; }

// A base row's run for the span, converted lane count by lane count, each value cut by r16 and, when the level
// halves along x, halved once straight from the conversion (a span's runs start on even texels, so each lane
// count's pairs are the run's); the later halvings go back and forth between the span's two rows.
CORVELIN_VECTOR_CLONES
void halve_across(const Nv12Planes& planes, std::uint32_t hx, std::uint32_t base_width, std::uint32_t x0,
                  std::uint32_t row, int n, LevelSpan& span) {
  const std::uint32_t start = x0 << hx;
  int count = static_cast<int>(std::min<std::uint32_t>(static_cast<std::uint32_t>(n) << hx, base_width - start));
  for (int at = 0; at < count; at += kLanes) {
    const int take = std::min(kLanes, count - at);
    Pixels part;
    nv12_row(planes, start + static_cast<std::uint32_t>(at), row, take, part);
    for (int ch = 0; ch < kColours; ++ch) {
      const float* converted = part.c[ch];
      if (hx == 0) {
        for (int k = 0; k < take; ++k) span.row[ch][at + k] = r16(converted[k]);
      } else {
        halve_values(converted, take, span.row[ch] + at / 2, [](float v) { return r16(v); });
      }
    }
  }
  if (hx == 0) return;
  count = count / 2 + (count & 1);
  for (std::uint32_t level = 1; level < hx; ++level) {
    const bool into_spare = level % 2 == 1;
    int halved = 0;
    for (int ch = 0; ch < kColours; ++ch) {
      halved = into_spare ? halve_values(span.row[ch], count, span.spare[ch], as_it_is)
                          : halve_values(span.spare[ch], count, span.row[ch], as_it_is);
    }
    count = halved;
  }
  // An even number of halvings after the first leaves the level in the spare row.
  if (hx % 2 == 0) {
    for (int ch = 0; ch < kColours; ++ch) std::copy_n(span.spare[ch], count, span.row[ch]);
  }
}

CORVELIN_VECTOR_CLONES
void meet_rows(float (&into)[4][kLanes], const float (&earlier)[4][kLanes], const float (&later)[4][kLanes], int n) {
  for (int ch = 0; ch < kColours; ++ch) {
    for (int i = 0; i < n; ++i) into[ch][i] = level_mean(earlier[ch][i], later[ch][i]);
  }
}

// The level texels x0 … x0 + n − 1 of row y when every box lies inside the base; false (nothing written)
// otherwise.
bool level_span(const Nv12Planes& planes, std::uint32_t hx, std::uint32_t hy, std::uint32_t base_width,
                std::uint32_t base_height, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  hx = std::min(hx, kMaxLevelHalvings);
  hy = std::min(hy, kMaxLevelHalvings);
  if (n <= 0 || n > kLanes || base_width == 0 || base_height == 0) return false;
  if (std::uint64_t{x0} + static_cast<std::uint64_t>(n) > level_sides(base_width, hx)[hx]) return false;
  if (y >= level_sides(base_height, hy)[hy]) return false;
  thread_local std::unique_ptr<LevelSpan> scratch;
  if (scratch == nullptr) scratch = std::make_unique<LevelSpan>();
  LevelSpan& span = *scratch;
  const LevelIndices rows = level_indices(y, hy, base_height);
  std::uint32_t converted_row = UINT32_MAX;
  for (int r = 0; r < rows.count; ++r) {
    const std::uint32_t base_row = rows.at[static_cast<std::size_t>(r)];
    // An edge row repeated in the box is the same values again.
    if (base_row != converted_row) {
      halve_across(planes, hx, base_width, x0, base_row, n, span);
      converted_row = base_row;
    }
    copy_colours(span.row, n, span.current);
    for (std::uint32_t depth = 0; (static_cast<std::uint32_t>(r) >> depth & 1) != 0; ++depth) {
      meet_rows(span.current, span.partial[depth], span.current, n);
    }
    if (r + 1 < rows.count) {
      std::uint32_t depth = 0;
      while ((static_cast<std::uint32_t>(r) >> depth & 1) != 0) ++depth;
      copy_colours(span.current, n, span.partial[depth]);
    }
  }
  copy_colours(span.current, n, out.c);
  std::fill_n(out.c[3], n, 1.0f);
  return true;
}

}  // namespace

CORVELIN_VECTOR_CLONES
void nv12_level_row(const Nv12Planes& planes, std::uint32_t hx, std::uint32_t hy, std::uint32_t base_width,
                    std::uint32_t base_height, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  if (level_span(planes, hx, hy, base_width, base_height, x0, y, n, out)) return;
  const auto one_by_one = [&] {
    level_row(hx, hy, base_width, base_height, x0, y, n, out,
              [&](std::uint32_t x, std::uint32_t row) { return r16(nv12_at(planes, x, row)); });
  };
  // The boxes of a span share their base rows: each row's run of base texels is converted once, a lane
  // count at a time through nv12_row (which gives nv12_at's very values), then every box is reduced from it
  // in the order level_row reduces, so the level texels are the same bit for bit.
  n = std::clamp(n, 0, kLanes);
  std::array<LevelIndices, kLanes> boxes;
  std::uint32_t lo = UINT32_MAX;
  std::uint32_t hi = 0;
  for (int i = 0; i < n; ++i) {
    LevelIndices& box = boxes[static_cast<std::size_t>(i)];
    box = level_indices(x0 + static_cast<std::uint32_t>(i), hx, base_width);
    for (int c = 0; c < box.count; ++c) {
      lo = std::min(lo, box.at[static_cast<std::size_t>(c)]);
      hi = std::max(hi, box.at[static_cast<std::size_t>(c)]);
    }
  }
  constexpr std::uint32_t kMostRun = kLanes << kMaxLevelHalvings;
  if (n == 0 || hi - lo >= kMostRun) return one_by_one();
  const int run = static_cast<int>(hi - lo + 1);
  std::array<Vec4, kMostRun> converted;
  const LevelIndices rows = level_indices(y, hy, base_height);
  std::array<std::array<Vec4, 16>, kLanes> row_values;
  std::array<Vec4, 16> values{};
  for (int r = 0; r < rows.count; ++r) {
    const std::uint32_t row = rows.at[static_cast<std::size_t>(r)];
    for (int start = 0; start < run; start += kLanes) {
      const int count = std::min(kLanes, run - start);
      Pixels part;
      nv12_row(planes, lo + static_cast<std::uint32_t>(start), row, count, part);
      for (auto& channel : part.c) {
        for (int k = 0; k < count; ++k) channel[k] = r16(channel[k]);
      }
      for (int k = 0; k < count; ++k) converted[static_cast<std::size_t>(start + k)] = lane(part, k);
    }
    for (int i = 0; i < n; ++i) {
      const LevelIndices& box = boxes[static_cast<std::size_t>(i)];
      for (int c = 0; c < box.count; ++c) {
        values[static_cast<std::size_t>(c)] = converted[box.at[static_cast<std::size_t>(c)] - lo];
      }
      row_values[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)] = reduce_pairs(values, box.count);
    }
  }
  for (int i = 0; i < n; ++i) set_lane(out, i, reduce_pairs(row_values[static_cast<std::size_t>(i)], rows.count));
}

}  // namespace corvelin::image
