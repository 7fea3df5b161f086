#pragma once
// What fills an element's box: one colour, a two-stop linear gradient, or diagonal stripes.

#include <cstdint>

#include "ui/style/colour.h"

namespace corvelin::ui {

struct ColourStop {
  Hsla colour;
  float percentage = 0;  // where along the gradient, 0 to 1

  friend bool operator==(const ColourStop&, const ColourStop&) = default;
};

struct Background {
  enum class Kind : std::uint8_t { solid, linear_gradient, slash_pattern };

  Kind kind = Kind::solid;
  Hsla colour{};      // the solid colour, or the colour of the stripes
  float angle = 0;    // gradient direction in degrees; 0 points up, 90 right, 180 down
  ColourStop from{};  // gradient stops
  ColourStop to{};
  float stripe_width = 0;  // slash pattern, in px
  float stripe_gap = 0;

  friend bool operator==(const Background&, const Background&) = default;
};

inline Background solid(Hsla colour) { return Background{.colour = colour}; }

inline Background linear_gradient(float angle, ColourStop from, ColourStop to) {
  return Background{.kind = Background::Kind::linear_gradient, .angle = angle, .from = from, .to = to};
}

inline Background slash_pattern(Hsla colour, float stripe_width, float stripe_gap) {
  return Background{.kind = Background::Kind::slash_pattern,
                    .colour = colour,
                    .stripe_width = stripe_width,
                    .stripe_gap = stripe_gap};
}

}  // namespace corvelin::ui
