#pragma once
// The Export sheet's settings panel (Picture: Frame, Codec, Size; then Sound, Captions, Range), built from
// the sheet on every draw and changing nothing itself, and the two panels that choose where files go. A
// panel's answer arrives later through a task; a dismissed panel changes nothing, and an error answer is one
// line on standard error. Free functions over the sheet and its host, as the export rows are (export_rows.h).

#include <filesystem>
#include <string>

#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::export_view {

class ExportSheet;
class ExportSheetHost;

// The panel; an empty element without an open project.
ui::AnyElement export_settings(ExportSheet& v, ui::Window& window, ExportSheetHost& host);
// Asks for one folder ("Export Here"): the sheet's folder becomes it and the exact file is dropped.
void export_choose_folder(ExportSheetHost& host);
// Asks for one file to write, in the folder with the name filled in: the sheet takes its folder and name, and
// the file itself while its extension is the codec's, in that letter case.
void export_choose_file(const std::filesystem::path& folder, const std::string& name, ExportSheetHost& host);

}  // namespace corvelin::app::export_view
