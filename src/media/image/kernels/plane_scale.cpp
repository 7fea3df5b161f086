#include "media/image/kernels/plane_scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/numeric/saturating.h"
#include "core/recent_few.h"
#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {
namespace {

constexpr int kWeightBits = 14;
constexpr std::int32_t kOne = 1 << kWeightBits;
// Column sums keep six bits below the byte; the row pass takes the weights' bits off and leaves eight.
constexpr int kColumnShift = kWeightBits - 6;
constexpr int kRowShift = kWeightBits - 2;

// The integral of the unit tent max(0, 1 − |u|) from −∞ to t.
double tent_integral(double t) {
  if (t <= -1) return 0;
  if (t < 0) return 0.5 * (t + 1) * (t + 1);
  if (t < 1) return 1 - 0.5 * (1 - t) * (1 - t);
  return 1;
}

// Each output's first source texel and its weights (the same count for all, zeros after an output's own),
// summing to kOne; weight t of output i at t · outputs + i, so that a loop over outputs reads them in a row.
struct Taps {
  std::vector<std::int32_t> first;
  std::vector<std::int32_t> weights;
  std::size_t count = 0;
};

Taps taps_for(const AxisMap& map, std::uint32_t outputs, std::uint32_t inputs) {
  // A footprint wider than the plane and its edges reads all of it alike.
  const double length = std::clamp(std::fabs(map.step), 1e-3, static_cast<double>(inputs) + 2);
  Taps taps;
  // An output reads the texels whose tents (from j − 1/2 to j + 3/2) reach into its footprint: past a − 3/2
  // and before b + 1/2 for a footprint from a to b.
  taps.count = std::min<std::size_t>(static_cast<std::size_t>(std::ceil(length)) + 2, inputs);
  taps.first.resize(outputs);
  taps.weights.assign(std::size_t{outputs} * taps.count, 0);
  std::vector<double> w(taps.count);
  const auto last = static_cast<std::int64_t>(inputs) - 1;
  for (std::uint32_t i = 0; i < outputs; ++i) {
    const double centre = (i + 0.5) * map.step + map.offset;
    const double a = centre - length / 2;
    const double b = centre + length / 2;
    const std::int64_t j0 = std::int64_t{saturating_floor<std::int32_t>(a - 1.5)} + 1;
    const std::int64_t j1 = std::int64_t{saturating_cast<std::int32_t>(std::ceil(b + 0.5))} - 1;
    // Texels past an edge count as the edge texel; the window of taps is kept inside the plane.
    const std::int64_t lo = std::clamp<std::int64_t>(std::clamp(j0, std::int64_t{0}, last), 0,
                                                     last + 1 - static_cast<std::int64_t>(taps.count));
    std::fill(w.begin(), w.end(), 0.0);
    double total = 0;
    for (std::int64_t j = j0; j <= j1; ++j) {
      const double c = static_cast<double>(j) + 0.5;
      const double share = (tent_integral(b - c) - tent_integral(a - c)) / length;
      const std::int64_t k = std::clamp<std::int64_t>(std::clamp(j, std::int64_t{0}, last) - lo, 0,
                                                      static_cast<std::int64_t>(taps.count) - 1);
      w[static_cast<std::size_t>(k)] += share;
      total += share;
    }
    taps.first[i] = static_cast<std::int32_t>(lo);
    std::int32_t* fixed = taps.weights.data() + i;
    std::int32_t sum = 0;
    std::size_t largest = 0;
    for (std::size_t k = 0; k < taps.count; ++k) {
      std::int32_t& v = fixed[k * outputs];
      v = total > 0 ? static_cast<std::int32_t>(std::lround(w[k] / total * kOne)) : 0;
      sum += v;
      if (v > fixed[largest * outputs]) largest = k;
    }
    fixed[largest * outputs] += kOne - sum;
  }
  return taps;
}

// The sums begun at `start` plus weight × each byte of a source row (an output's first tap), or that added to
// them.
CORVELIN_VECTOR_CLONES
void start_sums(const std::uint8_t* in, std::size_t n, std::int32_t weight, std::int32_t start, std::int32_t* sums) {
  for (std::size_t k = 0; k < n; ++k) sums[k] = start + weight * in[k];
}

CORVELIN_VECTOR_CLONES
void add_to_sums(const std::uint8_t* in, std::size_t n, std::int32_t weight, std::int32_t* sums) {
  for (std::size_t k = 0; k < n; ++k) sums[k] += weight * in[k];
}

CORVELIN_VECTOR_CLONES
void narrow(const std::int32_t* sums, std::size_t n, std::uint16_t* column) {
  for (std::size_t k = 0; k < n; ++k) column[k] = static_cast<std::uint16_t>(sums[k] >> kColumnShift);
}

#if defined(__SSE2__)
// An 8 × 8 block turned in registers: three rounds of interleaving pair up 16-, 32- and 64-bit halves.
void turn_block(const std::uint16_t* in, std::size_t in_row, std::uint16_t* out, std::size_t out_row) {
  __m128i a[8];
  for (std::size_t i = 0; i < 8; ++i) a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * in_row));
  __m128i b[8];
  for (std::size_t i = 0; i < 4; ++i) {
    b[2 * i] = _mm_unpacklo_epi16(a[2 * i], a[2 * i + 1]);
    b[2 * i + 1] = _mm_unpackhi_epi16(a[2 * i], a[2 * i + 1]);
  }
  // Columns 0-1, 2-3, 4-5 and 6-7 of rows 0-3 (c[0..3]) and of rows 4-7 (c[4..7]).
  const __m128i c[8] = {_mm_unpacklo_epi32(b[0], b[2]), _mm_unpackhi_epi32(b[0], b[2]), _mm_unpacklo_epi32(b[1], b[3]),
                        _mm_unpackhi_epi32(b[1], b[3]), _mm_unpacklo_epi32(b[4], b[6]), _mm_unpackhi_epi32(b[4], b[6]),
                        _mm_unpacklo_epi32(b[5], b[7]), _mm_unpackhi_epi32(b[5], b[7])};
  for (std::size_t i = 0; i < 4; ++i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i * out_row), _mm_unpacklo_epi64(c[i], c[i + 4]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (2 * i + 1) * out_row), _mm_unpackhi_epi64(c[i], c[i + 4]));
  }
}
#endif

