/*
 * Forwards the sheet's requests to the editor the host was made from; the methods here keep
 * nothing themselves. Requests that start work in the editor, such as opening the review or
 * applying an edit, also pass on the context `cx_`. The Cloud Link row and pane come from the
 * editor's `cloud_link`, which is given a host of its own for the call.
 */
#include "app/editor/export_sheet_host_of.h"

#include <utility>

#include "app/controls/named_mark.h"
#include "app/editor/cloud_link_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/path_prompt_of.h"
#include "core/commands/edit_batch.h"
#include "ui/core/context.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {

OpenProject* ExportSheetHostOf::open_project() { return editor_.state.open_project(); }

Settings& ExportSheetHostOf::settings() { return editor_.settings; }

void ExportSheetHostOf::save_settings() { editor_.save_settings(); }

void ExportSheetHostOf::focus_main_view(ui::Window& window) { editor_.focus.focus(window); }

ui::WindowHandle ExportSheetHostOf::main_window() { return editor_.window; }

std::shared_ptr<ui::PathPrompt> ExportSheetHostOf::path_prompt() { return editor::path_prompt(editor_, cx_.app()); }

// Adds the mark as one more child, registered in the editor's shared marks, and hands the same
// element back.
ui::Div ExportSheetHostOf::marked(ui::Div element, const std::string& id) {
  element.child(controls::named_mark(id, editor_.marks));
  return element;
}

void ExportSheetHostOf::open_review() { editor_.review_open(cx_); }

void ExportSheetHostOf::apply_edit(EditBatch batch) { editor_.apply_edit(std::move(batch), cx_); }

ui::AnyElement ExportSheetHostOf::cloud_link_row() {
  // This host is a local, gone once the call returns.
  CloudLinkHostOf host(editor_, cx_);
  return editor_.cloud_link.entry(host);
}

std::optional<ui::AnyElement> ExportSheetHostOf::cloud_link_pane() {
  CloudLinkHostOf host(editor_, cx_);
  return editor_.cloud_link.render(host);
}

// Clears the open flag only; whatever else `cloud_link` holds stays as it was.
void ExportSheetHostOf::close_cloud_link() { editor_.cloud_link.ui.open = false; }

}  // namespace corvelin::app::editor
