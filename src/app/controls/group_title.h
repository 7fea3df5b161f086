#pragma once
// The heading over a run of items in a list: the text upper-cased, 10 px, #8A8A8A, 8 px of space above, 4 px
// below.

#include <string_view>

#include "ui/elements/styled_element.h"

namespace corvelin::app::controls {

ui::Div group_title(std::string_view text);

}  // namespace corvelin::app::controls
