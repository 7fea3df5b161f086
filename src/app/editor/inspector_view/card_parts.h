#pragma once
// Which shape an inspector card takes, from its rows, its section head and the panel's kind, and whether
// its rows are drawn locked.

#include <cstdint>

#include "app/inspector/panel.h"

namespace corvelin::app::editor::inspector_view {

enum class CardShape : std::uint8_t {
  info,            // the project's information
  caption_words,   // fixing a caption's words
  renderer,        // the graphics renderer add-on
  graphic_render,  // the render status of the panel's graphics
  colour_section,  // a section of the colour grade, with its own head
  ordinary,
  voice,  // the sound panel's voice chain
  mix,    // any other card of the sound panel
};

// The first that fits: a card of one content row by its selector (any selector past the known ones is a
// render status), a grade section, an ordinary card outside the sound panel, there the card titled
// exactly "Voice", else a plain sound card.
CardShape card_shape(const inspector::Card& card, inspector::Kind kind);

// A grade section with a switch that is off draws its rows locked, as a locked panel does.
bool rows_locked(const inspector::Card& card, bool panel_locked);

}  // namespace corvelin::app::editor::inspector_view
