/*
 * Times a frame in two spans, layout and paint, kept in one PaintMarks that both canvases share.
 * The first canvas's prepaint stamps the start and the second's closes the layout span; the
 * first's paint stamps again, and the second's paint adds the time since then and hands the sum to
 * keep_sample.
 */
#include "app/editor/inspector_view/paint_marks.h"

#include "app/editor/inspector_view/column_parts.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using Clock = std::chrono::steady_clock;

// A stamp that was never set counts as zero time, so a skipped step shortens the sample.
float seconds_since(const std::optional<Clock::time_point>& from, Clock::time_point now) {
  if (!from) return 0;
  return std::chrono::duration<float>(now - *from).count();
}

}  // namespace

void first_prepaint(PaintMarks& marks, Clock::time_point now) {
  marks.start = now;
  // Without this reset, a frame whose first mark isn't painted would count time from an earlier
  // frame's paint.
  marks.second_start.reset();
  marks.first_span = 0;
}

void second_prepaint(PaintMarks& marks, Clock::time_point now) { marks.first_span = seconds_since(marks.start, now); }

void first_paint(PaintMarks& marks, Clock::time_point now) { marks.second_start = now; }

void second_paint(const PaintMarks& marks, std::vector<float>& samples, Clock::time_point now) {
  // Both spans are in seconds: 0.003 of layout and 0.002 of paint give a sample of 5.
  keep_sample(samples, (marks.first_span + seconds_since(marks.second_start, now)) * 1000.0f);
}

std::pair<ui::Canvas, ui::Canvas> paint_marks(std::shared_ptr<PaintMarks> marks,
                                              std::shared_ptr<std::vector<float>> samples) {
  ui::Canvas first =
      ui::canvas([marks](const ui::Bounds&, ui::PrepaintContext&) { first_prepaint(*marks, Clock::now()); },
                 [marks](const ui::Bounds&, ui::PaintContext&) { first_paint(*marks, Clock::now()); });
  ui::Canvas second =
      ui::canvas([marks](const ui::Bounds&, ui::PrepaintContext&) { second_prepaint(*marks, Clock::now()); },
                 [marks, samples = std::move(samples)](const ui::Bounds&, ui::PaintContext&) {
                   second_paint(*marks, *samples, Clock::now());
                 });
  first.size(0).flex_none();
  second.size(0).flex_none();
  return {std::move(first), std::move(second)};
}

}  // namespace corvelin::app::editor::inspector_view
