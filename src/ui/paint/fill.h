#pragma once
// What a fill gives at each pixel: one colour, a two-stop linear gradient at an angle, or diagonal
// stripes. Gradients point as in CSS (0° up, 90° right) and are stretched to the box: the direction's
// component along the shorter side is scaled by short ÷ long side, and the stops' percentages are of
// the side the direction mostly runs along. Stripes run at 45° and are anchored at the box's origin,
// so moving the box moves them.

#include "ui/style/background.h"
#include "ui/style/colour.h"
#include "ui/style/geometry.h"

namespace corvelin::ui {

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
  // The colour changes only from row to row (uniform, or a vertical gradient): `at(0, y)` serves a row.
  bool flat_across() const { return kind_ == Kind::uniform || (kind_ == Kind::gradient && dx_ == 0); }

  // Every pixel of the fill is fully opaque.
  static bool opaque(const Background& fill);

  // The straight colour at the centre (x, y) of a device pixel.
  Rgba at(float x, float y) const;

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
  // Stripes.
  Point origin_;
  float period_ = 0;
  float half_stripe_ = 0;
};

}  // namespace corvelin::ui