// The same for a run of column sums.
CORVELIN_VECTOR_CLONES
void start_sums(const std::uint16_t* in, std::size_t n, std::int32_t weight, std::int32_t start, std::int32_t* sums) {
  for (std::size_t k = 0; k < n; ++k) sums[k] = start + weight * in[k];
}

CORVELIN_VECTOR_CLONES
void add_to_sums(const std::uint16_t* in, std::size_t n, std::int32_t weight, std::int32_t* sums) {
  for (std::size_t k = 0; k < n; ++k) sums[k] += weight * in[k];
}

// Output `output`'s n sums of its taps, begun at `start`: each tap's weight times the n values `values(j)`
// gives for the tap's source texel j. The first tap starts the sums, which saves a pass filling them.
template <class Values>
void sum_taps(const Taps& taps, std::size_t output, std::size_t outputs, Values values, std::size_t n,
              std::int32_t start, std::int32_t* sums) {
  bool started = false;
  for (std::size_t t = 0; t < taps.count; ++t) {
    const std::int32_t weight = taps.weights[t * outputs + output];
    if (weight == 0) continue;
    const auto* in = values(static_cast<std::size_t>(taps.first[output]) + t);
    if (started) {
      add_to_sums(in, n, weight, sums);
    } else {
      start_sums(in, n, weight, start, sums);
      started = true;
    }
  }
  if (!started) std::fill(sums, sums + n, start);
}

// The row pass's sums with the weights' bits taken off, held to 16 bits.
CORVELIN_VECTOR_CLONES
void finish_run(const std::int32_t* sums, std::size_t n, std::uint16_t* out) {
  for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::uint16_t>(std::clamp(sums[k] >> kRowShift, 0, 65535));
}

// An axis's taps for the last few maps asked for on this thread: a picture scaled frame after frame to the same
// place (a camera into its bubble) asks for the same four, its planes' two axes, every frame.
struct TapsKey {
  double step = 0;
  double offset = 0;
  std::uint32_t outputs = 0;
  std::uint32_t inputs = 0;

