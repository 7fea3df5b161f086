#pragma once
// The numbers of the engine's pixel operations. A kernel node names its operation by one of these; the
// backends give them their meaning. Numbers 24 to 29 and those above 40 name nothing and draw transparent
// black; the enum has a byte underneath so that such a number can still be carried.

#include <cstddef>
#include <cstdint>

namespace corvelin::image {

enum class Op : std::uint8_t {
  read = 0,             // a plain read of input 0
  source_over = 1,      // a + b (1 - a.a)
  source_in = 2,        // a × b.a
  source_out = 3,       // a × (1 - b.a)
  blend_with_mask = 4,  // mix(b, a, mask's green)
  blend_with_alpha_mask = 5,
  dissolve = 6,
  multiply = 7,
  maximum = 8,
  color_matrix = 9,
  color_invert = 10,
  color_cube = 11,
  morphology_maximum = 12,
  morphology_minimum = 13,
  gaussian_x = 14,
  gaussian_y = 15,
  zoom_blur = 16,
  motion_blur_pass = 17,  // one pass of the motion-blur cascade
  sharpen = 18,
  pixellate = 19,
  rounded_rectangle = 20,  // 20 to 23 are generators: no inputs
  radial_gradient = 21,
  linear_gradient = 22,
  ripple = 23,
  opacity = 30,
  scale_rgb = 31,
  color_adjust = 32,
  hsl = 33,
  color_wheels = 34,
  vignette = 35,
  srgb_to_working = 36,    // sRGB-encoded to the engine's working encoding
  srgb_to_linear = 37,     // sRGB-encoded to straight linear light
  linear_to_working = 38,  // straight linear light to the working encoding
  motion_blur_samples = 39,
  blend = 40,  // the blend modes, in linear light
};

inline constexpr int kOpCount = 41;

constexpr int op_number(Op op) { return static_cast<int>(op); }

// The parameter vectors a pushed-down transform occupies in a generator: (a, b, c, d), then
// (tx, ty, flag, 0) where a flag above 0.5 says the generator evaluates at the point mapped through it.
inline constexpr std::size_t kGeneratorMapParam = 26;
inline constexpr std::size_t kGeneratorParamCount = 28;

// Generators draw from their parameters alone and read a pushed-down map from parameter vectors 26, 27.
constexpr bool is_generator(Op op) { return op >= Op::rounded_rectangle && op <= Op::ripple; }

// Operations whose output at a point reads their inputs at that point only (given Roi::None), so that a
// transform can move below them onto their inputs.
constexpr bool is_point_wise(Op op) {
  return (op >= Op::source_in && op <= Op::color_cube) || (op >= Op::opacity && op <= Op::linear_to_working) ||
         op == Op::blend;
}

}  // namespace corvelin::image
