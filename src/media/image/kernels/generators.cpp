/*
 * Computes procedural shapes and gradients for a span of points. generate picks the routine by op;
 * each turns a point's position into a coverage or a mixing factor, then writes premultiplied
 * colour. The rectangle scales its colour as given, so it must arrive premultiplied, while the
 * gradients and the ripple multiply by alpha themselves. Scratch arrays hold kLanes values, so n
 * must not exceed that. map_points moves points in place and so has to run before generate.
 */
#include "media/image/kernels/generators.h"

#include <cmath>

#include "media/image/kernels/float_ops.h"
#include "media/image/kernels/vector_clones.h"

namespace corvelin::image {
namespace {

Vec4 premultiplied(const Vec4& c) { return {c[0] * c[3], c[1] * c[3], c[2] * c[3], c[3]}; }

void mix_colours(const Vec4& c0, const Vec4& c1, const float* t, int n, Pixels& out) {
  for (int ch = 0; ch < 4; ++ch) {
    const auto c = static_cast<std::size_t>(ch);
    for (int i = 0; i < n; ++i) out.c[ch][i] = c0[c] * (1 - t[i]) + c1[c] * t[i];
  }
}

CORVELIN_VECTOR_CLONES
void rounded_rectangle(const Vec4* p, const Points& at, int n, Pixels& out) {
  const Vec4& r = p[0];
  const float half_x = r[2] / 2;
  const float half_y = r[3] / 2;
  // The radius is cut to the shorter half side, or the corner arcs would overlap.
  const float rad = min_of(min_of(p[1][0], half_x), half_y);
  const float centre_x = r[0] + half_x;
  const float centre_y = r[1] + half_y;
  alignas(64) float weight[kLanes];
  for (int i = 0; i < n; ++i) {
    const float qx = std::fabs(at.x[i] - centre_x) - (half_x - rad);
    const float qy = std::fabs(at.y[i] - centre_y) - (half_y - rad);
    const float outside_x = max_of(qx, 0.0f);
    const float outside_y = max_of(qy, 0.0f);
    // Signed distance to the outline, negative inside. For a 20 × 10 box with radius 3, the middle
    // of the left edge has qx = 3 and qy = −2, so the distance is 3 + 0 − 3 = 0 and the weight
    // 0.5.
    const float sdf = std::sqrt(outside_x * outside_x + outside_y * outside_y) + min_of(max_of(qx, qy), 0.0f) - rad;
    weight[i] = clamp01(0.5f - sdf);
  }
  for (int ch = 0; ch < 4; ++ch) {
    const float c = p[2][static_cast<std::size_t>(ch)];
    for (int i = 0; i < n; ++i) out.c[ch][i] = c * weight[i];
  }
}

CORVELIN_VECTOR_CLONES
void radial_gradient(const Vec4* p, const Points& at, int n, Pixels& out) {
  const auto [cx, cy, r0, r1] = p[0];
  alignas(64) float t[kLanes];
  for (int i = 0; i < n; ++i) {
    const float dx = at.x[i] - cx;
    const float dy = at.y[i] - cy;
    const float d = std::sqrt(dx * dx + dy * dy);
    // Equal radii would divide by zero, so they become a hard step at r0.
    t[i] = r1 != r0 ? clamp01((d - r0) / (r1 - r0)) : (d >= r0 ? 1.0f : 0.0f);
  }
  mix_colours(premultiplied(p[1]), premultiplied(p[2]), t, n, out);
}

CORVELIN_VECTOR_CLONES
void linear_gradient(const Vec4* p, const Points& at, int n, Pixels& out) {
  const auto [x0, y0, x1, y1] = p[0];
  const float vx = x1 - x0;
  const float vy = y1 - y0;
  // The floor keeps coincident end points from dividing 0 by 0; t is then 0 and the first colour
  // fills the span.
  const float length2 = max_of(vx * vx + vy * vy, 1e-12f);
  alignas(64) float t[kLanes];
  for (int i = 0; i < n; ++i) t[i] = clamp01(((at.x[i] - x0) * vx + (at.y[i] - y0) * vy) / length2);
  mix_colours(premultiplied(p[1]), premultiplied(p[2]), t, n, out);
}

CORVELIN_VECTOR_CLONES
void ripple(const Vec4* p, const Points& at, int n, Pixels& out) {
  const auto [cx, cy, ring_alpha, unused] = p[0];
  const auto [disc_radius, disc_alpha, ring_radius, hole_radius] = p[1];
  const Vec4& colour = p[2];
  (void)unused;
  for (int i = 0; i < n; ++i) {
    const float dx = at.x[i] - cx;
    const float dy = at.y[i] - cy;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float disc = disc_alpha > 0 ? clamp01(disc_radius - d + 0.5f) * disc_alpha : 0.0f;
    // A negative radius means no hole; radius 0 would still half cover the centre.
    const float hole = hole_radius >= 0 ? clamp01(hole_radius - d + 0.5f) : 0.0f;
    const float ring = ring_alpha > 0 ? clamp01(ring_radius - d + 0.5f) * (1 - hole) * ring_alpha : 0.0f;
    // The disc lies over the ring, which shows only through what the disc leaves uncovered.
    const float alpha = (disc + ring * (1 - disc)) * colour[3];
    out.c[0][i] = colour[0] * alpha;
    out.c[1][i] = colour[1] * alpha;
    out.c[2][i] = colour[2] * alpha;
    out.c[3][i] = alpha;
  }
}

}  // namespace

void generate(Op op, const Vec4* p, const Points& at, int n, Pixels& out) {
  switch (op) {
    case Op::rounded_rectangle: return rounded_rectangle(p, at, n, out);
    case Op::radial_gradient: return radial_gradient(p, at, n, out);
    case Op::linear_gradient: return linear_gradient(p, at, n, out);
    case Op::ripple: return ripple(p, at, n, out);
    // The parameters are not read here.
    default: return clear(out, n);
  }
}

CORVELIN_VECTOR_CLONES
void map_points(const Vec4& m, const Vec4& t, Points& at, int n) {
  for (int i = 0; i < n; ++i) {
    // Both coordinates are read before either is written, since y's result needs the old x.
    const float x = at.x[i];
    const float y = at.y[i];
    at.x[i] = m[0] * x + m[2] * y + t[0];
    at.y[i] = m[1] * x + m[3] * y + t[1];
  }
}

}  // namespace corvelin::image
