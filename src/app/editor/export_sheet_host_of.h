#pragma once
// The editor's side of the Export sheet's host: made from the editor and its context for one update, it hands
// the sheet the open project, the settings, the main view's keyboard and window, the path panels, the named
// marks, the review and the edits, and the Cloud Link pane. The overlays lay the sheet's card on the frame
// every sheet shares. It sits among the editor's own files, which the poll's step among them reaches.

#include <memory>
#include <optional>
#include <string>

#include "app/editor/view_host_of.h"
#include "app/export_view/export_sheet.h"
#include "app/export_view/export_sheet_host.h"

namespace corvelin::app::editor {

class ExportSheetHostOf final : public EditorViewHost<ExportSheetHostOf, export_view::ExportSheetHost,
                                                      export_view::ExportSheet, &Editor::export_sheet> {
 public:
  using EditorViewHost::EditorViewHost;

  OpenProject* open_project() override;
  Settings& settings() override;
  void save_settings() override;
  void focus_main_view(ui::Window& window) override;
  ui::WindowHandle main_window() override;
  std::shared_ptr<ui::PathPrompt> path_prompt() override;
  ui::Div marked(ui::Div element, const std::string& id) override;
  void open_review() override;
  void apply_edit(EditBatch batch) override;
  ui::AnyElement cloud_link_row() override;
  std::optional<ui::AnyElement> cloud_link_pane() override;
  void close_cloud_link() override;
};

}  // namespace corvelin::app::editor
