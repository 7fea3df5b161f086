#pragma once
// The Export sheet's middle column once an export has started: one file running, a batch, one file done and
// one file failed, each drawn from the queue's copy on every draw. When the queue moved on since the sheet
// chose the view (the job gone, or in another phase), the column is empty for that draw. Free functions
// over the sheet and its host, as the export rows are (export_rows.h).

#include "app/export_model/run_texts.h"
#include "ui/element_tree/element.h"

namespace corvelin::app::export_view {

class ExportSheet;
class ExportSheetHost;

// The view of `body` (not setup) over `view`.
ui::AnyElement export_run_view(ExportSheet& v, exporting::run::Body body, const exporting::QueueView& view,
                               ExportSheetHost& host);

}  // namespace corvelin::app::export_view
