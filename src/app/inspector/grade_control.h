#pragma once
// The controls of the colour panel's grade, as the inspector's `Grade` field carries them. The colour
// panel (app/inspector/colour) reads and edits them and gives each its element id.

#include <cstdint>
#include <string>
#include <variant>

namespace corvelin::format {
enum class SVGradeSection;
}

namespace corvelin::app::inspector::colour {

struct Grade {
  struct Intensity {
    friend bool operator==(const Intensity&, const Intensity&) = default;
  };
  struct Adjust {
    std::string name;  // exposure, contrast, ...
    friend bool operator==(const Adjust&, const Adjust&) = default;
  };
  struct Puck {
    std::uint8_t wheel = 0;  // shadows, midtones, highlights
    friend bool operator==(const Puck&, const Puck&) = default;
  };
  struct Level {
    std::uint8_t wheel = 0;
    friend bool operator==(const Level&, const Level&) = default;
  };
  struct Mix {
    std::uint8_t colour = 0;   // 0 to 7
    std::uint8_t channel = 0;  // hue, saturation, luminance
    friend bool operator==(const Mix&, const Mix&) = default;
  };
  struct Vignette {
    std::string name;  // amount, size, feather
    friend bool operator==(const Vignette&, const Vignette&) = default;
  };
  struct Look {
    friend bool operator==(const Look&, const Look&) = default;
  };
  struct Switch {
    format::SVGradeSection section{};
    friend bool operator==(const Switch&, const Switch&) = default;
  };
  struct Reset {
    format::SVGradeSection section{};
    friend bool operator==(const Reset&, const Reset&) = default;
  };
  struct ResetAll {
    friend bool operator==(const ResetAll&, const ResetAll&) = default;
  };
  struct Copy {
    friend bool operator==(const Copy&, const Copy&) = default;
  };
  std::variant<Intensity, Adjust, Puck, Level, Mix, Vignette, Look, Switch, Reset, ResetAll, Copy> value;

  // The control's element id: "colour-look-intensity", "colour-exposure", "colour-wheel-shadows",
  // "colour-wheel-shadows-level", "colour-mixer-red-hue", "colour-vignette-size", "colour-look",
  // "colour-switch-light", "colour-reset-light", "colour-reset-all", "colour-copy".
  std::string mark() const;

  friend bool operator==(const Grade&, const Grade&) = default;
};

}  // namespace corvelin::app::inspector::colour
