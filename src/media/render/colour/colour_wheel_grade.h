#pragma once
// The three-wheel colour grade (shadows, midtones, highlights) as lift, gain and gamma triples.

#include <array>
#include <functional>
#include <string>

#include "media/image/image.h"

namespace corvelin {

struct ColourWheelGrade {
  std::array<double, 3> lift{0, 0, 0};
  std::array<double, 3> gain{1, 1, 1};
  std::array<double, 3> gamma{1, 1, 1};

  // From the wheels' parameters, each read through `number_of_key`.
  static ColourWheelGrade from_params(const std::function<double(const std::string&)>& number_of_key);

  // The image unchanged for a neutral grade or an unbounded image.
  static image::Image apply_to_image(const ColourWheelGrade& grade, const image::Image& image);

  friend bool operator==(const ColourWheelGrade&, const ColourWheelGrade&) = default;
};

}  // namespace corvelin
