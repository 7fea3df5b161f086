/*
 * Chooses where the next take goes from the editor's state, without changing it. An open project's
 * package comes first; failing that, a new project is made in the library folder, where the
 * override wins over the settings.
 */
#include "app/editor/record_view/take_destination.h"

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/host/engine_host.h"
#include "app/library/settings.h"
#include "record/session/preflight.h"

namespace corvelin::app::editor::record_view {

std::optional<std::filesystem::path> take_into_package(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  // A project that is open but has no host has no package to give, so it counts as none.
  if (!open || !open->host || e.next_take_new_project) return std::nullopt;
  return open->host->package();
}

std::filesystem::path take_library_folder(const Editor& e) {
  if (e.library_override) return *e.library_override;
  return e.settings.library();
}

::corvelin::record::TakeDestination take_destination(const Editor& e) {
  if (const std::optional<std::filesystem::path> into = take_into_package(e)) {
    return ::corvelin::record::take_destination::Package{*into};
  }
  return ::corvelin::record::session::new_project(take_library_folder(e), app::default_library_folder());
}

}  // namespace corvelin::app::editor::record_view
