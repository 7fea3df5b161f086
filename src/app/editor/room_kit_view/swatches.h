#pragma once
// A kit's colours as a row of small squares, as the kit chip and the kit menu's rows show them.

#include <string>
#include <vector>

#include "ui/elements/styled_element.h"

namespace corvelin::app::editor::room_kit_view {

// One square `size` px wide per hex colour text, opaque (black when the text doesn't parse), in a row that
// neither grows nor shrinks.
ui::Div swatches(const std::vector<std::string>& colours, float size);

}  // namespace corvelin::app::editor::room_kit_view
