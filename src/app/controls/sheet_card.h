#pragma once
// The card of a small sheet (rename, trash, save as template, page capture): a column under the element id
// `id`, `width` wide (never past 96 % of what holds it), 22 in from its rounded, ruled edge, its rows `gap`
// apart. The caller adds its named mark and rows.

#include <string>

#include "ui/elements/styled_element.h"

namespace corvelin::app::controls {

ui::Div sheet_card(const std::string& id, float width, float gap);

}  // namespace corvelin::app::controls
