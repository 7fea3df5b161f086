/*
 * Works out the next Before hold from the current one without storing it; an empty result leaves
 * the hold as it is.
 */
#include "app/editor/sound_view/before_hold.h"

namespace corvelin::app::editor::sound_view {

std::optional<BeforeHold> before_press(Mode mode, BeforeHold hold) {
  const bool held = hold != BeforeHold::released;
  // With a hold already on in Sound mode, neither test matches, so a press never turns by_key into
  // by_button.
  if (mode == Mode::sound && !held) return BeforeHold::by_button;
  if (mode != Mode::sound && held) return BeforeHold::released;
  return std::nullopt;
}

std::optional<BeforeHold> before_release(BeforeHold hold) {
  if (hold == BeforeHold::by_button) return BeforeHold::released;
  return std::nullopt;
}

std::string_view before_words(BeforeHold hold) {
  switch (hold) {
    case BeforeHold::by_button: return "held (button)";
    case BeforeHold::by_key: return "held (key)";
    case BeforeHold::released: break;
  }
  return "let go";
}

}  // namespace corvelin::app::editor::sound_view
