#pragma once
// The unit of work of every kernel: a span of up to kLanes pixels held as structure-of-arrays floats, one
// array per channel, so that each kernel is a plain loop over lanes that the compiler vectorises. Points
// are spans of x and y. A kernel reads n ≤ kLanes lanes and writes the same n; lanes past n are not
// touched.

#include <cstddef>
#include <cstdint>

#include "media/image/kernels/vec4.h"

namespace corvelin::image {

inline constexpr int kLanes = 64;

struct Pixels {
  alignas(64) float c[4][kLanes];  // red, green, blue, alpha (premultiplied unless a kernel says otherwise)
};

struct Points {
  alignas(64) float x[kLanes];
  alignas(64) float y[kLanes];
};

inline void clear(Pixels& out, int n) {
  for (auto& channel : out.c) {
    for (int i = 0; i < n; ++i) channel[i] = 0;
  }
}

inline void fill(Pixels& out, const Vec4& colour, int n) {
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < n; ++i) out.c[ch][i] = colour[static_cast<std::size_t>(ch)];
  }
}

inline Vec4 lane(const Pixels& p, int i) { return {p.c[0][i], p.c[1][i], p.c[2][i], p.c[3][i]}; }

inline void set_lane(Pixels& p, int i, const Vec4& v) {
  for (int ch = 0; ch < 4; ++ch) p.c[ch][i] = v[static_cast<std::size_t>(ch)];
}

// The points of one target row: lane i is the centre of texel x0 + i, offset by the target's origin the
// way a fragment program computes it in f32 (origin + (x + 0.5)).
inline void row_points(float origin_x, float origin_y, std::uint32_t x0, std::uint32_t y, int n, Points& p) {
  const float py = origin_y + (static_cast<float>(y) + 0.5f);
  for (int i = 0; i < n; ++i) {
    p.x[i] = origin_x + (static_cast<float>(x0 + static_cast<std::uint32_t>(i)) + 0.5f);
    p.y[i] = py;
  }
}

}  // namespace corvelin::image
