/*
 * Passes each request of the popover straight to the editor, adding the update's context where an
 * edit needs it.
 */
#include "app/editor/auto_zoom_host_of.h"

#include <utility>

#include "core/commands/edit_batch.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

OpenProject* AutoZoomHostOf::open_project() { return editor_.state.open_project(); }

// A reference, so changes land in the editor's own settings; save_settings is a separate call.
Settings& AutoZoomHostOf::settings() { return editor_.settings; }

void AutoZoomHostOf::save_settings() { editor_.save_settings(); }

std::shared_ptr<controls::NamedMarks> AutoZoomHostOf::marks() { return editor_.marks; }

void AutoZoomHostOf::apply_edit(EditBatch batch) { editor_.apply_edit(std::move(batch), cx_); }

}  // namespace corvelin::app::editor
