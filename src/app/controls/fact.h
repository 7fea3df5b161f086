#pragma once
// The label-and-value line of an information card: the label at the left in grey, the value at the right on
// one line, cut with an ellipsis.

#include <string>

#include "ui/elements/styled_element.h"

namespace corvelin::app::controls {

ui::Div fact(std::string label, std::string value);

}  // namespace corvelin::app::controls
