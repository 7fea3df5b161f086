#pragma once
// The inspector's card for the optional graphics renderer: the question with Download and Not now, the
// download under way with Cancel, a failed one with Try Again, the put-off note, or that it comes later.
// The card and each button carry their named marks ("renderer-card", "renderer-download", ...).

#include "ui/core/context.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor {
class Editor;
}

namespace corvelin::app::editor::inspector_view {

ui::Div renderer_card(Editor& e, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view
