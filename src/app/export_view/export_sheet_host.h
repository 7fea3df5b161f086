#pragma once
// What the Export sheet needs of the window it sits in, made by its holder for one update: the open project
// it exports, the settings its choices are kept in, the main view's keyboard and window, the path panels,
// the named marks a driver aims at, the two ways out of the sheet into the editing (reviewing changes, one
// edit) and the Cloud Link pane it shows. Nothing else of the holder reaches it.

#include <memory>
#include <optional>
#include <string>

#include "app/controls/view_reach.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"
#include "ui/window/window_list.h"

namespace corvelin {
struct EditBatch;
}

namespace corvelin::ui {
class PathPrompt;
class Window;
}  // namespace corvelin::ui

namespace corvelin::app {
struct Settings;
}

namespace corvelin::app::editor {
struct OpenProject;
}

namespace corvelin::app::export_view {

class ExportSheet;
using editor::OpenProject;

class ExportSheetHost : public controls::ViewHost<ExportSheet, ExportSheetHost> {
 public:
  // The project the sheet exports, its queue and its reads; none while no project is open.
  virtual OpenProject* open_project() = 0;
  // The sheet's choices are kept in the settings and written out after every change.
  virtual Settings& settings() = 0;
  virtual void save_settings() = 0;
  // Closing the sheet or ending a preset's naming gives the keyboard back to the main view in that window.
  virtual void focus_main_view(ui::Window& window) = 0;
  // The main window, which the path panels sit over and a name committed with Return gives focus back to;
  // none without one (headless).
  virtual ui::WindowHandle main_window() = 0;
  // Where the folder and file panels ask (a test's fake, else the desktop's).
  virtual std::shared_ptr<ui::PathPrompt> path_prompt() = 0;
  // The element with the named mark of `id`, so a driver script can aim at it.
  virtual ui::Div marked(ui::Div element, const std::string& id) = 0;
  // "Review it": the review of the changes the export would carry, once the sheet has closed.
  virtual void open_review() = 0;
  // "Show the track": a fix that is one edit of the open project.
  virtual void apply_edit(EditBatch batch) = 0;
  // The Cloud Link entry under the presets and, while it is open, its pane in the middle column (none while it
  // is closed); choosing or ticking a preset closes it, so the choices show again.
  virtual ui::AnyElement cloud_link_row() = 0;
  virtual std::optional<ui::AnyElement> cloud_link_pane() = 0;
  virtual void close_cloud_link() = 0;
};

using SheetReach = controls::ViewReach<ExportSheet, ExportSheetHost>;

}  // namespace corvelin::app::export_view
