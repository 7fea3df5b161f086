#pragma once
// What a fill gives at each pixel: one colour, a two-stop linear gradient at an angle (dithered, so it
// does not band), or diagonal stripes. Gradients point as in CSS (0° up, 90° right) and are stretched to the box: the
// direction's component along the shorter side is scaled by short ÷ long side, and the stops' percentages are of the
// side the direction mostly runs along. Stripes run at 45° and are anchored at the box's origin, so moving the box
// moves them.

#include <cstdint>
#include <numbers>

#include "ui/paint/pixel_target.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {

// A gradient's dither at the device pixel centred at (x, y): triangular noise in -1..1 from two hashes of
// the pixel's place, the same on every run, so pictures of a gradient can be compared.
float gradient_dither(float x, float y);

class FillShader {
 public:
  // `box` is the filled box in device pixels, before snapping; `scale` is device pixels per logical
  // one, which the stripes' width and gap are given in.
  FillShader(const Background& fill, const Bounds& box, float scale);

  // The same colour everywhere: `colour()` is it.
  bool uniform() const { return kind_ == Kind::uniform; }
  const Rgba& colour() const { return colour_; }
  // Nothing would show anywhere.
  bool invisible() const { return invisible_; }
  // The colour is the same along a row: `at(0, y)` serves it. Only a uniform fill: a gradient is dithered at
  // every pixel.
  bool flat_across() const { return kind_ == Kind::uniform; }

  // Every pixel of the fill is fully opaque.
  static bool opaque(const Background& fill);

  // The straight colour at the centre (x, y) of a device pixel.
  Rgba at(float x, float y) const;

  // Columns [from, to) of the row of pixels centred at `y`, each with `at` of its centre blended over it
  // with its alpha scaled by `opacity`.
  void blend_row(std::uint32_t* row, int from, int to, float y, float opacity) const;
  // Every row of `area` (within the target) as blend_row blends it.
  void blend_rect(const PixelTarget& target, const PixelRect& area, float opacity) const;

 private:
  enum class Kind { uniform, gradient, stripes };

  Kind kind_ = Kind::uniform;
  bool invisible_ = false;
  Rgba colour_;  // the uniform colour, or the stripes'
  // Gradient: where the pixel lies between the stops is base + dx × x + dy × y.
  Rgba from_;
  Rgba to_;
  float base_ = 0;
  float dx_ = 0;
  float dy_ = 0;
  bool step_ = false;  // both stops at one place: a hard edge where the unclamped position crosses it
  bool opaque_stops_ = false;
  // Stripes: how far across them the pixel centred at (x, y) lies, folded into [0, period], and how much
  // of a pixel that far across a stripe covers.
  static constexpr float kAcross = std::numbers::sqrt2_v<float> / 2;  // across the stripes for a pixel along a row
  float stripe_distance(float x, float y) const;
  float stripe_cover(float distance) const;
  // How far rounding may move a distance worked out from coordinates up to `largest` in size.
  float stripe_slack(float largest) const;
  // blend_row for stripes, with the stripes' word at the opacity and the slack for the row worked out.
  void stripe_row(std::uint32_t* row, int from, int to, float y, float opacity, std::uint32_t whole, float slack) const;

  Point origin_;
  float period_ = 0;
  float half_stripe_ = 0;
  double inverse_period_ = 0;
  float exact_below_ = 0;  // distances whose remainder a double works out exactly
};

}  // namespace corvelin::ui
