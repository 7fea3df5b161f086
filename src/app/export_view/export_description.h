#pragma once
// The Export sheet's "Description for YouTube" fold: the chapter times of the file as chosen and the credits
// of what the project uses, with a Copy button, and under them the notes and the problems a video site would
// raise. Beside it the two reads that keep its inputs fresh while the sheet is open: the credits, once for
// every revision, and the loudness of each stretch an asked file covers, once for every sound. Free
// functions over the editor, as the export rows are (export_rows.h).

#include <memory>

#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Clipboard;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// The fold; an empty element without an open project.
ui::AnyElement export_description(Editor& e, ui::Context<Editor>& cx);
// The poll's reads while the sheet is open, in this order after the facts.
void export_read_credits(Editor& e, ui::Context<Editor>& cx);
void export_measure_spans(Editor& e, ui::Context<Editor>& cx);
// Where Copy puts the text: the desktop's clipboard unless a test gives its own (none: the desktop's again).
void set_description_clipboard(std::shared_ptr<ui::Clipboard> clipboard);

}  // namespace corvelin::app::editor
