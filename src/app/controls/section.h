#pragma once
// A titled section of a panel: its title (section_title.h) heading a column ruled below, which the caller
// appends its rows to.

#include <string_view>

#include "app/controls/section_title.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::controls {

ui::Div section(std::string_view title);

}  // namespace corvelin::app::controls
