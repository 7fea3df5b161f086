#pragma once
// Planning a page capture: which window of the page a still picture shows, and for a scrolling movie where it
// ends (the quote in the middle of the viewport) and starts, how many frames the movement, the hold and the
// marking take, the scroll position of every frame and how far each marker is drawn. Positions are CSS pixels
// from the page's top, times seconds.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/geometry/rect.h"
#include "core/page_capture/page_facts.h"
#include "core/result.h"

namespace corvelin::page_capture {

// The part of the page a still picture shows.
struct CaptureWindow {
  double top = 0;     // page position of the picture's top edge, whole
  double height = 0;  // whole
  bool cut = false;   // a full-page picture stopped short of the page's end

  friend bool operator==(const CaptureWindow&, const CaptureWindow&) = default;
};

// A viewport (or up to 4000 pixels of the page for a full-page picture) around the quote's middle.
CaptureWindow capture_window(const std::optional<Rect>& bounds, bool full_page, double page_height,
                             double viewport_height);

// Whether the quote could be put in the middle of the viewport (within 2 pixels), and the scroll position.
std::pair<bool, double> quote_scroll_target(const Rect& bounds, double viewport_height, double page_height);

struct ScrollStart {
  std::optional<std::string> heading;  // the heading it starts at, trimmed
  double y = 0;                        // whole
  bool capped = false;                 // moved down to keep within six viewport heights of the end
  bool no_heading = false;             // the heading above the quote was asked for and there is none

  friend bool operator==(const ScrollStart&, const ScrollStart&) = default;
};

// Where the scroll starts, a little above the chosen heading; fails for a named heading the page lacks.
Result<ScrollStart, std::string> choose_start(const ScrollFrom& from, std::span<const Heading> headings,
                                              double quote_top, double end, double viewport_height);

// What was asked of a scroll; every value optional.
struct ScrollPace {
  std::optional<double> travel{};  // seconds of movement
  std::optional<double> speed{};   // CSS pixels a second, when no time is given
  std::optional<double> hold{};    // seconds held on the quote
  std::optional<double> length{};  // seconds of the whole movie

  friend bool operator==(const ScrollPace&, const ScrollPace&) = default;
};

struct ScrollTiming {
  double frame = 0;  // seconds
  std::int64_t frames = 0;
  std::int64_t travel_frames = 0;
  std::int64_t hold_frames = 0;
  std::int64_t mark_start = 0;  // frame at which the markers start to be drawn
  std::int64_t mark_end = 0;    // frame by which they are drawn
  double travel = 0;            // travel_frames frames
  double hold = 0;

  friend bool operator==(const ScrollTiming&, const ScrollTiming&) = default;
};

// The frames of the movie from the pace asked for, the markers' widths and the distance scrolled; fails for a
// frame duration or a given value that is not a positive finite number.
Result<ScrollTiming, std::string> scroll_timing(const ScrollPace& pace, std::span<const double> weights,
                                                double distance, double frame_duration);

// The scroll position of every frame: eased in and out over the movement, at the end from the first hold frame.
std::vector<double> scroll_positions(const ScrollTiming& timing, double start, double end);

// How far each marker is drawn (0 to 1) at a time after the marking starts: one after another, each in a slot
// that grows with its weight.
std::vector<double> mark_progress(std::span<const double> weights, double time);

}  // namespace corvelin::page_capture
