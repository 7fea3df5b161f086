#pragma once
// The kit editor sheet as the overlays add it, apart from the kit editor's host so the overlays can call it
// without reaching into the main view.

#include <optional>

#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// Over the whole window while the Brands tab holds a kit editor, none otherwise.
std::optional<ui::AnyElement> kit_sheet_over(Editor& e, ui::Window& window, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
