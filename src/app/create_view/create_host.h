#pragma once
// What the Create panel and the alternates card need of the window around them. The editor implements it for
// one update at a time; the view keeps nothing of it past that update but the reach back.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/controls/view_reach.h"
#include "app/drive/named_marks.h"
#include "app/library_tabs/generate/generation_takes.h"
#include "ui/element_tree/element.h"

namespace corvelin {
class AssetLibrary;
struct EditBatch;
struct Project;
}  // namespace corvelin

namespace corvelin::app::timeline {
class Timeline;
}

namespace corvelin::app::transcript {
struct Words;
}

namespace corvelin::ui {
class Window;
}

namespace corvelin::app::create_view {

class CreateView;

class CreateHost : public controls::ViewHost<CreateView, CreateHost> {
 public:
  // Where every control records its bounds, so a driver script can aim at it by name.
  virtual std::shared_ptr<drive::NamedMarks> marks() = 0;
  // The online library the takes are priced, made and kept in, opened on first ask; none while it cannot open.
  virtual std::shared_ptr<AssetLibrary> online_library() = 0;

  // The open project's model, the folder of its package, which opening of it this is and its timeline (the
  // card reads the selection, a landing selects the new clip and says so); none while no project is open.
  virtual const Project* project() = 0;
  virtual std::optional<std::filesystem::path> project_folder() = 0;
  virtual std::optional<std::uint64_t> opening() = 0;
  virtual timeline::Timeline* timeline() = 0;
  // The open project's transcript words, which Regenerate's prompt is cut from; none before they are read.
  virtual const transcript::Words* words() = 0;
  // A change to the open project: one edit batch, so undo and the review log see it.
  virtual void apply_edit(EditBatch batch) = 0;
  // A line on the timeline's notice for a few seconds, as the other project actions report.
  virtual void notice(std::string text) = 0;

  // The Generated tab's takes, read afresh first while stale: the card's tiles and the words of its generation.
  virtual const std::vector<library_tabs::generate::Generation>& generations() = 0;
  // A spend came back: the Generated tab reads its takes again on its next draw.
  virtual void takes_stale() = 0;
  // Whether the fal key is saved; the panel shows the Generated tab's key panel until it is.
  virtual bool fal_key_saved() = 0;
  virtual ui::AnyElement fal_key_panel(ui::Window& window) = 0;

 protected:
  CreateHost() = default;
};

using CreateReach = controls::ViewReach<CreateView, CreateHost>;

}  // namespace corvelin::app::create_view
