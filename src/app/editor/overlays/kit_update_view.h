#pragma once
// The kit update popover under the project chip: what a newer version of the project's kit would change,
// what stays as the person set it and what is dropped, and "Update", which applies it as one undo step.

#include <optional>
#include <string>

#include "api/ops/kit_update_ops.h"
#include "app/editor/kit_update_toggle.h"
#include "core/result.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

std::optional<ui::AnyElement> kit_update_popover(Editor& e, ui::Window& window, ui::Context<Editor>& cx);

// The status message an update's answer gives.
std::string kit_update_message(const Result<KitUpdateResult, ServiceError>& answer);

// Applies the update through the open project's engine, shows the answer as the project's status message
// for 5 seconds and closes the popover.
void apply_kit_update(Editor& e, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
