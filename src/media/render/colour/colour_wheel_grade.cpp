/*
 * Turns the settings of three colour wheels into per-channel lift, gain and gamma, and applies
 * them to an image as one kernel. Each wheel gives a colour push and a brightness, which are added
 * before they reach the channel.
 */
#include "media/render/colour/colour_wheel_grade.h"

#include <cmath>

#include "core/params/colour_wheels.h"

namespace corvelin {

namespace {

std::array<double, 3> offset_of(const std::function<double(const std::string&)>& number, const std::string& wheel) {
  const double amount = number(wheel + "Amount") / 100;
  // Exact zeros for an unused wheel, whatever its hue, so untouched settings compare equal to a
  // default grade.
  if (amount == 0) return {0, 0, 0};
  const colour_wheels::RGBPush push = colour_wheels::direction_hue(number(wheel + "Hue"));
  return {push.r * amount, push.g * amount, push.b * amount};
}

}  // namespace

ColourWheelGrade ColourWheelGrade::from_params(const std::function<double(const std::string&)>& number) {
  const std::array<double, 3> shadows = offset_of(number, "shadows");
  const std::array<double, 3> midtones = offset_of(number, "midtones");
  const std::array<double, 3> highlights = offset_of(number, "highlights");
  const double shadows_brightness = number("shadowsBrightness");
  const double midtones_brightness = number("midtonesBrightness");
  const double highlights_brightness = number("highlightsBrightness");
  ColourWheelGrade grade;
  for (std::size_t c = 0; c < 3; ++c) {
    // A shadows brightness of 100 with no push lifts every channel by 0.15.
    grade.lift[c] = shadows[c] * 0.1 + shadows_brightness / 100 * 0.15;
    grade.gain[c] = highlights[c] * 0.1 + 1 + highlights_brightness / 100 * 0.25;
    // Negated so that brighter midtones lower the exponent: 100 gives 2^-0.5, about 0.71, and 0
    // gives exactly 1.
    grade.gamma[c] = std::pow(2.0, -(midtones[c] * 0.2 + midtones_brightness / 100 * 0.5));
  }
  return grade;
}

image::Image ColourWheelGrade::apply_to_image(const ColourWheelGrade& grade, const image::Image& image) {
  if (grade == ColourWheelGrade{} || image::is_infinite(image.extent())) return image;
  const auto param = [](const std::array<double, 3>& v) {
    return image::Vec4{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), 0};
  };
  return image.kernel(image::Op::color_wheels, {param(grade.lift), param(grade.gain), param(grade.gamma)});
}

}  // namespace corvelin
