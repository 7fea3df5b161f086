#pragma once
// The editor's side of the Create view's host: what the Create panel and the alternates card need of the
// editor, made from the editor and its context for one update.

#include "app/create_view/create_host.h"
#include "app/create_view/create_view.h"
#include "app/editor/view_host_of.h"

namespace corvelin::app::editor {

class CreateHostOf final
    : public EditorViewHost<CreateHostOf, create_view::CreateHost, create_view::CreateView, &Editor::creating> {
 public:
  using EditorViewHost::EditorViewHost;

  std::shared_ptr<drive::NamedMarks> marks() override;
  std::shared_ptr<AssetLibrary> online_library() override;
  const Project* project() override;
  std::optional<std::filesystem::path> project_folder() override;
  std::optional<std::uint64_t> opening() override;
  timeline::Timeline* timeline() override;
  const transcript::Words* words() override;
  void apply_edit(EditBatch batch) override;
  void notice(std::string text) override;
  const std::vector<library_tabs::generate::Generation>& generations() override;
  void takes_stale() override;
  bool fal_key_saved() override;
  ui::AnyElement fal_key_panel(ui::Window& window) override;
};

}  // namespace corvelin::app::editor
