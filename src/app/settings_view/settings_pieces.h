#pragma once
// The small pieces the Settings dialog's cards are built from: the small button and the status line.

#include <string>

#include "ui/elements/styled_element.h"

namespace corvelin::app::settings_view {

// A small secondary button of a Settings card, 22 px high, its label 11 px with 8 px left and right; the caller
// attaches the click handler.
ui::Div small_button(std::string id, std::string label);

// A one-line status row of a card: 12 px text in #D4D4D4, after a 7 px round green dot when the news is good.
ui::Div status_text(std::string text, bool good);

}  // namespace corvelin::app::settings_view
