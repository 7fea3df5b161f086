#pragma once
// A text clip resolved into everything needed to draw it: the clip's own style over its title preset's over
// the fixed defaults, its animations, placement, highlight, first-line and box settings, and its timed words.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/colour/rgba.h"
#include "core/geometry/point.h"
#include "core/look/text_style.h"
#include "core/model/text_content.h"
#include "core/time/time.h"

namespace corvelin::text {

enum class TextAnimation { Fade, Pop, SlideUp, Typewriter };

// The animation a name stands for, after full Unicode lower-casing ("DISSOLVE" is a fade, "slide-up" nothing).
std::optional<TextAnimation> text_animation_named(const std::optional<std::string>& name);
// "Fade", "Pop", "SlideUp", "Typewriter".
std::string_view text_animation_word(TextAnimation animation);

// The content's own style over its preset's style over the fixed defaults.
TextStyleResolved text_content_style(const TextContent& content);

// A range of UTF-16 units of a text.
struct Utf16Range {
  std::size_t start = 0;
  std::size_t length = 0;
  bool operator==(const Utf16Range&) const = default;
};

struct ResolvedText {
  std::string text;  // upper-cased already when the style asks for it
  TextStyleResolved style;
  std::optional<TextAnimation> animation_in;
  std::optional<TextAnimation> animation_out;
  Time animation_duration;
  std::optional<Point> position;  // the preset's, when the clip names a known one
  RGBA highlight_color;
  double first_line_scale = 1;
  std::optional<RGBA> first_line_color;
  std::optional<double> line_height;
  std::optional<Point> box_padding;
  std::optional<double> safe_margin;
  std::optional<std::vector<TimedWord>> words;  // present when the clip has timed words

  static ResolvedText create(const TextContent& content);

  // The word spoken at `at` (the last one started by then) as a range of `text`; none without words or
  // before the first word starts.
  std::optional<Utf16Range> utf16_range_of_word(Time at) const;

  bool operator==(const ResolvedText&) const = default;
};

}  // namespace corvelin::text
