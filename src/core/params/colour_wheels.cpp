#include "core/params/colour_wheels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvelin {

namespace {

constexpr double kRedScale = 1.5748;   // (R - Y) at full scale
constexpr double kBlueScale = 1.8556;  // (B - Y) at full scale
constexpr double kLumaR = 0.2126;
constexpr double kLumaG = 0.7152;
constexpr double kLumaB = 0.0722;

double to_degrees(double radians) { return radians * 180.0 / std::numbers::pi; }
double to_radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// The direction, in degrees on the wheel, of the fully saturated colour of a hue.
double wheel_angle(double hue) {
  const double h = colour_wheels::reduced_degrees(hue);
  const double q = h / 60.0;
  const double sector = std::floor(q);
  const double x = 1.0 - std::fabs((q - 2.0 * std::floor(q / 2.0)) - 1.0);
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(sector)) {
    case 0: r = 1, g = x, b = 0; break;
    case 1: r = x, g = 1, b = 0; break;
    case 2: r = 0, g = 1, b = x; break;
    case 3: r = 0, g = x, b = 1; break;
    case 4: r = x, g = 0, b = 1; break;
    default: r = 1, g = 0, b = x; break;
  }
  const double y = kLumaR * r + kLumaG * g + kLumaB * b;
  return colour_wheels::reduced_degrees(to_degrees(std::atan2((r - y) / kRedScale, (b - y) / kBlueScale)));
}

// The unit colour difference at a wheel angle, back in RGB.
colour_wheels::RGBPush push_at(double angle_degrees) {
  const double theta = to_radians(angle_degrees);
  const double dr = kRedScale * std::sin(theta);
  const double db = kBlueScale * std::cos(theta);
  const double dg = (kLumaR * dr + kLumaB * db) / -kLumaG;
  return {dr, dg, db};
}

}  // namespace

std::string_view wheel_word(Wheel wheel) {
  switch (wheel) {
    case Wheel::shadows: return "shadows";
    case Wheel::midtones: return "midtones";
    case Wheel::highlights: return "highlights";
  }
  return "shadows";
}

std::string wheel_name(Wheel wheel) {
  std::string name(wheel_word(wheel));
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

std::string wheel_hue_key(Wheel wheel) { return std::string(wheel_word(wheel)) + "Hue"; }
std::string wheel_amount_key(Wheel wheel) { return std::string(wheel_word(wheel)) + "Amount"; }
std::string wheel_brightness_key(Wheel wheel) { return std::string(wheel_word(wheel)) + "Brightness"; }

std::array<std::string, 3> wheel_keys(Wheel wheel) {
  return {wheel_hue_key(wheel), wheel_amount_key(wheel), wheel_brightness_key(wheel)};
}

namespace colour_wheels {

double reduced_degrees(double angle) {
  if (!std::isfinite(angle)) return 0;
  double a = std::fmod(angle, 360.0);
  if (a < 0) a += 360.0;
  // A tiny negative remainder plus 360 rounds to 360 itself, which lies outside the range.
  if (a >= 360.0) a = 0;
  return a;
}

Point puck(double hue, double amount) {
  const double theta = to_radians(wheel_angle(hue));
  const double a = amount / 100.0;
  return Point{a * std::cos(theta), a * std::sin(theta)};
}

HueAndAmount hue_and_amount(double x, double y, double current_hue) {
  const double r = std::min(std::sqrt(x * x + y * y), 1.0);
  // A NaN radius fails this test and carries on to a hue of 0 with an undefined amount; treat it
  // as the centre instead.
  if (!(r > 1e-6)) return {current_hue, 0};
  const double theta = reduced_degrees(to_degrees(std::atan2(y, x)));
  return {hue_wheel_angle(theta), r * 100.0};
}

double hue_wheel_angle(double angle) {
  const RGBPush d = push_at(angle);
  const double max = std::max({d.r, d.g, d.b});
  const double min = std::min({d.r, d.g, d.b});
  const double delta = max - min;
  if (!(delta > 1e-12)) return 0;
  double h = 0;
  if (max == d.r)
    h = (d.g - d.b) / delta;
  else if (max == d.g)
    h = (d.b - d.r) / delta + 2.0;
  else
    h = (d.r - d.g) / delta + 4.0;
  return reduced_degrees(60.0 * h);
}

RGBPush direction_hue(double hue) { return push_at(wheel_angle(hue)); }

}  // namespace colour_wheels

}  // namespace corvelin
