// The main window's frame. It is built whole on every frame from the editor's state: first the frame
// clock and the retired images, then the content the room and the project state choose, on a root that
// carries the keyboard focus, the one key context and every listener of the editor's actions.
//
// The top bar, the start view, the two rooms, the notices, overlays and sheets are their own views; until
// they are part of the application, the start view lists the library's projects by name and the rooms show
// their names.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/drive/guards.h"
#include "app/editor/editor.h"
#include "app/editor/main_view/key_context.h"
#include "app/editor/main_view/listeners.h"
#include "app/editor/widgets/named_mark.h"
#include "app/library/package_name.h"
#include "app/shell/model/product_name.h"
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

// Textures of pictures the views replaced go at the next frame; one the cache no longer holds is skipped.
void release_retired(Editor& e) {
  std::vector<std::shared_ptr<const ui::Image>> retired = std::move(e.retired_images);
  e.retired_images.clear();
  for (const auto& image : retired) (void)ui::ImageCache::shared().drop_image(image);
}

ui::AnyElement start_view(Editor& e) {
  std::vector<ui::AnyElement> listed;
  listed.reserve(e.entries.size());
  for (std::size_t n = 0; n < e.entries.size(); ++n) {
    std::string id = fmt::format("library-entry-{}", n);
    listed.emplace_back(ui::div()
                            .id(id)
                            .relative()
                            .child(ui::text(e.entries[n].name).text_size(14))
                            .child(named_mark(id, e.marks)));
  }
  return ui::AnyElement(ui::div()
                            .flex_1()
                            .flex()
                            .flex_col()
                            .items_center()
                            .justify_center()
                            .gap(10)
                            .child(ui::text(std::string(kProductName)).text_size(30).font_weight(600))
                            .child(ui::div().flex().flex_col().items_center().gap(6).children(std::move(listed))));
}

ui::AnyElement opening_view(const std::filesystem::path& package) {
  return ui::AnyElement(ui::div().flex_1().flex().flex_row().items_center().justify_center().child(
      ui::text(fmt::format("Opening {}…", library::package_name(package.string())))
          .text_size(13)
          .text_colour(ui::rgb(0xA1A1A1))));
}

ui::AnyElement room_stand_in(std::string_view name) {
  return ui::AnyElement(ui::div().flex_1().flex().items_center().justify_center().child(
      ui::text(std::string(name)).text_size(13).text_colour(ui::rgb(0xA1A1A1))));
}

ui::AnyElement content(Editor& e) {
  if (const auto* opening = std::get_if<State::Opening>(&e.state.value)) return opening_view(opening->package);
  if (e.room == Room::recording) return room_stand_in("Recording room");
  if (!e.state.is_open()) return start_view(e);
  return room_stand_in("Editing room");
}

}  // namespace

ui::AnyElement Editor::render(ui::Window& window, ui::Context<Editor>& cx) {
  frame_clock.frame_started(ui::host_now());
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
  root.child(content(*this));
  return ui::AnyElement(std::move(root));
}

}  // namespace corvelin::app::editor
