#pragma once
// What the main window's frame shows of exporting, drawn by the export views (export_view/export_rows.cpp):
// the chip beside the top bar's Export button and the export line at the right end of the status bar.

#include <optional>

#include "ui/element_tree/element.h"

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {

class Editor;

// None while the sheet is open, nothing runs, or the batch was put away.
std::optional<ui::AnyElement> export_chip(Editor& e, ui::Context<Editor>& cx);
// The running job's line, or how the batch ended with its reveal link; none without a batch.
std::optional<ui::AnyElement> export_status(Editor& e, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
