/*
 * Appends segments in call order without checking them, so NaN coordinates are stored too; the two
 * queries scan the list afresh on each call.
 */
#include "ui/paint/path.h"

#include <algorithm>
#include <cmath>

namespace corvelin::ui {

Path& Path::move_to(Point to) {
  segments_.push_back({Verb::move, to, {}});
  return *this;
}

Path& Path::line_to(Point to) {
  segments_.push_back({Verb::line, to, {}});
  return *this;
}

// `Segment` holds the end point before the control, the reverse of the parameters.
Path& Path::curve_to(Point control, Point to) {
  segments_.push_back({Verb::curve, to, control});
  return *this;
}

Path& Path::close() {
  segments_.push_back({Verb::close, {}, {}});
  return *this;
}

// Move, line, line, close gives 3, as closing adds no point.
std::size_t Path::point_count() const {
  return static_cast<std::size_t>(
      std::count_if(segments_.begin(), segments_.end(), [](const Segment& s) { return s.verb != Verb::close; }));
}

// True for an empty path.
bool Path::finite() const {
  const auto finite_point = [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  return std::all_of(segments_.begin(), segments_.end(), [&](const Segment& s) {
    return s.verb == Verb::close || (finite_point(s.to) && (s.verb != Verb::curve || finite_point(s.control)));
  });
}

}  // namespace corvelin::ui
