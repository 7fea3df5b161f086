#include "media/image/kernels/sampler.h"

#include <algorithm>
#include <cmath>

#include "media/image/kernels/float_ops.h"
#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {
namespace {

CORVELIN_VECTOR_CLONES
void map_points(const SamplerStep& s, const float* x, const float* y, int n, float* out_x, float* out_y) {
  for (int i = 0; i < n; ++i) {
    const float px = x[i];
    const float py = y[i];
    out_x[i] = s.a * px + s.c * py + s.tx;
    out_y[i] = s.b * px + s.d * py + s.ty;
  }
}

CORVELIN_VECTOR_CLONES
void multiply_coverage(const SamplerStep& s, const float* x, const float* y, int n, float* cov) {
  for (int i = 0; i < n; ++i) cov[i] *= coverage(x[i], y[i], s.x, s.y, s.width, s.height);
}

// Whole coordinates that f32 holds exactly, with room for a row's offsets.
bool exact_whole(float v) { return std::fabs(v) < 2097152.0f && std::floor(v) == v; }

// Whether every step only moves points by whole units (maps with no scale or turn), added to the origin
// (x, y) when so; the origin is left as it was when not. A read through such steps weighs every point by 1
// and lands where a read from the moved origin would.
bool whole_moves_only(const SamplerDesc& d, float& x, float& y) {
  const int steps = std::min<int>(d.step_count, kMaxSteps);
  float moved_x = x;
  float moved_y = y;
  for (int k = 0; k < steps; ++k) {
    const SamplerStep& step = d.steps[static_cast<std::size_t>(k)];
    if (step.kind != StepKind::map || step.a != 1 || step.b != 0 || step.c != 0 || step.d != 1) return false;
    if (!exact_whole(step.tx) || !exact_whole(step.ty)) return false;
    moved_x += step.tx;
    moved_y += step.ty;
    if (!exact_whole(moved_x) || !exact_whole(moved_y)) return false;
  }
  x = moved_x;
  y = moved_y;
  return true;
}

// Whether a step of the description can weigh a point by less than 1 (a crop or a clip).
bool weighs(const SamplerDesc& d) {
  const int steps = std::min<int>(d.step_count, kMaxSteps);
  for (int k = 0; k < steps; ++k) {
    const StepKind kind = d.steps[static_cast<std::size_t>(k)].kind;
    if (kind == StepKind::crop || kind == StepKind::clip) return true;
  }
  return false;
}

// Whether a texture read with a clear edge along one target row reads only texels outside the texture, told
// from the row's first and last points. When every step that moves the point keeps its y the same along the
// row (b = 0; c × y is one value for every lane), each lane's point goes through the same f32 operations,
// each monotonic in x, so the lanes' texel coordinates across run from the first lane's to the last's and
// down they are one value: if both ends lie past the same side, or the row lies above or below, so does
// every lane, and the read gives nothing. Clamps move points elsewhere and are not looked at; crops and clips
// only weigh what is read, and nothing weighed stays nothing. False whenever it cannot tell.
bool row_misses_texture(const Sampler& s, const Points& row, int n) {
  const SamplerDesc& d = s.desc;
  if (d.kind != SamplerKind::texture || !d.clear_edge || n < 2) return false;
  Points ends;
  ends.x[0] = row.x[0];
  ends.y[0] = row.y[0];
  ends.x[1] = row.x[n - 1];
  ends.y[1] = row.y[n - 1];
  const int steps = std::min<int>(d.step_count, kMaxSteps);
  for (int k = 0; k < steps; ++k) {
    const SamplerStep& step = d.steps[static_cast<std::size_t>(k)];
    if (step.kind == StepKind::clamp) return false;
    if (step.kind == StepKind::clip || step.identity_map()) continue;
    if (step.b != 0) return false;
    map_points(step, ends.x, ends.y, 2, ends.x, ends.y);
  }
  const auto [first_x, row_y] = texel_coordinates(d.placement, ends.x[0], ends.y[0]);
  const float last_x = texel_coordinates(d.placement, ends.x[1], ends.y[1])[0];
  const auto w = static_cast<float>(s.texels.width);
  const auto h = static_cast<float>(s.texels.height);
  return row_y < -1 || row_y >= h || (first_x < -1 && last_x < -1) || (first_x >= w && last_x >= w);
}

}  // namespace

