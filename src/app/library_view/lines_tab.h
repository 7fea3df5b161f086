#pragma once
// The Library's Lines tab: the bar that shows how much of the Script is on the timeline; what the tab reads off
// the Lines model for each line and take chip is Qt-free, beside the model.

#include "app/library_tabs/lines/line_chips.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::library_view {

using library_tabs::lines::Chip;
using library_tabs::lines::chip_for;
using library_tabs::lines::ChipFor;
using library_tabs::lines::Coverage;
using library_tabs::lines::coverage_of;
using library_tabs::lines::is_current;
using library_tabs::lines::jump_time;
using library_tabs::lines::lines_dump;
using library_tabs::lines::playing;

// The 4 px bar of those two shares over its dark track.
ui::Div coverage(const library_tabs::lines::Lines& lines);

}  // namespace corvelin::app::library_view
