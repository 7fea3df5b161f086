#pragma once
// The Export sheet's "Description for YouTube" fold: the chapter times of the file as chosen and the credits
// of what the project uses, with a Copy button, and under them the notes and the problems a video site would
// raise. Beside it the two reads that keep its inputs fresh while the sheet is open: the credits, once for
// every revision, and the loudness of each stretch an asked file covers, once for every sound. Free functions over the
// sheet and its host, as the export rows are (export_rows.h).

#include <memory>

#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Clipboard;
}  // namespace corvelin::ui

namespace corvelin::app::export_view {

class ExportSheet;
class ExportSheetHost;

// The fold; an empty element without an open project.
ui::AnyElement export_description(ExportSheet& v, ExportSheetHost& host);
// The poll's reads while the sheet is open, in this order after the facts.
void export_read_credits(ExportSheetHost& host);
void export_measure_spans(ExportSheet& v, ExportSheetHost& host);
// Where Copy puts the text: the desktop's clipboard unless a test gives its own (none: the desktop's again).
void set_description_clipboard(std::shared_ptr<ui::Clipboard> clipboard);

}  // namespace corvelin::app::export_view
