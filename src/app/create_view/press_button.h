#pragma once
// The key panels' small button for the Create panel, which runs on the editor:
// the press runs on the editor, then the editor redraws.

#include <functional>
#include <string>

#include "app/library_view/keys/key_panel_parts.h"
#include "ui/elements/styled_element.h"

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {
class Editor;
}

namespace corvelin::app::key_panels {

using Press = std::function<void(editor::Editor&, ui::Context<editor::Editor>&)>;
ui::Div button(editor::Editor& e, std::string id, std::string label, bool primary, Press press,
               ui::Context<editor::Editor>& cx);

}  // namespace corvelin::app::key_panels
