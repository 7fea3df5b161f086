#pragma once
// How the Before button moves the editor's Before hold. Pressing it in Sound mode with nothing held starts
// a hold by the button; pressing it in another mode ends a hold left over; letting go of the left button,
// over the button or anywhere else, ends only a hold the button started, never one made with the H key.

#include <optional>
#include <string_view>

#include "app/editor/mode.h"

namespace corvelin::app::editor::sound_view {

// The hold after a press of the left button, none when the press changes nothing.
std::optional<BeforeHold> before_press(Mode mode, BeforeHold hold);
// The hold after the left button is let go, none when that changes nothing.
std::optional<BeforeHold> before_release(BeforeHold hold);

// The hold as the diagnostic line "Before {}" says it: "held (button)", "held (key)", "let go".
std::string_view before_words(BeforeHold hold);

}  // namespace corvelin::app::editor::sound_view
