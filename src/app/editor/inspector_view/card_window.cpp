/*
 * Decides which cards of a scrolled column are built and records where the built ones land.
 * Heights from earlier frames give the spacers, and the marks measure positions during prepaint
 * and store them in the shared CardPlaces. If a mark lands away from its assumed place, another
 * frame is requested.
 */
#include "app/editor/inspector_view/card_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/window/window.h"

namespace corvelin::app::editor::inspector_view {

std::vector<std::optional<float>> spacer_heights(const std::vector<CardGuess>& cards, float cards_top,
                                                 const ColumnView& view, float beyond) {
  std::vector<std::optional<float>> out(cards.size());
  if (std::any_of(cards.begin(), cards.end(), [](const CardGuess& c) { return !c.height; })) return out;
  float y = cards_top;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const float height = *cards[i].height;
    // Both ends are inclusive. With a view of 500 to 900 and `beyond` 200, a card ending at 250
    // may be a spacer, while one ending at 300 is built.
    const bool near = y + height >= view.top - beyond && y <= view.bottom + beyond;
    if (cards[i].may_skip && !near) out[i] = height;
    // Skipped and built cards both advance y, or every later card would be judged at the wrong
    // place.
    y += height;
  }
  return out;
}

ColumnView column_view(ui::ScrollHandle scroll, float window_height) {
  // Written as a negated test so that NaN, zero and negative heights all land here and give an
  // empty view.
  if (!(std::isfinite(window_height) && window_height > 0)) {
    const float top = std::max(0.0f, -scroll.offset().y);
    return {top, top};
  }
  const ui::ScrollHandle::Seen seen = scroll.seen(window_height);
  return {seen.top, seen.bottom};
}

ui::Canvas place_mark(std::shared_ptr<CardPlaces> places, ui::ScrollHandle scroll, PlaceEdge edge, std::size_t card,
                      std::shared_ptr<const inspector::Panel> panel, std::optional<float> assumed) {
  return ui::canvas(
             [places = std::move(places), scroll = std::move(scroll), edge, card, panel = std::move(panel), assumed](
                 const ui::Bounds& bounds, ui::PrepaintContext& cx) {
               const ui::Bounds column = scroll.bounds();
               // Turns window coordinates into content points: a mark at 150 in a column at 100
               // with a scroll offset of -300 lies at 350.
               const float y = bounds.origin.y - column.origin.y - scroll.offset().y;
               if (edge == PlaceEdge::cards_start) {
                 places->cards_top = y;
               } else {
                 if (places->cards.size() <= card) places->cards.resize(card + 1);
                 CardPlaces::Place& place = places->cards[card];
                 if (edge == PlaceEdge::card_top) {
                   // The top mark starts a fresh record with the bottom equal to the top, so it
                   // has to run before the bottom mark, which fills in only that field.
                   place = CardPlaces::Place{panel, card, y, y, column.size.width};
                 } else {
                   place.bottom = y;
                 }
               }
               // The spacers stood for places that have moved: the next frame builds from the new ones.
               if (assumed && std::abs(y - *assumed) > 0.5f && cx.window()) cx.window()->request_animation_frame();
             },
             [](const ui::Bounds&, ui::PaintContext&) {})
      .flex_none()
      .w_full()
      .h(0);
}

}  // namespace corvelin::app::editor::inspector_view
