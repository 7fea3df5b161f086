/*
 * Answers the Create view's requests out of the editor's state. Project questions look up the open
 * project again on each call, so the host holds no project of its own, and with none open they
 * give null or nullopt. Edits go to the editor's own apply_edit, while generations and the fal key
 * come from the Library view's generate state. The two free functions at the end make a host on
 * the stack for a single call into the view.
 */
#include "app/editor/main_view/create_host_of.h"

#include <chrono>
#include <utility>

#include "app/editor/create_view_of.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "core/commands/edit_batch.h"
#include "core/files/project_folder.h"
#include "ui/core/context.h"

namespace corvelin::app::editor {

std::shared_ptr<drive::NamedMarks> CreateHostOf::marks() { return editor_.marks; }

std::shared_ptr<AssetLibrary> CreateHostOf::online_library() { return editor::online_library(editor_, cx_); }

const Project* CreateHostOf::project() {
  const OpenProject* open = editor_.state.open_project();
  // A project that is open but has no snapshot yet counts as none. The pointer is borrowed from
  // the snapshot, so it must not be kept past the current update.
  return open && open->snapshot ? open->snapshot.get() : nullptr;
}

std::optional<std::filesystem::path> CreateHostOf::project_folder() {
  const OpenProject* open = editor_.state.open_project();
  // The folder is worked out from the host's file location, so this needs the host and not the
  // snapshot: project() and project_folder() can each be empty while the other is not.
  if (!open || !open->host) return std::nullopt;
  return project_folder::ProjectFolder::from_project_file(open->host->twin_url()).folder();
}

std::optional<std::uint64_t> CreateHostOf::opening() {
  const OpenProject* open = editor_.state.open_project();
  return open ? std::optional(open->opening) : std::nullopt;
}

timeline::Timeline* CreateHostOf::timeline() {
  OpenProject* open = editor_.state.open_project();
  // Points at the open project's own timeline, so changes made through it are live. It is held
  // back until there is a snapshot, in step with project().
  return open && open->snapshot ? &open->timeline : nullptr;
}

const transcript::Words* CreateHostOf::words() {
  const OpenProject* open = editor_.state.open_project();
  return open && open->transcript.words ? &*open->transcript.words : nullptr;
}

void CreateHostOf::apply_edit(EditBatch batch) { editor_.apply_edit(std::move(batch), cx_); }

void CreateHostOf::notice(std::string text) {
  // With no project open the text is dropped. Otherwise it replaces the current status, stamped
  // five seconds ahead of the dispatcher's clock.
  if (OpenProject* open = editor_.state.open_project())
    open->status = timeline::Notice{std::move(text), cx_.app().dispatcher().now() + std::chrono::seconds(5)};
}

const std::vector<library_tabs::generate::Generation>& CreateHostOf::generations() {
  // read_takes has to run before the list is handed out. What is returned is a reference into the
  // editor's state, not a copy.
  with_library(editor_, cx_,
               [](library_view::LibraryView& view, library_view::LibraryHost& host) { view.read_takes(host); });
  return editor_.library_view.generate.state.generations;
}

void CreateHostOf::takes_stale() { editor_.library_view.generate.state.takes_stale = true; }

bool CreateHostOf::fal_key_saved() {
  return editor_.library_view.generate.key_setup.mode() == library_tabs::keys::KeyMode::Saved;
}

ui::AnyElement CreateHostOf::fal_key_panel(ui::Window& window) {
  return with_library(editor_, cx_, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
    return view.fal_key_panel(window, host);
  });
}

ui::AnyElement create_panel_of(Editor& e, ui::Window& window, ui::Context<Editor>& cx) {
  // The host is gone when this returns, so the element that comes back must not refer to it.
  CreateHostOf host(e, cx);
  return e.creating.create_panel(window, host);
}

std::optional<ui::AnyElement> alternates_card_of(Editor& e, ui::Window& window, ui::Context<Editor>& cx) {
  CreateHostOf host(e, cx);
  return e.creating.alternates_card(window, host);
}

}  // namespace corvelin::app::editor
