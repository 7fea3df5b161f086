#pragma once
// One of a row of exclusive choices: 12 px text, 5 by 12 of padding, radius 7, in the selected-chip face when
// selected, else the quiet chip's.

#include <string>

#include "ui/elements/styled_element.h"

namespace corvelin::app::controls {

ui::Div pill(std::string id, std::string label, bool selected);

}  // namespace corvelin::app::controls
