#pragma once
// What is asked of a page capture and what it answers: the request the engine builds and the application's
// capturer carries out in its headless browser, and the result the engine turns into page facts. Plain values,
// so the engine needs nothing of the browser to ask.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/geometry/rect.h"
#include "core/page_capture/page_facts.h"
#include "core/page_capture/scroll_plan.h"
#include "core/time/time.h"

namespace corvelin::page_capture {

// The scrolling part of a request: a movie that travels to the quote, holds and marks it.
struct ScrollAsk {
  ScrollPace pace;                // travel, speed, hold and length as asked
  ScrollFrom from;                // where the scroll starts
  std::string colour = "yellow";  // CSS colour of the highlight marks
  Time frame;                     // the project's frame duration

  friend bool operator==(const ScrollAsk&, const ScrollAsk&) = default;
};

struct PageAsk {
  std::optional<ScrollAsk> scroll;  // present for a scrolling capture
  std::string url;
  std::filesystem::path path;  // where the picture (.png) or movie (.mov) is written
  std::optional<std::string> quote;
  std::int64_t width = 1440;  // view width in points, clamped when used
  bool full_page = false;     // a still of the whole page instead of one screen

  friend bool operator==(const PageAsk&, const PageAsk&) = default;
};

// How a scrolling capture went, frame by frame.
struct ScrollRecord {
  std::vector<double> positions;  // planned scroll position of every frame
  std::vector<double> reached;    // what the page reported at every frame; NaN where it answered none
  std::vector<double> mark_widths;
  std::optional<std::string> heading;  // the heading the scroll started at
  double start_y = 0;
  bool capped = false;
  bool from_top = false;
  ScrollTiming timing;
  double end_y = 0;
  std::int64_t pictures_waited = 0;
  std::int64_t paint_missed = 0;
  double write_seconds = 0;
  double prepare_seconds = 0;
  double snapshot_seconds = 0;
  bool centred = false;
};

struct PageShot {
  std::string final_url;    // the page's address after loading, redirects followed
  std::string title;        // trimmed
  std::vector<Rect> boxes;  // the quote's line boxes in picture pixels; empty without a quote
  std::optional<ScrollRecord> scroll;
  std::optional<std::string> login_wall;  // the sign-in note
  std::int64_t width = 0;                 // picture pixels
  std::int64_t height = 0;
  std::int64_t matches = 0;  // how often the quote occurs; 0 without one
  std::int64_t banners_hidden = 0;
  double top = 0;          // page scroll position (points) at the picture's top edge
  double page_height = 0;  // the larger of the view height and the page's height
  std::uint8_t fold = 0;   // which folding found the quote; 0 without one
  bool settled = false;    // quiet after loading and after the last scroll
  bool capped = false;     // a full-page still cut at 4000 points
};

}  // namespace corvelin::page_capture
