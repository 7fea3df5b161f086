#pragma once
// The small heading every panel and sheet puts over a block of its rows.

#include <string_view>

#include "ui/elements/styled_element.h"

namespace corvelin::app::controls {

// The title upper-cased, small and grey, in the monospaced family.
ui::Div section_title(std::string_view title);

}  // namespace corvelin::app::controls
