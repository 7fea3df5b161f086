#pragma once
// Snapping a dragged rectangle (window pixels) to the picture's edges and centre lines and to the other
// things on it, and the gap to its nearest neighbour that the distance tag shows.

#include <optional>
#include <vector>

#include "core/geometry/point.h"
#include "core/geometry/rect.h"

namespace corvelin::app::canvas_view {

inline constexpr double kSnapReach = 6;

struct Gap {
  Point from;
  Point to;
  double length = 0;

  friend bool operator==(const Gap&, const Gap&) = default;
};

struct Snap {
  std::optional<double> x;  // the vertical guide line
  std::optional<double> y;  // the horizontal guide line
  std::optional<Gap> gap;
  Point correction;  // what the rectangle was shifted by

  friend bool operator==(const Snap&, const Snap&) = default;
};

struct Targets {
  std::vector<double> xs;
  std::vector<double> ys;
  std::vector<Rect> others;  // for the gap
};

// The picture's left, centre and right and top, middle and bottom, then each other thing's.
Targets targets(const Rect& stage, const std::vector<Rect>& others);

// Left edge, centre and right edge against every finite x target (top, middle and bottom against the y
// ones): the nearest within 6 px, inclusive, wins, an earlier edge and then an earlier target on a tie.
// `free` (the Control key held) snaps nothing; the gap is measured either way, after the shift.
Snap snap(const Rect& moved, const Targets& targets, bool free);

}  // namespace corvelin::app::canvas_view
