#pragma once
// The Export sheet's lead column: the file-name row, the destination with its folder buttons, the frame the
// export starts from with a note when the file's name is taken, and the five figures of what the export will
// be. The thumbnail box is shared with the run views, which show it larger with the export's progress over
// it. Free functions over the sheet and its host, as the export rows are (export_rows.h).

#include "app/export_view/export_indicators.h"
#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::export_view {

class ExportSheet;
class ExportSheetHost;

// The column; an empty element without an open project.
ui::AnyElement export_lead(ExportSheet& v, ui::Window& window, ExportSheetHost& host);
// The frame in a box of that size: "No frame yet" without one (nothing while one renders), and the overlay
// of `state` (exporting::ThumbOverlay) at `progress` over it.
ui::AnyElement export_thumb(ExportSheet& v, float width, float height, double progress, int state,
                            ExportSheetHost& host);
// The run views' 480 × 270 box holding the thumbnail at 480 × 270, or 152 × 270 for a portrait export.
ui::AnyElement export_thumb_big(ExportSheet& v, bool portrait, int state, double progress, ExportSheetHost& host);

}  // namespace corvelin::app::export_view
