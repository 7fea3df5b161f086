// Drops on the Library panel. Dropped names are the file system's bytes, kept as they came, in order.

#include "app/library_view/drops.h"

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/library_view/library_view.h"
#include "app/library_view/placing.h"
#include "ui/widgets/drag_drop.h"
#include "ui/window/window.h"
#include "ui/window/window_input.h"

namespace corvelin::app::library_view {

ui::Div accept_file_drop(ui::Div content, LibraryReach reach) {
  return std::move(content).with_input(
      ui::on_drop<ui::ExternalPaths>([reach = std::move(reach)](const ui::ExternalPaths& dropped, ui::Window&) {
        // The event is const, so the paths are copied into a vector that the import can take over
        // by move.
        std::vector<std::filesystem::path> paths(dropped.paths.begin(), dropped.paths.end());
        (void)reach.update([&](LibraryView& v, LibraryHost& h) { v.import_files(std::move(paths), h); });
      }));
}

ui::Div LibraryView::with_library_drop(ui::Div timeline, LibraryHost& host) {
  // The handler runs after this call has returned, so it keeps a reach and not the `host`
  // reference.
  return std::move(timeline).with_input(
      ui::on_drop<LibraryDrag>([reach = host.reach()](const LibraryDrag& drag, ui::Window& window) {
        // The place comes from the window's mouse position, as the handler uses only the dragged
        // item from the drop; without a position nothing is placed.
        const std::optional<ui::Point> at = window.input().mouse_position();
        if (!at) return;
        (void)reach.update([&](LibraryView& v, LibraryHost& h) { v.drop_item(drag, at->x, at->y, h); });
      }));
}

}  // namespace corvelin::app::library_view
