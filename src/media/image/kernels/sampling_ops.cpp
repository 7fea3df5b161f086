/*
 * Renders one target row for the ops whose result at a pixel depends on input read elsewhere.
 * sampling_op hands a plain read to sample_row and expands the row into points for the other ops.
 * Each kernel then moves or remaps a copy of those points, samples the input there and combines
 * the reads lane by lane in the output. The kernels keep no state between calls.
 */
#include "media/image/kernels/sampling_ops.h"

#include <cmath>
#include <utility>

#include "core/numeric/saturating.h"
#include "media/image/kernels/float_ops.h"
#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {
namespace {

// Borrows the sampler, so it must not outlive the call that supplied it. Only the first n lanes of
// the points are meaningful, and n must fit the arrays of Points.
struct Row {
  const Sampler& input;
  Points at;
  int n;
};

// The input at the row's points moved by (dx, dy).
CORVELIN_VECTOR_CLONES
void sample_moved(const Row& row, float dx, float dy, Pixels& out) {
  Points moved;
  for (int i = 0; i < row.n; ++i) {
    moved.x[i] = row.at.x[i] + dx;
    moved.y[i] = row.at.y[i] + dy;
  }
  sample(row.input, moved, row.n, out);
}

template <class F>
CORVELIN_VECTOR_CLONES void sample_mapped(const Row& row, F map, Pixels& out) {
  Points moved;
  for (int i = 0; i < row.n; ++i) {
    const auto [x, y] = map(row.at.x[i], row.at.y[i]);
    moved.x[i] = x;
    moved.y[i] = y;
  }
  sample(row.input, moved, row.n, out);
}

// Adds onto what acc already holds, so callers clear it before their first read.
void add(const Pixels& v, int n, Pixels& acc) {
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < n; ++i) acc.c[ch][i] += v.c[ch][i];
  }
}

// 12, 13: the maximum or minimum over the disc of radius floor(P.x), the point itself included.
CORVELIN_VECTOR_CLONES
void morphology(const Row& row, bool maximum, const Vec4& p, Pixels& out) {
  // A radius of 1.7 becomes 1. A negative one leaves both loops empty, so the result is the plain
  // read. The 64-bit type keeps the squares below from overflowing even at a saturated radius.
  const std::int64_t r = saturating_cast<std::int32_t>(std::floor(p[0]));
  // Seeds the running extreme, which the loop compares against from its first read.
  sample(row.input, row.at, row.n, out);
  Pixels v;
  for (std::int64_t dy = -r; dy <= r; ++dy) {
    for (std::int64_t dx = -r; dx <= r; ++dx) {
      // With r = 1 the corner (1, 1) gives 2 > 1 and is skipped, leaving a plus of five points.
      if (dx * dx + dy * dy > r * r) continue;
      sample_moved(row, static_cast<float>(dx), static_cast<float>(dy), v);
      for (int ch = 0; ch < 4; ++ch) {
        for (int i = 0; i < row.n; ++i) {
          out.c[ch][i] = maximum ? max_of(out.c[ch][i], v.c[ch][i]) : min_of(out.c[ch][i], v.c[ch][i]);
        }
      }
    }
  }
}

// 16: the mean of 100 reads along the line to the centre, spaced by a cubic ease.
CORVELIN_VECTOR_CLONES
void zoom_blur(const Row& row, const Vec4& p, Pixels& out) {
  const float cx = p[0];
  const float cy = p[1];
  const float m = p[2];
  clear(out, row.n);
  Pixels v;
  for (int k = 0; k < 100; ++k) {
    // Dividing by 99 makes the 100 reads include both ends, t = 0 and t = 1.
    const float t = static_cast<float>(k) / 99.0f;
    // The ease gives 0 at t = 0, 0.5 at t = 0.5 and 1 at t = 1, so s below runs from 1 to 1 - m.
    // With m = 0.5, a point 2 from the centre is last read 1 from it.
    const float f = t * (1.4f + t * (-1.2f + 0.8f * t));
    const float s = 1 - m * f;
    sample_mapped(
        row,
        [&](float x, float y) {
          return std::pair{cx + (x - cx) * s, cy + (y - cy) * s};
        },
        v);
    add(v, row.n, out);
  }
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < row.n; ++i) out.c[ch][i] /= 100.0f;
  }
}

