/*
 * Releases the thumbnails before closing the project, resets the menus only when the editor
 * reports a close, and retitles the window if there is one.
 */
#include "app/editor/library_host_of.h"

#include <optional>

#include "app/editor/menus/set_menus.h"
#include "app/shell/model/product_name.h"
#include "ui/desktop/window_calls.h"

namespace corvelin::app::editor {

void LibraryHostOf::close_project() {
  editor_.release_thumbnails();
  if (editor_.close_project()) set_menus(std::nullopt, std::nullopt, cx_.app());
  if (ui::Window* shown = editor_.window.get()) ui::set_window_title(*shown, kProductName);
}

}  // namespace corvelin::app::editor
