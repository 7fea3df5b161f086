#pragma once
// The arithmetic of the timeline surface, so that drawing, the words band, the gestures and the model
// agree to the pixel: the horizontal view (seconds to x, the ruler's ticks, zooming about a time), the
// vertical layout of the lanes, the times a drag snaps to, and what lies under a point.
//
// From the top: the ruler band (0 to 54), the words band (54 to rows_top) when shown, then the rows.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/timeline/lanes.h"

namespace corvelin::app::timeline {

inline constexpr double ruler_height = 54;
inline constexpr double words_band_height = 30;
// Below every lane row; a row answers the pointer over its gap too.
inline constexpr double row_gap = 4;

struct Point {
  double x = 0;
  double y = 0;

  friend bool operator==(const Point&, const Point&) = default;
};

struct Tick {
  double at = 0;  // seconds
  bool major = false;

  friend bool operator==(const Tick&, const Tick&) = default;
};

struct Viewport {
  std::optional<double> zoom;  // pixels per second chosen by the user; none: fit the whole content
  double width = 0;
  double height = 0;
  double duration = 0;  // seconds of content
  double from = 0;      // stored left edge, seconds; clamped whenever it is read
  double scroll = 0;    // vertical scroll of the rows, pixels
  double content = 0;   // height of all rows
  double rows_top = ruler_height;

  // The scrollable length: 2 % past the content, never under a second.
  double span() const;
  // The zoom at which the whole span fits the width, at most 240.
  double fit() const;
  // The effective pixels per second: never zoomed out beyond the fit.
  double pps() const;
  // The first and the last visible second.
  double start() const;
  double end() const;

  double x_of(double seconds) const;
  // The time under x, never negative.
  double t_of(double x) const;
  // The ruler's ticks over the visible range; none when the range is empty or not finite.
  std::vector<Tick> ticks() const;
  // Zooms to z pixels per second about the anchor: a visible anchor keeps its place on screen, another
  // ends up in the middle. Returns the new from.
  double zoom_to(double z, double anchor);
};

// The left edge (a new `from`) that shows t with a tenth of the view to spare on its side: the stored edge
// when t already sits inside those margins, else the edge that puts t at the near margin; always within
// 0 and the furthest scroll, so 0 when the whole span fits.
double bring_into_view(const Viewport& view, double t);

struct Row {
  std::optional<Group> header;  // a group's header row
  std::size_t lane = 0;         // the lane a lane row shows, an index into Lanes::lanes
  double y = 0;                 // from the top of the row area, before scrolling
  double height = 0;

  bool is_lane() const { return !header.has_value(); }

  friend bool operator==(const Row&, const Row&) = default;
};

struct Rows {
  std::vector<Row> rows;
  double height = 0;  // all rows and gaps

  // The normal layout: each group that has lanes gets a header; a collapsed group shows only that.
  static Rows lay_out(const Lanes& lanes, const std::set<Group>& collapsed);
  // Without headers, giving the voice and the music the room left in `available` pixels.
  static Rows lay_out_sound(const Lanes& lanes, double available);

  // The row showing the lane; null when none does.
  const Row* row_of_lane(std::size_t lane) const;
};

// The times a drag or the blade snaps to, ascending, without repeats.
struct SnapTargets {
  std::vector<double> times;

  // Every block's start and end, leaving out the excluded clips, and the extra time.
  static SnapTargets make(const Lanes& lanes, const std::set<std::string>& excluded, double extra);
};

enum class Edge { Body, Start, End };

// What lies under a point; t is the time under its x, in seconds, never negative.
struct OnRuler {
  double t = 0;
  friend bool operator==(const OnRuler&, const OnRuler&) = default;
};
struct OnWords {
  double t = 0;
  friend bool operator==(const OnWords&, const OnWords&) = default;
};
struct OnBlock {
  std::size_t lane = 0;
  std::size_t block = 0;  // within the lane
  Edge edge = Edge::Body;
  double t = 0;
  friend bool operator==(const OnBlock&, const OnBlock&) = default;
};
struct OnLane {
  std::size_t lane = 0;
  double t = 0;
  friend bool operator==(const OnLane&, const OnLane&) = default;
};
struct OnNothing {
  friend bool operator==(const OnNothing&, const OnNothing&) = default;
};
using Hit = std::variant<OnRuler, OnWords, OnBlock, OnLane, OnNothing>;

Hit hit(const Lanes& lanes, const Rows& rows, const Viewport& viewport, double x, double y);

}  // namespace corvelin::app::timeline
