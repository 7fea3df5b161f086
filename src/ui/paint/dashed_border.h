#pragma once
// Where the dashes of a dashed border fall. A dash is two border widths long and the gap one width, so
// a period is three widths; the gaps stretch so that a whole number of periods fits. Without rounded
// corners each side is dashed on its own and starts and ends with a dash. With rounded corners the
// dashes run clockwise around the whole outline, from the end of the top-left corner.
//
// Positions are measured in periods ("dash space"): a side of length n px with border width w runs at
// 1 ÷ 3w periods per pixel.

#include <array>
#include <cstdint>

#include "ui/paint/quad.h"

namespace corvelin::ui {

class DashedBorder {
 public:
  explicit DashedBorder(const QuadShape& shape);

  // How much of the border's colour shows at the pixel centre (x, y) of a border pixel: 1 on a dash,
  // 0 in a gap, in between at a dash's ends.
  float coverage(float x, float y) const;

  // The same, 0 to 255, for the pixels x0 up to x1 of a row on the straight stretch of the top edge (or
  // the bottom one), away from the corners.
  void along_edge(bool top, int x0, int x1, std::uint8_t* coverage) const;

 private:
  // A stretch of the outline with the same speed through dash space.
  struct Run {
    float start = 0;     // where it begins, in periods
    float velocity = 0;  // periods per pixel; 0 where the side has no border
  };
  // How dashes repeat along one outline (or side): none when there is no room for them.
  struct Pattern {
    float period = 1;
    float per_period = 1;
    bool dashed = false;
  };

  static Pattern pattern(float length, bool open);
  static float dash_coverage(float t, const Pattern& pattern, float velocity);

  QuadShape shape_;
  bool rounded_;
  // Square corners: one pattern for the top and bottom sides, one for the left and right ones.
  Run across_;
  Run down_;
  Pattern across_pattern_;
  Pattern down_pattern_;
  // Rounded: top side, top-right corner, right side, bottom-right corner, bottom side, bottom-left
  // corner, left side, top-left corner.
  std::array<Run, 8> runs_{};
  std::array<float, 8> lengths_{};
  Pattern outline_;
};

}  // namespace corvelin::ui
