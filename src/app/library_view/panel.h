#pragma once
// The Library panel's pieces that every body shares.

#include <string_view>

#include "ui/elements/styled_element.h"

namespace corvelin::app::library_view {

// The heading over a run of items: the text upper-cased, 10 px, #8A8A8A, 8 px of space above, 4 px below.
ui::Div group_title(std::string_view text);

}  // namespace corvelin::app::library_view
