#pragma once
// What the inspector column keeps between frames, as a member of the editor: the kind and tab of the
// panel drawn last (a new one scrolls the column back to the top), the column's scroll position, the tab
// marker's slide, where its cards lay, and the two timing lists the editor prints when a project closes.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/inspector/panel.h"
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

// Where the cards lay at their last layout, in points from the top of the column's content. A card keeps
// its height only while it is equal to the card it was measured as, in a column of the same width.
struct CardPlaces {
  struct Place {
    std::shared_ptr<const inspector::Panel> from;  // the panel the card was measured in
    std::size_t index = 0;                         // the card's place in it
    float top = 0;
    float bottom = 0;
    float width = 0;  // the column's
  };
  float cards_top = 0;  // where the first card starts
  std::vector<Place> cards;
};

struct InspectorColumn {
  // (kind, tab) as their numbers; none before the first panel of an open project.
  std::optional<std::pair<std::uint8_t, std::uint8_t>> shown;
  ui::ScrollHandle scroll;
  TabMarker marker;
  std::shared_ptr<CardPlaces> card_places = std::make_shared<CardPlaces>();
  std::shared_ptr<PaintMarks> marks = std::make_shared<PaintMarks>();
  // Milliseconds: how long each column took to build, and to lay out and paint.
  std::shared_ptr<std::vector<float>> built = std::make_shared<std::vector<float>>();
  std::shared_ptr<std::vector<float>> painted = std::make_shared<std::vector<float>>();
};

}  // namespace corvelin::app::editor
