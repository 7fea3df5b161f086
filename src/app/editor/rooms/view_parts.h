#pragma once
// What the main window's views share (beside on_editor.h's listeners): the test for a running take, and
// the element that records its bounds under a named mark.

#include <memory>
#include <string>
#include <utility>

#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "ui/core/context.h"
#include "ui/elements/styled_element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

// Counting down, starting or rolling: the room may not change and home does nothing.
bool take_running(const Editor& e);

// The element with the named mark of `id` as its last child, so each layout records its bounds.
ui::Div marked(ui::Div element, const std::string& id, const Editor& e);

}  // namespace corvelin::app::editor
