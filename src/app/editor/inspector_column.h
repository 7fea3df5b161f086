#pragma once
// What the inspector column keeps between frames, as a member of the editor: the kind and tab of the
// panel drawn last (a new one scrolls the column back to the top), the column's scroll position, the tab
// marker's slide, and the two timing lists the editor prints when a project closes.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/elements/scroll.h"

namespace corvelin::app::editor {

// The slide of the bar under the current tab, in pixels from the strip's left edge.
struct TabMarker {
  float target = 0;
  float start = 0;
  std::optional<std::chrono::steady_clock::time_point> started;  // none before the first frame
};

// The marks the column's two timing elements share within one frame.
struct PaintMarks {
  std::optional<std::chrono::steady_clock::time_point> start;
  std::optional<std::chrono::steady_clock::time_point> second_start;
  float first_span = 0;  // seconds
};

struct InspectorColumn {
  // (kind, tab) as their numbers; none before the first panel of an open project.
  std::optional<std::pair<std::uint8_t, std::uint8_t>> shown;
  ui::ScrollHandle scroll;
  TabMarker marker;
  std::shared_ptr<PaintMarks> marks = std::make_shared<PaintMarks>();
  // Milliseconds: how long each column took to build, and to lay out and paint.
  std::shared_ptr<std::vector<float>> built = std::make_shared<std::vector<float>>();
  std::shared_ptr<std::vector<float>> painted = std::make_shared<std::vector<float>>();
};

}  // namespace corvelin::app::editor
