#pragma once
// The action row: a full-width button that runs a field's action through the editor's one commit door.
// In a locked card only the actions that look at or fetch things (reveal a file, the HEVC decoders, look
// again) stay live; every other one is drawn held at rest, dimmed, with no listener.

#include <optional>
#include <string>

#include "app/editor/editor.h"
#include "app/inspector/field.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"
#include "ui/elements/styled_element.h"

namespace corvelin::app::editor::inspector_view {

bool action_live(const inspector::Field& field, bool locked);

// Commits the text value when there is one, else the on value.
ui::Div action_view(Editor& e, const inspector::Field& field, const std::string& label,
                    const std::optional<std::string>& value, bool locked, const inspector::Panel& panel,
                    ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view
