#pragma once
// The Create panel and the alternates card as the inspector draws them, apart from the Create view's host so
// the rooms and the inspector can call them without reaching into the main view.

#include <optional>

#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// The panel in the inspector's slot while it is open.
ui::AnyElement create_panel_of(Editor& e, ui::Window& window, ui::Context<Editor>& cx);
// The alternates card of the selected clip, none without one.
std::optional<ui::AnyElement> alternates_card_of(Editor& e, ui::Window& window, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
