#pragma once
// A titled section of a panel: the title upper-cased, small and grey, in the monospaced family, and the
// column it heads, ruled below, which the caller appends its rows to.

#include <string_view>

#include "ui/elements/styled_element.h"

namespace corvelin::app::controls {

ui::Div section_title(std::string_view title);
ui::Div section(std::string_view title);

}  // namespace corvelin::app::controls
