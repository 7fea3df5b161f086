#pragma once
// The editor's side of Graphics mode's host: what the mode needs of the editor (the open project, the canvas's
// stage, the main view's keyboard, the Library's place), made from the editor and its context for one
// update; and the mode's part of the state dump, which reads the rooms around it.

#include <memory>
#include <optional>
#include <string>

#include "app/editor/view_host_of.h"
#include "app/graphics_mode_view/graphics_mode_host.h"
#include "app/graphics_mode_view/graphics_mode_view.h"

namespace corvelin::app::editor {

class GraphicsModeHostOf final : public EditorViewHost<GraphicsModeHostOf, graphics_mode_view::GraphicsModeHost,
                                                       graphics_mode_view::GraphicsModeView, &Editor::graphics_mode> {
 public:
  using EditorViewHost::EditorViewHost;

  OpenProject* open_project() override;
  bool in_graphics_mode() override;
  bool driving() override;
  std::shared_ptr<controls::NamedMarks> marks() override;
  std::optional<Rect> stage() override;
  void end_canvas_drag() override;
  ui::WindowHandle main_window() override;
  void focus_main_view(ui::Window& window) override;
  void apply_edit(EditBatch batch) override;
  library_view::LibraryPlace library_place() override;
  void library_go_to(const library_view::LibraryPlace& place) override;
  std::optional<std::string> library_group(library_tabs::Tab tab) override;
  void library_remember_group(library_tabs::Tab tab, std::optional<std::string> group) override;
};

// " || graphics …" in Graphics mode with a project open, else empty.
std::string graphics_mode_dump(const Editor& e);

}  // namespace corvelin::app::editor
