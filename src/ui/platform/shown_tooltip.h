#pragma once
// A tooltip the desktop already shows keeps the text it was shown with: setting the owner's tooltip changes only
// what the next hover shows. An item whose tooltip carries a running clock puts the new text into the tip on
// screen.

#include <string>

namespace corvelin::ui {

// When the tooltip on screen shows `before`, it shows `after` in its place, where it stands; any other tooltip, or
// none, is left alone.
void retext_shown_tooltip(const std::string& before, const std::string& after);

}  // namespace corvelin::ui
