#pragma once
// A length in a style: logical pixels, a percentage of the parent's content box, or automatic (the
// layout decides). Whatever a view computes is carried as given; the layout reads NaN and infinities
// as automatic and clamps negative sizes to 0.

#include <cstdint>

namespace corvelin::ui {

struct Length {
  enum class Unit : std::uint8_t { automatic, px, percent };

  Unit unit = Unit::automatic;
  float value = 0;

  bool is_auto() const { return unit == Unit::automatic; }

  friend bool operator==(const Length&, const Length&) = default;
};

constexpr Length px(float value) { return Length{Length::Unit::px, value}; }

// percent(50) is half of the parent's content box.
constexpr Length percent(float value) { return Length{Length::Unit::percent, value}; }

constexpr Length automatic() { return Length{}; }

}  // namespace corvelin::ui
