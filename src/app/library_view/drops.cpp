// Drops on the Library panel. Dropped names are the file system's bytes, kept as they came, in order.

#include "app/library_view/drops.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "app/editor/editor.h"
#include "app/library_view/placing.h"
#include "ui/core/context.h"
#include "ui/widgets/drag_drop.h"
#include "ui/window/window.h"
#include "ui/window/window_input.h"

namespace corvelin::app::library_view {

ui::Div accept_file_drop(ui::Div content, ui::WeakEntity<editor::Editor> editor) {
  return std::move(content).with_input(
      ui::on_drop<ui::ExternalPaths>([editor = std::move(editor)](const ui::ExternalPaths& dropped, ui::Window&) {
        std::vector<std::filesystem::path> paths(dropped.paths.begin(), dropped.paths.end());
        (void)editor.update(
            [&](editor::Editor& e, ui::Context<editor::Editor>& cx) { e.import_files(std::move(paths), cx); });
      }));
}

}  // namespace corvelin::app::library_view

namespace corvelin::app::editor {

ui::Div Editor::with_library_drop(ui::Div timeline, ui::Context<Editor>& cx) {
  return std::move(timeline).with_input(ui::on_drop<library_view::LibraryDrag>(
      [editor = cx.weak_entity()](const library_view::LibraryDrag& drag, ui::Window& window) {
        const std::optional<ui::Point> at = window.input().mouse_position();
        if (!at) return;
        (void)editor.update([&](Editor& e, ui::Context<Editor>& c) { e.drop_item(drag, at->x, at->y, c); });
      }));
}

}  // namespace corvelin::app::editor
