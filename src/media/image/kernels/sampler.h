#pragma once
// The input sampler: how a pass reads one of its inputs at a point. A description holds up to six steps
// applied to the point in order (maps, crops, clamps and clips, each with an affine map and a rectangle),
// then a source: transparent, one colour, or a texture read bilinearly. Crops and clips multiply a
// coverage, the share of the point's unit pixel box inside their rectangle; a point whose coverage comes
// to zero reads transparent black.
//
// Values are f32, as a pass's parameters store them.

#include <array>
#include <cstdint>

#include "media/image/kernels/bilinear.h"
#include "media/image/kernels/float_ops.h"
#include "media/image/kernels/pixels.h"

namespace corvelin::image {

enum class StepKind : std::uint8_t {
  map = 0,    // p becomes map(p)
  crop = 1,   // p becomes map(p); coverage × the share of p's box inside the rectangle
  clamp = 2,  // p becomes map(p), then is clamped into the rectangle shrunk by half a pixel
  clip = 3,   // coverage × the share of map(p)'s box inside the rectangle; p itself stays
};

struct SamplerStep {
  // The map sends p to (a p.x + c p.y + tx, b p.x + d p.y + ty).
  float a = 1;
  float b = 0;
  float c = 0;
  float d = 1;
  float tx = 0;
  float ty = 0;
  StepKind kind = StepKind::map;
  // The crop, clamp or clip rectangle; a map step ignores it.
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;

  bool identity_map() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
  friend bool operator==(const SamplerStep&, const SamplerStep&) = default;
};

enum class SamplerKind : std::uint8_t { clear = 0, colour = 1, texture = 2 };

inline constexpr int kMaxSteps = 6;

struct SamplerDesc {
  SamplerKind kind = SamplerKind::clear;
  bool clear_edge = false;  // a texture read: transparent outside the texture rather than the edge repeated
  std::uint8_t step_count = 0;
  std::array<SamplerStep, kMaxSteps> steps{};
  Vec4 colour{};        // a colour source, premultiplied
  Placement placement;  // a texture source

  friend bool operator==(const SamplerDesc&, const SamplerDesc&) = default;
};

// A description with the texels of its texture (ignored unless the kind is texture).
struct Sampler {
  SamplerDesc desc;
  TexelSource texels;
};

// The share of the unit pixel box centred on (px, py) inside the rectangle (x, y, w, h). Inline, so that the
// loops over a span that weigh every lane by it vectorise.
inline float coverage(float px, float py, float x, float y, float w, float h) {
  // A NaN point stays NaN through max_of and min_of and ends with no coverage.
  const float lo_x = max_of(px - 0.5f, x);
  const float lo_y = max_of(py - 0.5f, y);
  const float hi_x = min_of(px + 0.5f, x + w);
  const float hi_y = min_of(py + 0.5f, y + h);
  return clamp01(hi_x - lo_x) * clamp01(hi_y - lo_y);
}

// Whether a texture read from a target placed at (origin_x, origin_y) lands on texel centres at whole
// offsets: a texture source at one unit per texel, with both origins whole numbers that f32 holds exactly
// with room for a row's offsets. The steps are not looked at.
bool on_texel_grid(const SamplerDesc& d, float origin_x, float origin_y);

// The sampler at each of n points (samp).
void sample(const Sampler& s, const Points& p, int n, Pixels& out);

// The sampler at the points of one target row (see row_points), with a shortcut for a texture read on
// its grid.
void sample_row(const Sampler& s, float origin_x, float origin_y, std::uint32_t x0, std::uint32_t y, int n,
                Pixels& out);

}  // namespace corvelin::image
