/*
 * Sorts inspector cards into the shapes they are drawn in and decides whether their rows are
 * locked, from the card and panel state alone.
 */
#include "app/editor/inspector_view/card_parts.h"

#include <variant>

namespace corvelin::app::editor::inspector_view {

CardShape card_shape(const inspector::Card& card, inspector::Kind kind) {
  if (card.rows.size() == 1) {
    if (const auto* render = std::get_if<inspector::Row::Render>(&card.rows.front().value)) {
      // Reached only when the content row is alone; beside other rows it falls through to the
      // checks below.
      switch (render->what) {
        case 0: return CardShape::info;
        case 1: return CardShape::caption_words;
        case 2: return CardShape::renderer;
        default: return CardShape::graphic_render;
      }
    }
  }
  if (card.head) return CardShape::colour_section;
  if (kind != inspector::Kind::Mix) return CardShape::ordinary;
  return card.title == "Voice" ? CardShape::voice : CardShape::mix;
}

bool rows_locked(const inspector::Card& card, bool panel_locked) {
  // A head without a switch does not lock, whatever the head itself says.
  return panel_locked || (card.head && card.switch_ && !card.switch_->on);
}

}  // namespace corvelin::app::editor::inspector_view