bool on_texel_grid(const SamplerDesc& d, float origin_x, float origin_y) {
  const Placement& at = d.placement;
  return d.kind == SamplerKind::texture && at.units_x == 1 && at.units_y == 1 && exact_whole(origin_x) &&
         exact_whole(origin_y) && exact_whole(at.origin_x) && exact_whole(at.origin_y);
}

CORVELIN_VECTOR_CLONES
void sample(const Sampler& s, const Points& p, int n, Pixels& out) {
  const SamplerDesc& d = s.desc;
  if (d.kind == SamplerKind::clear) return clear(out, n);
  const int steps = std::min<int>(d.step_count, kMaxSteps);
  if (steps == 0) {
    if (d.kind == SamplerKind::colour) return fill(out, d.colour, n);
    return tex_read(s.texels, d.placement, p.x, p.y, n, d.clear_edge, out);
  }

  Points q = p;
  Points mapped;
  alignas(64) float cov[kLanes];
  for (int i = 0; i < n; ++i) cov[i] = 1;
  for (int k = 0; k < steps; ++k) {
    const SamplerStep& step = d.steps[static_cast<std::size_t>(k)];
    const bool moves = !step.identity_map();
    switch (step.kind) {
      case StepKind::clip:
        if (moves) {
          map_points(step, q.x, q.y, n, mapped.x, mapped.y);
          multiply_coverage(step, mapped.x, mapped.y, n, cov);
        } else {
          multiply_coverage(step, q.x, q.y, n, cov);
        }
        break;
      case StepKind::crop:
        if (moves) map_points(step, q.x, q.y, n, q.x, q.y);
        multiply_coverage(step, q.x, q.y, n, cov);
        break;
      case StepKind::clamp: {
        if (moves) map_points(step, q.x, q.y, n, q.x, q.y);
        const float lo_x = step.x + 0.5f;
        const float lo_y = step.y + 0.5f;
        const float hi_x = max_of(step.x + step.width - 0.5f, lo_x);
        const float hi_y = max_of(step.y + step.height - 0.5f, lo_y);
        for (int i = 0; i < n; ++i) {
          q.x[i] = clamp(q.x[i], lo_x, hi_x);
          q.y[i] = clamp(q.y[i], lo_y, hi_y);
        }
        break;
      }
      case StepKind::map:
      default:
        if (moves) map_points(step, q.x, q.y, n, q.x, q.y);
        break;
    }
  }

  if (d.kind == SamplerKind::colour) {
    fill(out, d.colour, n);
  } else {
    tex_read(s.texels, d.placement, q.x, q.y, n, d.clear_edge, out);
  }
  // Maps alone leave every coverage at 1, which would keep every value as it is.
  if (!weighs(d)) return;
  // Coverage only ever shrinks, so a point whose coverage reached zero at any step ends at zero here. The
  // product is taken for every lane and then chosen, so that the loop runs on whole registers.
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < n; ++i) {
      const float weighed = out.c[ch][i] * cov[i];
      out.c[ch][i] = cov[i] > 0 ? weighed : 0.0f;
    }
  }
}

CORVELIN_VECTOR_CLONES
void sample_row(const Sampler& s, float origin_x, float origin_y, std::uint32_t x0, std::uint32_t y, int n,
                Pixels& out) {
  const SamplerDesc& d = s.desc;
  if (d.kind == SamplerKind::clear) return clear(out, n);
  if (d.step_count == 0 && d.kind == SamplerKind::colour) return fill(out, d.colour, n);
  const Placement& at = d.placement;
  // A layer moved by whole pixels (a part's own offset, text placed on the canvas) reads from a target placed
  // that much further along, which can still be on the texture's grid.
  float from_x = origin_x;
  float from_y = origin_y;
  if (whole_moves_only(d, from_x, from_y) && on_texel_grid(d, from_x, from_y) &&
      x0 + static_cast<std::uint32_t>(n) < 2097152u && y < 2097152u) {
    // On the texture's grid every fraction is zero: each lane reads exactly one texel.
    const auto cx = static_cast<std::int64_t>(from_x - at.origin_x) + x0;
    const auto cy = static_cast<std::int64_t>(from_y - at.origin_y) + y;
    return texel_row(s.texels, cx, cy, n, d.clear_edge, out);
  }
  Points p;
  row_points(origin_x, origin_y, x0, y, n, p);
  // A layer placed on part of the picture is read across all of it: the rows that miss it go at once.
  if (row_misses_texture(s, p, n)) return clear(out, n);
  sample(s, p, n, out);
}

}  // namespace corvelin::image
