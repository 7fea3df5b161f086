#pragma once
// The editor's side of the Auto Zoom popover's host: the open project, the settings, the named marks and the
// edits, made from the editor and its context for one update.

#include <memory>

#include "app/auto_zoom_view/auto_zoom_host.h"
#include "app/auto_zoom_view/auto_zoom_popover.h"
#include "app/editor/view_host_of.h"

namespace corvelin::app::editor {

class AutoZoomHostOf final : public EditorViewHost<AutoZoomHostOf, auto_zoom_view::AutoZoomHost,
                                                   auto_zoom_view::AutoZoomView, &Editor::auto_zoom> {
 public:
  using EditorViewHost::EditorViewHost;

  OpenProject* open_project() override;
  Settings& settings() override;
  void save_settings() override;
  std::shared_ptr<controls::NamedMarks> marks() override;
  void apply_edit(EditBatch batch) override;
};

}  // namespace corvelin::app::editor
