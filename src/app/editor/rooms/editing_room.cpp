// The Editing room with a project open: the library rail, the agent panel on its side, and between them
// the centre column: the rows group (the upper panel holding the library panel and the columns group of
// viewer and inspector, over the timeline) and the 24 px status bar. The room check runs before the
// library shell is built, on the bounds the previous layout recorded.

#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/grooves.h"
#include "app/editor/create_view_of.h"
#include "app/editor/export_sheet_host_of.h"
#include "app/editor/graphics_mode_host_of.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/room_check.h"
#include "app/editor/rooms/side_shells.h"
#include "app/editor/rooms/side_widths.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/named_mark.h"
#include "app/host/engine_host.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/resizable.h"

namespace corvelin::app::editor {
namespace {

std::optional<float> recorded_width(const Editor& e, const char* name) {
  const auto found = e.marks->find(name);
  if (found == e.marks->end()) return std::nullopt;
  return found->second.size.width;
}

ui::AnyElement marked_panel(ui::Div content, const char* name, const Editor& e) {
  content.child(named_mark(name, e.marks));
  return ui::AnyElement(std::move(content));
}

ui::Div status_bar(Editor& e, ui::Context<Editor>& cx) {
  std::string text = "Hosted on 127.0.0.1";
  if (OpenProject* open = e.state.open_project(); open && open->host) {
    text = fmt::format("Hosted on 127.0.0.1:{} · {}", open->host->port(), open->host->status_line());
  }
  ui::Div bar = ui::div()
                    .id("status-bar")
                    .flex()
                    .flex_row()
                    .flex_none()
                    .items_center()
                    .justify_between()
                    .h(24)
                    .w_full()
                    .padding_x(12)
                    .gap(12)
                    .border_top(1)
                    .border_colour(ui::rgb(0x181818))
                    .text_size(10.5f)
                    .text_colour(ui::rgb(0x8A8A8A))
                    .child(ui::div().min_w(0).flex_shrink().child(ui::text(std::move(text)).truncate()));
  // The export line keeps the right end.
  ExportSheetHostOf host(e, cx);
  if (std::optional<ui::AnyElement> exporting = e.export_sheet.status(host)) bar.child(std::move(*exporting));
  return bar;
}

}  // namespace

ui::AnyElement Editor::editing_room(ui::Window& window, ui::Context<Editor>& cx) {
  // Before the viewer: a double click waiting for its field boxes opens its box on this frame.
  if (mode == Mode::graphics) {
    GraphicsModeHostOf host(*this, cx);
    graphics_mode.tick(&window, host);
  }
  const float window_width = window.size().width;
  const std::optional<float> inspector = recorded_width(*this, "room-inspector");
  ui::AnyElement rail = with_library(*this, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
    return view.library_rail(window, host);
  });

  RoomCheckInputs check{window_width, inspector, agent.open, agent.width};
  // Not while the library slides in a window of the same width: the inspector's laid-out width is squeezed by the
  // sliding shell, so a check then would see room that is gone once the slide ends and fold and unfold the library
  // over and over. A resized window is checked at once.
  const bool sliding = library_view.library.fold_start && library_view.library.seen_window_width == window_width;
  if (!sliding && apply_room_check(library_view.library, check) != RoomFold::none) cx.notify();
  std::optional<ui::AnyElement> library_side = library_shell(*this, window, cx);
  const bool create_slot = creating.ui.panel.open && mode != Mode::colour;
  ui::AnyElement inspector_slot = ui::AnyElement(ui::div());
  if (create_slot) {
    // The panel is still read, so the state dump prints it.
    inspector_read();
    inspector_slot = create_panel_of(*this, window, cx);
  } else {
    inspector_slot = inspector_panel(window, cx);
  }
  std::optional<ui::AnyElement> agent_side = agent_shell(*this, window, cx, inspector.value_or(kInspectorStart));

  ui::ResizableGroup columns = controls::flush_group(
      ui::resizable_group("editor-columns-tu2", ui::Axis::horizontal)
          .panel(ui::resizable_panel()
                     .min_size(kViewerMinimum)
                     .child(marked_panel(ui::div().relative().size_full().child(viewer_panel(window, cx)),
                                         "room-viewer", *this)))
          .panel(ui::resizable_panel().initial_size(300).min_size(220).max_size(520).child(marked_panel(
              ui::div().relative().size_full().child(std::move(inspector_slot)), "room-inspector", *this))));

  ui::Div upper_row = ui::div().absolute().top(0).left(0).size_full().flex().flex_row();
  if (library_side) upper_row.child(std::move(*library_side));
  upper_row.child(ui::div().flex_grow().flex_shrink().flex_basis(0).h_full().min_w(0).child(std::move(columns)));

  // The timeline panel takes the Library's items dropped on it.
  ui::Div timeline = with_library(*this, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
    return view.with_library_drop(ui::div().relative().size_full().child(timeline_panel(window, cx)), host);
  });
  ui::ResizableGroup rows =
      controls::flush_group(ui::resizable_group("editor-rows", ui::Axis::vertical)
                                .panel(ui::resizable_panel().child(
                                    ui::AnyElement(ui::div().relative().size_full().child(std::move(upper_row)))))
                                .panel(ui::resizable_panel().initial_size(340).min_size(120).max_size(640).child(
                                    marked_panel(std::move(timeline), "room-timeline", *this))));

  ui::Div centre =
      ui::div()
          .flex()
          .flex_col()
          .flex_grow()
          .flex_shrink()
          .flex_basis(0)
          .h_full()
          .min_w(0)
          .child(ui::div().flex_grow().flex_shrink().flex_basis(0).min_h(0).w_full().child(std::move(rows)))
          .child(status_bar(*this, cx));

  const bool agent_left = agent.side == agent::Side::left;
  ui::Div room_row =
      ui::div().id("edit-room").flex().flex_row().flex_grow().flex_shrink().flex_basis(0).min_h(0).w_full();
  room_row.child(std::move(rail));
  if (agent_side && agent_left) room_row.child(std::move(*agent_side));
  room_row.child(std::move(centre));
  if (agent_side && !agent_left) room_row.child(std::move(*agent_side));
  return ui::AnyElement(std::move(room_row));
}

}  // namespace corvelin::app::editor
