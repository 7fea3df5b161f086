#pragma once
// The three colour wheels of the colour-wheels grade (shadows, midtones, highlights), the parameter
// keys a grade stores for each, and the geometry that turns a hue and an amount into a puck position
// on a drawn wheel and into a push in RGB.
//
// A wheel is the Rec. 709 colour-difference plane: x is (B - Y) / 1.8556, y is (R - Y) / 1.5748, and
// the rim (radius 1) is an amount of 100. A hue keeps its usual meaning (0 red, 120 green, 240 blue)
// and sits in the direction of its fully saturated colour, so hues are not evenly spaced on the wheel.

#include <array>
#include <string>
#include <string_view>

#include "core/geometry/point.h"

namespace corvelin {

enum class Wheel { shadows, midtones, highlights };

// The wheels in the order of the grade's parameters.
inline constexpr std::array<Wheel, 3> kAllWheels = {Wheel::shadows, Wheel::midtones, Wheel::highlights};

// "shadows", "midtones", "highlights".
std::string_view wheel_word(Wheel wheel);
// The display name: the word with its first letter upper-cased ("Shadows").
std::string wheel_name(Wheel wheel);
// "{word}Hue", "{word}Amount", "{word}Brightness".
std::string wheel_hue_key(Wheel wheel);
std::string wheel_amount_key(Wheel wheel);
std::string wheel_brightness_key(Wheel wheel);
// The three keys in the order hue, amount, brightness.
std::array<std::string, 3> wheel_keys(Wheel wheel);

namespace colour_wheels {

struct HueAndAmount {
  double hue = 0;
  double amount = 0;
  friend bool operator==(const HueAndAmount&, const HueAndAmount&) = default;
};

// A change of red, green and blue that leaves luma (Rec. 709) unchanged.
struct RGBPush {
  double r = 0;
  double g = 0;
  double b = 0;
  friend bool operator==(const RGBPush&, const RGBPush&) = default;
};

// An angle in degrees brought into [0, 360); an infinite or undefined angle gives 0.
double reduced_degrees(double angle);

// Where the puck of a hue (degrees) and an amount (100 at the rim, not clamped) sits, in wheel units.
Point puck(double hue, double amount);

// The hue and amount of a puck position; the amount is capped at 100 and a puck at the centre keeps
// `current_hue` with an amount of 0.
HueAndAmount hue_and_amount(double x, double y, double current_hue);

// The hue drawn at an angle (degrees, from the x axis towards the y axis) of the wheel.
double hue_wheel_angle(double angle);

// The unit push towards a hue, in the order red, green, blue.
RGBPush direction_hue(double hue);

}  // namespace colour_wheels

}  // namespace corvelin
