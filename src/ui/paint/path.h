#pragma once
// A shape made of straight lines and quadratic curves, in logical pixels, for the painter to fill or
// stroke. Each `move_to` starts a new figure; `close` joins a figure back to its start.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/style/geometry.h"

namespace corvelin::ui {

class Path {
 public:
  enum class Verb : std::uint8_t { move, line, curve, close };
  struct Segment {
    Verb verb = Verb::move;
    Point to;
    Point control;  // of a curve

    friend bool operator==(const Segment&, const Segment&) = default;
  };

  Path& move_to(Point to);
  Path& line_to(Point to);
  // A quadratic curve towards `to`, pulled towards `control`.
  Path& curve_to(Point control, Point to);
  Path& close();

  const std::vector<Segment>& segments() const { return segments_; }
  // How many points the path passes through (a curve's control point not counted).
  std::size_t point_count() const;
  // Every coordinate is a finite number.
  bool finite() const;

  friend bool operator==(const Path&, const Path&) = default;

 private:
  std::vector<Segment> segments_;
};

}  // namespace corvelin::ui
