#pragma once
// The geometry behind the two ways the transcript is shown that is not drawing: the reading view's
// running text wrapped into lines take by take, its scroll that keeps the playing word in view, and the
// words the timeline's transcript lane shows. Positions are logical pixels, y growing downwards.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/transcript/words.h"

namespace corvelin::app::transcript {

struct ReadingLine {
  double y = 0;  // top of the line
  std::uint32_t first = 0;
  std::uint32_t last = 0;  // inclusive

  friend bool operator==(const ReadingLine&, const ReadingLine&) = default;
};

struct ReadingHeading {
  double y = 0;
  std::uint32_t take = 0;

  friend bool operator==(const ReadingHeading&, const ReadingHeading&) = default;
};

struct ReadingLayout {
  static constexpr double margin = 12;
  static constexpr double min_limit = 52;
  static constexpr double gap = 3.6;
  static constexpr double line_step = 20;
  static constexpr double heading_step = 30;
  static constexpr double take_step = 30;
  static constexpr double top = 4;

  bool valid = false;
  std::uint64_t generation = 0;
  double width = 0;
  std::vector<ReadingLine> lines;
  std::vector<ReadingHeading> headings;
  std::vector<float> xs;  // each word's left edge
  double height = 0;

  // Lays the words out for a width; does nothing when already laid out for this generation and width.
  void update(const Words& words, const std::vector<float>& widths, std::uint64_t generation, double width);
  // The word at a point in layout coordinates (view y plus the scroll offset).
  std::optional<std::size_t> word_at(double x, double y) const;
};

struct ReadingScroll {
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds hold_after_scroll{4};

  std::optional<double> target;
  std::optional<Clock::time_point> hold;
  double offset = 0;

  // Sets a target that keeps the line at `line_y` in view, unless following is held.
  void follow(Clock::time_point now, double line_y, double content_height, double view_height);
  // A manual scroll by `amount`: moves the offset within the content, drops the target and holds following.
  void scroll_by(Clock::time_point now, double amount, double content_height, double view_height);
};

struct LaneWords {
  bool valid = false;
  std::uint64_t generation = 0;
  double pps = 0;
  std::vector<std::uint32_t> words;  // positions in Words::words, in time order

  // The listed words starting inside [from, to) seconds, plus the one listed before them.
  std::vector<std::uint32_t> visible(const Words& all, double from, double to) const;
  void clear() { *this = LaneWords{}; }
};

}  // namespace corvelin::app::transcript
