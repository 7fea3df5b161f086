#pragma once
// The timeline area of the Editing room, built on every draw of the window. Before anything is drawn it
// does the frame's bookkeeping, in order: the render queue's refresh, the transcript's measure, the sizing
// of the view to the surface painted last, the playhead (and paging the view after it while playing), the
// current word under the playhead, the drag's autoscroll; then it takes one snapshot of everything the
// painter needs and assembles the toolbar, the track headers beside the painted surface (with its pointer
// listeners and the clip bar) and a floating notice. With no project open the panel is an empty element.
// `Editor::timeline_panel` (declared with the editor) builds it; here is the arithmetic of its bookkeeping.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/timeline/geometry.h"
#include "app/timeline/timeline.h"
#include "core/time/frame_rate.h"
#include "core/time/time.h"

namespace corvelin::ui {
template <class T>
class Context;
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::transcript {
struct Words;
struct ReadingLayout;
struct ReadingScroll;
}  // namespace corvelin::app::transcript

namespace corvelin::app::editor {

class Editor;

// Where the clip bar goes for the clip's box on the surface; none when the clip lies wholly left of the
// surface or starts right of it.
struct BarPlace {
  double x = 0;
  double y = 0;
  friend bool operator==(const BarPlace&, const BarPlace&) = default;
};
std::optional<BarPlace> clip_bar_place(const timeline::Box& clip, double surface_width, double lanes_top);

// The word under the playhead: the last starting at or before the playhead plus 0.999 of a frame, and
// whether that probe, on the 48 kHz grid, falls inside the transcript's kept ranges. None for a frame rate
// without frames (numerator 0), which skips the step.
struct CurrentWord {
  std::optional<std::size_t> index;
  bool inside = false;
  friend bool operator==(const CurrentWord&, const CurrentWord&) = default;
};
std::optional<CurrentWord> current_word(const transcript::Words& words, Time playhead, const FrameRate& rate);

// Keeps the playing playhead in a zoomed view: it pages when the playhead comes within a tenth of the
// visible span of either edge. Returns the new start.
double page_after(const timeline::Viewport& view, double playhead);

// The top of the reading line that holds the word; none when the layout has no such line.
std::optional<double> reading_line_top(const transcript::ReadingLayout& layout, std::size_t word);

// One frame of the words view's easing toward its follow target: a quarter of the way, or the whole way
// when under a pixel remains, more than the view's height does, or motion is reduced (the target is then
// done with). Whether another frame is wanted.
bool ease_reading(transcript::ReadingScroll& scroll, double view_height, bool reduce_motion);

// Appends one paint's time unless the list is full.
void record_paint(std::vector<float>& times, float ms);

}  // namespace corvelin::app::editor
