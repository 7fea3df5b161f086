#pragma once
// The Export sheet's presets column: the built-ins, the kit's under "From kit {}", the person's own under
// "Yours", each with its frame glyph, summary and tick box, and naming: saving the sheet's settings as a
// preset, renaming and deleting one's own. The naming row (its input and buttons) is the sheet's; the
// operations it calls are here. Free functions over the sheet and its host, as the export rows are
// (export_rows.h); leaving naming is `ExportSheet::cancel_name`.

#include <optional>
#include <string>

#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::export_view {

class ExportSheet;
class ExportSheetHost;

ui::AnyElement export_preset_rows(ExportSheet& v, ExportSheetHost& host);
// Opens the name input, for a new preset (none) or for renaming the preset of the id, with its name as the
// text; Return in it commits. `window` may be none (headless): the input then takes no focus.
void export_start_naming(ExportSheet& v, const std::optional<std::string>& renaming, ui::Window* window,
                         ExportSheetHost& host);
// Saves or renames with the input's text; a refused name keeps the input open with the reason under it.
void export_commit_name(ExportSheet& v, ui::Window* window, ExportSheetHost& host);
// Deletes one of the person's presets; no confirmation. The sheet keeps the preset's settings.
void export_delete_preset(ExportSheet& v, const std::string& id, ExportSheetHost& host);

}  // namespace corvelin::app::export_view
