#pragma once
// The project panel's Info tab: the open project's facts, its engine's, and the first warnings of the
// built picture, each a section of label-and-value lines. Nothing while no project is open.

#include <vector>

#include "ui/element_tree/element.h"

namespace corvelin::app::editor {
class Editor;
}

namespace corvelin::app::editor::inspector_view {

std::vector<ui::AnyElement> project_info_card(const Editor& e);

}  // namespace corvelin::app::editor::inspector_view