  friend bool operator==(const TapsKey&, const TapsKey&) = default;
};

const Taps& taps_kept(const AxisMap& map, std::uint32_t outputs, std::uint32_t inputs) {
  thread_local RecentFew<TapsKey, Taps, 4> kept;
  return kept.get(TapsKey{map.step, map.offset, outputs, inputs}, [&] { return taps_for(map, outputs, inputs); });
}

}  // namespace

// In tiles, which keep both sides in the cache; within a tile, whole 8 × 8 blocks in registers where the
// processor has them, the rest value by value.
void turn_values(const std::uint16_t* in, std::size_t rows, std::size_t columns, std::size_t out_row,
                 std::uint16_t* out) {
  constexpr std::size_t kTile = 32;
  for (std::size_t r0 = 0; r0 < rows; r0 += kTile) {
    for (std::size_t k0 = 0; k0 < columns; k0 += kTile) {
      const std::size_t r1 = std::min(r0 + kTile, rows);
      const std::size_t k1 = std::min(k0 + kTile, columns);
      std::size_t whole_rows = r0;
      std::size_t whole_columns = k0;
#if defined(__SSE2__)
      whole_rows = r0 + (r1 - r0) / 8 * 8;
      whole_columns = k0 + (k1 - k0) / 8 * 8;
      for (std::size_t r = r0; r < whole_rows; r += 8) {
        for (std::size_t k = k0; k < whole_columns; k += 8)
          turn_block(in + r * columns + k, columns, out + k * out_row + r, out_row);
      }
#endif
      for (std::size_t r = r0; r < r1; ++r) {
        // The blocks' rows past their last whole column, and every row past the last whole block.
        for (std::size_t k = r < whole_rows ? whole_columns : k0; k < k1; ++k)
          out[k * out_row + r] = in[r * columns + k];
      }
    }
  }
}

void scale_plane(const PlaneBytes& from, const PlaneOut& to, int channels, const AxisMap& x, const AxisMap& y) {
  if (from.data == nullptr || to.data == nullptr || from.width == 0 || from.height == 0 || to.width == 0 ||
      to.height == 0 || (channels != 1 && channels != 2)) {
    return;
  }
  if (!std::isfinite(x.step) || !std::isfinite(x.offset) || !std::isfinite(y.step) || !std::isfinite(y.offset)) return;
  // The first copied out: the second call may move it.
  const Taps across = taps_kept(x, to.width, from.width);
  const Taps& down = taps_kept(y, to.height, from.height);
  const auto c = static_cast<std::size_t>(channels);
  const std::size_t in_row = std::size_t{from.width} * c;
  // Column sums are kept turned (each source value's column as a run of output rows), so that the pass across
  // weighs whole runs as the pass down does and neither gathers.
  const std::size_t rows = to.height;
  std::vector<std::int32_t> sums(std::max<std::size_t>(in_row, rows));
  std::vector<std::uint16_t> column(in_row * rows);
  const auto row = [&](std::size_t j) { return from.data + j * from.bytes_per_row; };
  for (std::size_t r = 0; r < rows; ++r) {
    sum_taps(down, r, rows, row, in_row, 1 << (kColumnShift - 1), sums.data());
    narrow(sums.data(), in_row, column.data() + r * in_row);
  }
  std::vector<std::uint16_t> turned(in_row * rows);
  turn_values(column.data(), rows, in_row, rows, turned.data());
  // The outputs' runs take the column sums' place, which the turned copy now holds.
  std::vector<std::uint16_t>& outputs = column;
  outputs.resize(std::size_t{to.width} * c * rows);
  for (std::uint32_t i = 0; i < to.width; ++i) {
    for (std::size_t ch = 0; ch < c; ++ch) {
      const auto run = [&](std::size_t j) { return turned.data() + (j * c + ch) * rows; };
      sum_taps(across, i, to.width, run, rows, 1 << (kRowShift - 1), sums.data());
      finish_run(sums.data(), rows, outputs.data() + (std::size_t{i} * c + ch) * rows);
    }
  }
  // The outputs' runs turned back into rows.
  turn_values(outputs.data(), std::size_t{to.width} * c, rows, to.values_per_row, to.data);
}

}  // namespace corvelin::image
