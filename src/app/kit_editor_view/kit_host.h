#pragma once
// What the Brands tab and the kit editor sheet need of the window around them. The editor implements it for
// one update at a time; the view keeps nothing of it past that update but the reach back.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/controls/view_reach.h"
#include "app/drive/named_marks.h"
#include "app/library_tabs/posters/poster_cache.h"
#include "ui/core/app.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"
#include "ui/window/focus.h"
#include "ui/window/window_list.h"

namespace corvelin {
class EngineService;
struct EditBatch;
struct Project;
}  // namespace corvelin

namespace corvelin::ui {
class PathPrompt;
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::kit_editor_view {

class KitEditorView;

class KitEditorHost : public controls::ViewHost<KitEditorView, KitEditorHost> {
 public:
  // Where every control records its bounds, so a driver script can aim at it by name.
  virtual std::shared_ptr<drive::NamedMarks> marks() = 0;
  // A script drives the program: pointer moves it did not dispatch are not the person's and are ignored.
  virtual bool driving() = 0;
  // The editor's own keyboard handle, which Esc and closing the sheet give back.
  virtual ui::FocusHandle focus() = 0;
  // Where the sheet's file choosers and the kit import and export ask for paths, over this window.
  virtual std::shared_ptr<ui::PathPrompt> path_prompt() = 0;
  virtual ui::WindowHandle window() = 0;
  // The poster cache the Templates tab shares: the Graphics section draws its previews in the kit's style
  // through it, and closing the sheet drops it so the tab draws its own afresh.
  virtual std::optional<library_tabs::posters::PosterCache>& posters() = 0;
  // Whether previews play through the sound device (headless tests play silently).
  virtual bool viewer_sound() = 0;
  // The card over the window on its dimmed backdrop, rising in as every sheet does.
  virtual ui::AnyElement sheet_over(ui::Div card, ui::ElementId animation) = 0;

  // The open project's model, its package and its engine; none while no project is open (or its engine has not
  // started yet). `opening` tells a task's landing whether the same project is still open.
  virtual const Project* project() = 0;
  virtual std::filesystem::path project_folder() = 0;
  virtual std::shared_ptr<EngineService> engine() = 0;
  virtual std::optional<std::uint64_t> opening() = 0;
  // A change to the open project: one edit batch, so undo and the review log see it.
  virtual void apply_edit(EditBatch batch) = 0;
  // A line on the timeline's notice for a few seconds, as the other project actions report.
  virtual void notice(std::string text) = 0;

  // The Library's search text, which filters the kit list as it filters every tab.
  virtual std::string_view library_query() = 0;
  // Brings the Library up on the Brands tab (while a project is open), where an import's answer shows.
  virtual void show_brands() = 0;
  // Puts the prompt in the agent's composer for the person to send, opening the panel first.
  virtual void offer_agent(std::string prompt, ui::Window& window) = 0;

 protected:
  KitEditorHost() = default;
};

using KitReach = controls::ViewReach<KitEditorView, KitEditorHost>;

using controls::spawn;

}  // namespace corvelin::app::kit_editor_view
