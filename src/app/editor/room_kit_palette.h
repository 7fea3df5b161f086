#pragma once
// The room kit's colours and font as the stage and the script rack draw the prompter preview in them.

#include <optional>
#include <string>

#include "ui/style/colour.h"

namespace corvelin::app::editor::room_kit_view {

struct KitPalette {
  std::optional<std::string> font;  // the family name, when the kit gives one
  ui::Rgba background;
  ui::Rgba text;
  ui::Rgba accent;  // alpha is always 1; a colour text that does not parse gives black
};

}  // namespace corvelin::app::editor::room_kit_view
