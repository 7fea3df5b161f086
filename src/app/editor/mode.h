#pragma once
// The Editing room's work mode, switched only through `Editor::set_mode`.

#include <cstdint>
#include <string_view>

namespace corvelin::app::editor {

enum class Mode : std::uint8_t { edit = 0, colour = 1, sound = 2, graphics = 3 };

// "Edit", "Colour", "Sound", "Graphics": the words of the mode switcher and the state dump.
constexpr std::string_view mode_name(Mode mode) {
  switch (mode) {
    case Mode::edit: return "Edit";
    case Mode::colour: return "Colour";
    case Mode::sound: return "Sound";
    case Mode::graphics: return "Graphics";
  }
  return "Edit";
}

// The Editing room's Before hold: while held the viewer plays the voice without its chain.
enum class BeforeHold : std::uint8_t { released, by_button, by_key };

}  // namespace corvelin::app::editor
