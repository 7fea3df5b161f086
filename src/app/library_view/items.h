#pragma once
// The small shared pieces of the Library's item lists.

#include <string>

#include "ui/elements/styled_element.h"

namespace corvelin::app::library_view {

// The compact button of tiles, rows and cards: 2 px by 7 px of padding, radius 6, a 1 px border, 10.5 px
// text, dressed as a chip that is on when `strong`, else as one that is off. The caller adds the click.
ui::Div small_button(std::string id, std::string label, bool strong);

}  // namespace corvelin::app::library_view
