#pragma once
// The two invisible elements that time a frame of the inspector column. The toolkit runs every
// element's prepaint before any paint, so the first element's prepaint and paint and the second's
// bracket the layout and the painting of everything between them; the second appends the sum.

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "app/editor/inspector_column.h"
#include "ui/elements/canvas.h"

namespace corvelin::app::editor::inspector_view {

using PaintClock = std::chrono::steady_clock::time_point (*)();

// The four steps on the shared marks, at `now`.
void first_prepaint(PaintMarks& marks, std::chrono::steady_clock::time_point now);
void second_prepaint(PaintMarks& marks, std::chrono::steady_clock::time_point now);
void first_paint(PaintMarks& marks, std::chrono::steady_clock::time_point now);
// The frame's sample in milliseconds, appended unless the list is full.
void second_paint(const PaintMarks& marks, std::vector<float>& samples, std::chrono::steady_clock::time_point now);

// The first and the second element, zero-sized.
std::pair<ui::Canvas, ui::Canvas> paint_marks(std::shared_ptr<PaintMarks> marks,
                                              std::shared_ptr<std::vector<float>> samples);

}  // namespace corvelin::app::editor::inspector_view
