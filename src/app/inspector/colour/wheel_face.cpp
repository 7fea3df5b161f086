/*
 * Paints the wheel pixel by pixel: the place relative to the centre gives a radius and an angle,
 * the angle gives the hue and the radius gives both the saturation and the blend into the
 * background. The hue's geometry comes from colour_wheels, so a change of angles belongs there and
 * not here.
 */
#include "app/inspector/colour/wheel_face.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/params/colour_wheels.h"

namespace corvelin::app::inspector::colour {
namespace {

// The fully saturated colour of a hue in degrees, each channel 0 to 1.
std::array<double, 3> saturated(double h) {
  // Each sixth of the circle has one channel full, one empty and one at w, which rises and falls
  // in turn. For 90 degrees, h / 60 = 1.5 gives sixth 1 and w = 0.5, so {0.5, 1, 0}. The clamp
  // lets 360 fall in the last sixth, where w = 0 makes it the same red as 0.
  const int q = std::clamp(static_cast<int>(std::floor(h / 60)), 0, 5);
  const double w = 1 - std::abs(std::fmod(h / 60, 2.0) - 1);
  switch (q) {
    case 0: return {1, w, 0};
    case 1: return {w, 1, 0};
    case 2: return {0, 1, w};
    case 3: return {0, w, 1};
    case 4: return {w, 0, 1};
    default: return {1, 0, w};
  }
}

}  // namespace

std::vector<std::uint8_t> wheel_face(std::uint32_t n, std::uint32_t background) {
  constexpr std::array<double, 3> base = {42, 46, 49};
  const std::array<double, 3> bg = {double(background & 0xFF), double((background >> 8) & 0xFF),
                                    double((background >> 16) & 0xFF)};
  // Widened before multiplying, so the product isn't formed in 32 bits. A size of 0 gives an empty
  // picture.
  std::vector<std::uint8_t> pixels(std::size_t(n) * n * 4);
  // The centre lies between pixels when n is even: for 192 it is 95.5, with a radius of 96.
  const double f = (double(n) - 1) / 2;
  const double half = double(n) / 2;
  std::size_t at = 0;
  for (std::uint32_t j = 0; j < n; ++j) {
    for (std::uint32_t k = 0; k < n; ++k) {
      const double x = (double(k) - f) / half;
      // Rows run downwards, so y is turned round to make angles grow anticlockwise.
      const double y = (f - double(j)) / half;
      const double r = std::sqrt(x * x + y * y);
      const double angle = colour_wheels::reduced_degrees(std::atan2(y, x) * 180 / std::numbers::pi);
      const double h = colour_wheels::reduced_degrees(colour_wheels::hue_wheel_angle(angle));
      // Coverage of the pixel, falling from 1 to 0 across one pixel at the rim: 0.5 at r = 1, full
      // from half a pixel inside.
      const double a = std::clamp(half * (1 - r) + 0.5, 0.0, 1.0);
      // Grey up to a quarter of the radius, then an eased rise to full colour at the rim; r =
      // 0.625 gives t = 0.5 and s = 0.5.
      const double t = std::clamp((r - 0.25) / 0.75, 0.0, 1.0);
      const double s = t * t * (3 - 2 * t);
      const std::array<double, 3> c = saturated(h);
      for (int ch = 0; ch < 3; ++ch) {
        // The hue's channels span 40 to 215. They are mixed with the grey by s first, and the
        // result with the background by a.
        const double v = bg[ch] + a * (base[ch] + s * (c[ch] * 175 + 40 - base[ch]) - bg[ch]);
        pixels[at++] = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
      }
      pixels[at++] = 255;
    }
  }
  return pixels;
}

}  // namespace corvelin::app::inspector::colour
