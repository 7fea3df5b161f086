#pragma once
// The editor's side of the kit editor's host: what the Brands tab and the kit sheet need of the editor, made
// from the editor and its context for one update.

#include "app/editor/view_host_of.h"
#include "app/kit_editor_view/kit_host.h"
#include "app/kit_editor_view/kit_view.h"

namespace corvelin::app::editor {

class KitEditorHostOf final : public EditorViewHost<KitEditorHostOf, kit_editor_view::KitEditorHost,
                                                    kit_editor_view::KitEditorView, &Editor::kit_editor> {
 public:
  using EditorViewHost::EditorViewHost;

  std::shared_ptr<drive::NamedMarks> marks() override;
  bool driving() override;
  ui::FocusHandle focus() override;
  std::shared_ptr<ui::PathPrompt> path_prompt() override;
  ui::WindowHandle window() override;
  std::optional<library_tabs::posters::PosterCache>& posters() override;
  bool viewer_sound() override;
  ui::AnyElement sheet_over(ui::Div card, ui::ElementId animation) override;
  const Project* project() override;
  std::filesystem::path project_folder() override;
  std::shared_ptr<EngineService> engine() override;
  std::optional<std::uint64_t> opening() override;
  void apply_edit(EditBatch batch) override;
  void notice(std::string text) override;
  std::string_view library_query() override;
  void show_brands() override;
  void offer_agent(std::string prompt, ui::Window& window) override;
};

}  // namespace corvelin::app::editor
