#pragma once
// The Script tab's reading view: the transcript as running text, take by take under a heading with the
// take's name and start time, with the selection shaded, the playing word highlighted, corrected words
// underlined with dots (and what was heard shown over the one under the pointer), and a scroll bar.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/drawing/drawing.h"

namespace corvelin::app::transcript {
struct Words;
struct ReadingLayout;
}  // namespace corvelin::app::transcript

namespace corvelin::app::transcript_view {

// What the Script tab captures for one paint.
struct ReadingState {
  std::optional<std::pair<std::size_t, std::size_t>> selection;  // first and last word positions
  std::optional<std::size_t> current;
  std::optional<std::size_t> hover;  // a corrected word under the pointer
  std::shared_ptr<const transcript::Words> words;
  std::shared_ptr<const transcript::ReadingLayout> layout;
  std::shared_ptr<const std::vector<float>> widths;
  double offset = 0;  // scroll offset, pixels
};

// `bounds` is the view in window coordinates; everything is clipped to it.
void paint_reading(drawing::Drawing& d, drawing::Rect bounds, const ReadingState& state);

}  // namespace corvelin::app::transcript_view
