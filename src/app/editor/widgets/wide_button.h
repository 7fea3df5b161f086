#pragma once
// The shape of a full-width button in a card: 30 tall, radius 8, 12 px text cut with an ellipsis, centred.
// The caller gives it its face and its listeners.

#include <string>

#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {

ui::Div wide_button_shape(const std::string& id, std::string label);

}  // namespace corvelin::app::editor