// 17: w0 S(p) + w1 (S(p + d) + S(p − d)) + w1² (S(p + 2d) + S(p − 2d))
CORVELIN_VECTOR_CLONES
void motion_blur_pass(const Row& row, const Vec4& p, Pixels& out) {
  const float dx = p[0];
  const float dy = p[1];
  const float w0 = p[2];
  const float w1 = p[3];
  Pixels near_plus, near_minus, far_plus, far_minus;
  // The centre read sits in out until the final loop, which uses each lane's value before
  // overwriting it.
  sample(row.input, row.at, row.n, out);
  sample_moved(row, dx, dy, near_plus);
  sample_moved(row, -dx, -dy, near_minus);
  sample_moved(row, 2 * dx, 2 * dy, far_plus);
  sample_moved(row, -2 * dx, -2 * dy, far_minus);
  // Weights w0 = 0.375 and w1 = 0.25 give w2 = 0.0625, and the five reads then weigh 1 in total.
  const float w2 = w1 * w1;
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < row.n; ++i) {
      out.c[ch][i] = w0 * out.c[ch][i] + w1 * (near_plus.c[ch][i] + near_minus.c[ch][i]) +
                     w2 * (far_plus.c[ch][i] + far_minus.c[ch][i]);
    }
  }
}

// 19: the read at the centre of the point's cell of size P.x around the centre P.yz.
CORVELIN_VECTOR_CLONES
void pixellate(const Row& row, const Vec4& p, Pixels& out) {
  const float s = p[0];
  const float cx = p[1];
  const float cy = p[2];
  sample_mapped(
      row,
      [&](float x, float y) {
        // With s = 3 and a centre of 0, x = 3.5 lies in cell 1 and reads at 4.5. Floor keeps cells
        // equal in size across the centre: x = -0.5 falls in cell -1 and reads at -1.5.
        return std::pair{cx + (std::floor((x - cx) / s) + 0.5f) * s, cy + (std::floor((y - cy) / s) + 0.5f) * s};
      },
      out);
}

// 39: the mean of the reads at p·(sx, sy) + (ox, oy) over the first n sample maps (two at least).
CORVELIN_VECTOR_CLONES
void motion_blur_samples(const Row& row, const Vec4* params, std::size_t count, Pixels& out) {
  const auto vector = [&](std::size_t k) { return k < count ? params[k] : Vec4{}; };
  const float samples = vector(24)[0];
  clear(out, row.n);
  Pixels v;
  for (std::size_t k = 0; k < 24; ++k) {
    // The half puts the threshold between whole counts: map 2 needs more than 2.5, so a count of 3
    // takes it and a count of 2 doesn't. A NaN count fails the comparison and leaves just the
    // first two maps.
    if (k >= 2 && !(samples > static_cast<float>(k) + 0.5f)) continue;
    const Vec4 m = vector(k);
    sample_mapped(
        row,
        [&](float x, float y) {
          return std::pair{x * m[0] + m[2], y * m[1] + m[3]};
        },
        v);
    add(v, row.n, out);
  }
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < row.n; ++i) out.c[ch][i] /= samples;
  }
}

}  // namespace

// Must agree with sampling_op, where an op accepted here but not handled would yield a cleared
// row.
bool is_sampling_op(Op op) {
  switch (op) {
    case Op::read:
    case Op::morphology_maximum:
    case Op::morphology_minimum:
    case Op::zoom_blur:
    case Op::motion_blur_pass:
    case Op::pixellate:
    case Op::motion_blur_samples: return true;
    default: return false;
  }
}

void sampling_op(Op op, const Sampler& input, const Vec4* params, std::size_t param_count, float origin_x,
                 float origin_y, std::uint32_t x0, std::uint32_t y, int n, Pixels& out) {
  if (op == Op::read) return sample_row(input, origin_x, origin_y, x0, y, n, out);
  Row row{input, {}, n};
  row_points(origin_x, origin_y, x0, y, n, row.at);
  // Guards against an empty parameter list, so params is not dereferenced when the count is zero.
  const Vec4 p0 = param_count > 0 ? params[0] : Vec4{};
  switch (op) {
    case Op::morphology_maximum: return morphology(row, true, p0, out);
    case Op::morphology_minimum: return morphology(row, false, p0, out);
    case Op::zoom_blur: return zoom_blur(row, p0, out);
    case Op::motion_blur_pass: return motion_blur_pass(row, p0, out);
    case Op::pixellate: return pixellate(row, p0, out);
    case Op::motion_blur_samples: return motion_blur_samples(row, params, param_count, out);
    default: return clear(out, n);
  }
}

}  // namespace corvelin::image
