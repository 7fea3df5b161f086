// The Library host's entries that reach into the main view's other rooms: the side shells' widths, the kit
// editor's Brands tab and the inspector's caption previews.

#include <utility>

#include "app/editor/inspector_view/caption_styles.h"
#include "app/editor/library_host_of.h"
#include "app/editor/main_view/kit_editor_host.h"
#include "app/editor/rooms/side_widths.h"

namespace corvelin::app::editor {

float LibraryHostOf::shell_width(std::chrono::steady_clock::time_point now, bool reduced) {
  return library_width_now(editor_.library_view.library, now, reduced);
}

ui::AnyElement LibraryHostOf::brands_body() {
  KitEditorHostOf kit_host(editor_, cx_);
  return editor_.kit_editor.brands_body(kit_host);
}

ui::AnyElement LibraryHostOf::brands_header_actions() {
  KitEditorHostOf kit_host(editor_, cx_);
  return editor_.kit_editor.brands_header_actions(kit_host);
}

void LibraryHostOf::import_kits(std::vector<std::filesystem::path> paths) {
  KitEditorHostOf kit_host(editor_, cx_);
  editor_.kit_editor.brands_import(std::move(paths), kit_host);
}

ui::AnyElement LibraryHostOf::caption_preview(std::string_view preset) {
  return inspector_view::caption_frame(preset, 4, 1.4, 0.82, 150, inspector_view::caption_clock(cx_));
}

}  // namespace corvelin::app::editor
