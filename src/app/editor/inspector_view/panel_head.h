#pragma once
// The head of the inspector column: what is selected (swatch, title, subtitle) and, for a clip with
// linked clips, a chip per linked clip that focuses it and an "All Linked" chip that shows what they all
// have in common.

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor::inspector_view {

// The "All Linked" chip shows selected for the flag, and always for several unlike things selected.
bool all_linked_shown(const inspector::Head& head, inspector::Kind kind);

ui::Div head_view(Editor& e, const inspector::Panel& panel, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view
