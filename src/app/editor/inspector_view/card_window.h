#pragma once
// The cards of the inspector column that are built in a frame: a card laid out before that lies well away
// from the view stands as a spacer of the height it last had, so a long panel costs what its visible part
// costs. Zero-height marks around each built card keep the places, and a frame whose cards did not land
// where the spacers assumed asks for one more, which builds from the new places.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "app/editor/inspector_column.h"
#include "ui/elements/canvas.h"
#include "ui/elements/scroll.h"

namespace corvelin::app::editor::inspector_view {

// The part of the column's content that may be seen, in points from its top.
struct ColumnView {
  float top = 0;
  float bottom = 0;
};

// What the column knows of a card before building it: its last height where that still holds, and whether
// it may stand as a spacer at all (a card drawn from the editor's own state is always built).
struct CardGuess {
  std::optional<float> height;
  bool may_skip = false;
};

// For each card, the height of the spacer standing for it, or none to build it. While any card's height is
// unknown every card is built, since the places of those after it are unknown too. A card within `beyond`
// of the view is built.
std::vector<std::optional<float>> spacer_heights(const std::vector<CardGuess>& cards, float cards_top,
                                                 const ColumnView& view, float beyond);

// The view for a column scrolled by `scroll`, as the scroll gives it (`ui::ScrollHandle::seen`): a column laid
// out taller than that asks for another frame, which finds the cards it then shows. A window with no height
// shows nothing.
ColumnView column_view(ui::ScrollHandle scroll, float window_height);

enum class PlaceEdge { cards_start, card_top, card_bottom };

// A zero-height mark in the column's flow that stores where it lies, in content points, as the `edge` of
// card `card` of `panel`, and asks for another frame when that is not `assumed` (none assumes nothing).
ui::Canvas place_mark(std::shared_ptr<CardPlaces> places, ui::ScrollHandle scroll, PlaceEdge edge, std::size_t card,
                      std::shared_ptr<const inspector::Panel> panel, std::optional<float> assumed);

}  // namespace corvelin::app::editor::inspector_view
