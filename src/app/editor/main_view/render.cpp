// The main window's frame. It is built whole on every frame from the editor's state: first the frame
// clock and the retired images, then the content the room and the project state choose, on a root that
// carries the keyboard focus, the one key context and every listener of the editor's actions.
//
// The top bar, the start view and the two rooms are their own views (rooms/); the strips under the top bar,
// the popovers and the sheets over everything are the overlays' (overlays/).

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/drive/guards.h"
#include "app/editor/editor.h"
#include "app/editor/main_view/key_context.h"
#include "app/editor/main_view/listeners.h"
#include "app/editor/overlays/overlays.h"
#include "app/editor/widgets/named_mark.h"
#include "app/library/package_name.h"
#include "app/shell/model/product_name.h"
#include "media/graphics_cache/graphic_store.h"
#include "ui/core/context.h"
#include "ui/core/host_clock.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_cache.h"
#include "ui/style/colour.h"
#include "ui/theme/theme.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

// Textures of pictures the views replaced go at the next frame, the Export sheet's thumbnails too (also
// while the sheet is closed); one the cache no longer holds is skipped.
void release_retired(Editor& e) {
  for (std::vector<std::shared_ptr<const ui::Image>>* list : {&e.retired_images, &e.export_sheet.ui.retired_images}) {
    const std::vector<std::shared_ptr<const ui::Image>> retired = std::exchange(*list, {});
    for (const auto& image : retired) (void)ui::ImageCache::shared().drop_image(image);
  }
}

ui::AnyElement opening_view(const std::filesystem::path& package) {
  return ui::AnyElement(ui::div().flex_1().flex().flex_row().items_center().justify_center().child(
      ui::text(fmt::format("Opening {}…", library::package_name(package.string())))
          .text_size(13)
          .text_colour(ui::rgb(0xA1A1A1))));
}

ui::AnyElement content(Editor& e, ui::Window& window, ui::Context<Editor>& cx) {
  if (const auto* opening = std::get_if<State::Opening>(&e.state.value)) return opening_view(opening->package);
  if (e.room == Room::recording) return e.recording_room(window, cx);
  if (!e.state.is_open()) return e.start_view(window, cx);
  return e.editing_room(window, cx);
}

}  // namespace

ui::AnyElement Editor::render(ui::Window& window, ui::Context<Editor>& cx) {
  frame_clock.frame_started(ui::host_now());
  // Read before anything is drawn, so a render that lands while this frame draws asks for the next one.
  graphics_generation_drawn = graphics_cache::GraphicStore::generation();
  release_retired(*this);
  const ui::Theme& theme = ui::theme(&window);
  ui::Div root = ui::div()
                     .track_focus(focus)
                     .key_context(std::string(key_context(key_context_input(*this))))
                     .size_full()
                     .relative()
                     .flex()
                     .flex_col()
                     .bg(ui::rgb(0x0A0A0A))
                     .font_family(theme.font_family)
                     .text_colour(ui::rgb(0xEDEDED))
                     .text_size(13);
  root = listen(std::move(root), cx.weak_entity());
  if (driving || launch.drive) {
    // Painted first, so its listeners hear every pointer event before any element's.
    root.child(ui::canvas([](const ui::Bounds&, ui::PaintContext& paint) {
                 if (paint.window()) drive::guard_mouse(*paint.window());
               }).absolute());
  }
  root.child(top_bar(window, cx));
  append_strips(root, *this, cx);
  root.child(content(*this, window, cx));
  main_view_layers(root, *this, window, cx);
  return ui::AnyElement(std::move(root));
}

}  // namespace corvelin::app::editor
