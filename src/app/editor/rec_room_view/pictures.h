#pragma once
// Two small drawings of the Recording room: the microphone knob's level ring and a screen tile's picture.

#include <cstdint>

#include "ui/elements/canvas.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor::rec_room_view {

// A 48 px canvas placed 4 px up and left of a 32 px icon square: the ring's track and, above 0, the level's
// arc clockwise from twelve o'clock, amber while the microphone gives no sound.
ui::Canvas level_ring(bool hot, float level);

// A tile's 44 px picture: 0 no screen (a dashed frame with a cross), 1 a display (two windows on a gradient),
// 2 the windows list (one window's outline).
ui::Div screen_tile_picture(std::uint8_t kind);

}  // namespace corvelin::app::editor::rec_room_view
