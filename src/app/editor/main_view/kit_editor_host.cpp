/*
 * Gives the kit editor what it needs from the editor, mostly by passing on the editor's own state
 * and calls. Project answers are looked up on each call and fall back to null, nullopt or an empty
 * path when nothing is open. show_brands and offer_agent go further and change neighbouring
 * panels, using the same rail click and action that the main view's listeners use. kit_sheet_over
 * makes a host for one call to draw the sheet.
 */
#include "app/editor/main_view/kit_editor_host.h"

#include <chrono>
#include <utility>

#include "app/agent/composer.h"
#include "app/editor/actions/actions.h"
#include "app/editor/kit_sheet_over.h"
#include "app/editor/library_host_of.h"
#include "app/editor/main_view/listeners.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/sheets.h"
#include "app/editor/path_prompt_of.h"
#include "core/commands/edit_batch.h"
#include "ui/core/context.h"
#include "ui/core/host_clock.h"

namespace corvelin::app::editor {

std::shared_ptr<drive::NamedMarks> KitEditorHostOf::marks() { return editor_.marks; }

bool KitEditorHostOf::driving() { return editor_.driving; }

ui::FocusHandle KitEditorHostOf::focus() { return editor_.focus; }

std::shared_ptr<ui::PathPrompt> KitEditorHostOf::path_prompt() { return editor::path_prompt(editor_, cx_.app()); }

ui::WindowHandle KitEditorHostOf::window() { return editor_.window; }

std::optional<library_tabs::posters::PosterCache>& KitEditorHostOf::posters() {
  // This is the Library's own cache by reference, so filling or resetting it here changes what the
  // Library sees.
  return editor_.library_view.library.posters;
}

bool KitEditorHostOf::viewer_sound() { return editor_.surroundings.viewer_sound; }

ui::AnyElement KitEditorHostOf::sheet_over(ui::Div card, ui::ElementId animation) {
  return editor::sheet_over(editor_, std::move(card), std::move(animation), cx_);
}

const Project* KitEditorHostOf::project() {
  const OpenProject* open = editor_.state.open_project();
  return open && open->snapshot ? open->snapshot.get() : nullptr;
}

std::filesystem::path KitEditorHostOf::project_folder() {
  const OpenProject* open = editor_.state.open_project();
  // Having no project shows as an empty path rather than nullopt, so callers must test for empty
  // before joining a file name to it.
  return open && open->host ? open->host->package() : std::filesystem::path();
}

std::shared_ptr<EngineService> KitEditorHostOf::engine() {
  OpenProject* open = editor_.state.open_project();
  return open && open->host ? open->host->service() : nullptr;
}

std::optional<std::uint64_t> KitEditorHostOf::opening() {
  const OpenProject* open = editor_.state.open_project();
  return open ? std::optional(open->opening) : std::nullopt;
}

void KitEditorHostOf::apply_edit(EditBatch batch) { editor_.apply_edit(std::move(batch), cx_); }

void KitEditorHostOf::notice(std::string text) {
  if (OpenProject* open = editor_.state.open_project())
    open->status = timeline::Notice{std::move(text), ui::host_now() + std::chrono::seconds(5)};
}

std::string_view KitEditorHostOf::library_query() { return editor_.library_view.library.query; }

void KitEditorHostOf::show_brands() {
  // Opened on Brands when folded; switched to it when open on another tab.
  if (!editor_.state.is_open() ||
      (!editor_.library_view.library.folded && editor_.library_view.library.group == library_tabs::Tab::Brands))
    return;
  // Reached only with a project open and Brands not already showing, so calling show_brands again
  // while the tab is in view makes no second click.
  rail_click(editor_, library_tabs::Tab::Brands, cx_);
}

void KitEditorHostOf::offer_agent(std::string prompt, ui::Window& window) {
  Editor& e = editor_;
  // ToggleAgent flips the panel, so it is performed only while the panel is closed; without the
  // test, an offer made with the panel open would close it. Going through the action also saves
  // the setting and starts the width animation.
  if (!e.agent.open) perform_action(actions::ToggleAgent{}, e, &window, cx_);
  // Needed for a panel that was already open, where the toggle and its own ensure_agent call are
  // skipped.
  e.ensure_agent(cx_);
  // Put in the composer for the person to send; never sent from here.
  e.agent.offered = prompt;
  e.agent.focus_composer = true;
  e.agent_composer_state(&window, cx_);
  // Without a composer the prompt stays in agent.offered alone. With one, its text is set here as
  // well.
  if (e.agent.composer) agent_view::set_composer(*e.agent.composer, prompt);
}

std::optional<ui::AnyElement> kit_sheet_over(Editor& e, ui::Window& window, ui::Context<Editor>& cx) {
  KitEditorHostOf host(e, cx);
  return e.kit_editor.kit_sheet(window, host);
}

}  // namespace corvelin::app::editor
