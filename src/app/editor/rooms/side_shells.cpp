#include "app/editor/rooms/side_shells.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/popovers.h"
#include "app/editor/rooms/side_widths.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/named_mark.h"
#include "app/shell/model/motion.h"
#include "ui/core/host_clock.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/drag_drop.h"
#include "ui/widgets/resizable.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

// The rail's seven entries in its order, with their icons.
constexpr const char* kRailIcons[] = {"icons/media.svg",    "icons/script.svg", "icons/text.svg",  "icons/effects.svg",
                                      "icons/graphics.svg", "icons/audio.svg",  "icons/brands.svg"};
constexpr std::size_t kRailEntries = std::size(kRailIcons);

std::optional<std::chrono::nanoseconds> elapsed_since(const std::optional<std::chrono::steady_clock::time_point>& start,
                                                      std::chrono::steady_clock::time_point now) {
  if (!start) return std::nullopt;
  return now - *start;
}

// A shell with the edge handle (or, while its width slides, a plain border) on the side facing the centre.
ui::AnyElement with_edge(ui::Div shell, std::optional<ui::ResizeHandle> handle, bool handle_after) {
  if (!handle) return ui::AnyElement(std::move(shell));
  ui::Div side = ui::div().flex().flex_row().flex_none().h_full();
  if (handle_after) {
    side.child(std::move(shell)).child(std::move(*handle));
  } else {
    side.child(std::move(*handle)).child(std::move(shell));
  }
  return ui::AnyElement(std::move(side));
}

}  // namespace

ui::AnyElement library_rail(Editor& e, ui::Context<Editor>& cx) {
  std::vector<ui::FocusHandle>& focus = e.library.rail_focus;
  if (focus.empty()) focus.resize(kRailEntries);
  // Only the first entry's panel exists yet, so it is the current one; none is highlighted while folded.
  const std::optional<std::size_t> highlighted = e.library.folded ? std::nullopt : std::optional<std::size_t>(0);
  ui::Div rail = ui::div()
                     .id("library-rail")
                     .key_context("LibraryRail")
                     .relative()
                     .flex_none()
                     .w(kRailWidth)
                     .h_full()
                     .flex()
                     .flex_col()
                     .items_center()
                     .padding_top(10)
                     .gap(4)
                     .bg(ui::rgb(0x0D0D0D))
                     .border_right(1)
                     .border_colour(ui::rgb(0x181818));
  for (std::size_t n = 0; n < kRailEntries; ++n) {
    const std::string id = fmt::format("rail-{}", n);
    ui::Div button = controls::rail_button(id, kRailIcons[n], highlighted == n, std::nullopt);
    button.relative().track_focus(focus[n]).on_click(
        on_editor<ui::ClickEvent>(cx.weak_entity(), [n](Editor& ed, ui::Window& w, ui::Context<Editor>& c) {
          if (n < ed.library.rail_focus.size()) ed.library.rail_focus[n].focus(w);
          // A click on the rail is the user's own fold or unfold: the room check never undoes it.
          ed.library.fold_from = ed.library.folded ? 0 : library_width(ed.library.width);
          ed.library.fold_start = ui::host_now();
          ed.library.folded = !ed.library.folded;
          ed.library.folded_by_check = false;
          if (!ed.library.folded && !ed.library.fits) ed.library.kept_open = true;
          ed.settings.libraryFolded = ed.library.folded;
          ed.save_settings();
          c.notify();
        }));
    button.child(named_mark(id, e.marks));
    rail.child(std::move(button));
  }
  const RailMarker marker = rail_marker(highlighted);
  rail.child(ui::div()
                 .id("rail-marker")
                 .absolute()
                 .top(marker.top)
                 .left(0)
                 .w(1)
                 .h(20)
                 .rounded(1)
                 .bg(ui::rgb(0xF0562A))
                 .opacity(marker.opacity));
  return ui::AnyElement(std::move(rail));
}

namespace {

constexpr std::uint8_t kBrandsTab = 6;

// Until the Library panel is part of the application, it shows the Script tab of the open project, or the
// Brands tab with its header's buttons when that tab was asked for.
ui::AnyElement library_content(Editor& e, ui::Window& window, ui::Context<Editor>& cx) {
  if (!e.state.is_open()) return ui::AnyElement(stand_in("library-stand-in", "Library", e));
  if (e.library.shown == kBrandsTab) {
    ui::Div header = ui::div()
                         .flex()
                         .flex_row()
                         .items_center()
                         .justify_between()
                         .padding_x(10)
                         .h(44)
                         .child(ui::text("Brands").text_size(13).text_colour(ui::rgb(0xEDEDED)))
                         .child(e.brands_header_actions(cx));
    return ui::AnyElement(marked(ui::div()
                                     .size_full()
                                     .flex()
                                     .flex_col()
                                     .child(std::move(header))
                                     .child(ui::div().flex_1().min_h(0).overflow_y_scroll().id("brands-scroll").child(
                                         e.brands_body(cx))),
                                 "library-stand-in", e));
  }
  return ui::AnyElement(marked(ui::div().size_full().child(e.script_tab(window, cx)), "library-stand-in", e));
}

}  // namespace

std::optional<ui::AnyElement> library_shell(Editor& e, ui::Window& window, ui::Context<Editor>& cx) {
  const float width = library_width(e.library.width);
  const ShellSlide slide =
      shell_slide(e.library.fold_from, e.library.folded ? 0 : width,
                  elapsed_since(e.library.fold_start, ui::host_now()), motion::reduce_motion(), !e.library.folded);
  if (slide.running) {
    window.request_animation_frame();
  } else {
    e.library.fold_start.reset();
  }
  if (e.library.folded && !slide.running) return std::nullopt;
  ui::Div shell = ui::div()
                      .id("library-shell")
                      .relative()
                      .flex_none()
                      .w(slide.width)
                      .h_full()
                      .overflow_hidden()
                      .bg(ui::rgb(0x111111));
  shell.child(named_mark("library-panel", e.marks));
  // The panel keeps its full width while the shell narrows and clips it.
  shell.child(ui::div()
                  .absolute()
                  .top(0)
                  .left(0)
                  .w(width)
                  .h_full()
                  .opacity(slide.opacity)
                  .child(library_content(e, window, cx)));
  shell.with_input(ui::on_drag_move<LibraryEdge>(
      [editor = cx.weak_entity()](const ui::DragMoveEvent<LibraryEdge>& event, ui::Window&) {
        (void)editor.update([&](Editor& ed, ui::Context<Editor>& c) {
          const std::optional<float> dragged = library_dragged(event.position.x, event.bounds.origin.x);
          if (!dragged || ed.library.width == static_cast<double>(*dragged)) return;
          ed.library.width = *dragged;
          ed.library.width_dragged = true;
          c.notify();
        });
      }));
  if (slide.running) {
    shell.border_right(1).border_colour(ui::rgb(0x181818));
    return ui::AnyElement(std::move(shell));
  }
  return with_edge(std::move(shell),
                   controls::flush_handle(
                       ui::resize_handle("library-edge", ui::Axis::horizontal).with_input(ui::on_drag(LibraryEdge{}))),
                   true);
}

std::optional<ui::AnyElement> agent_shell(Editor& e, ui::Window& window, ui::Context<Editor>& cx, float inspector) {
  const float library_term = e.library.folded ? 0 : library_width(e.library.width);
  const float room = agent_room(window.size().width, library_term, inspector);
  const float width = agent_width(e.agent.width, room);
  const bool reduced = motion::reduce_motion();
  // On the clock the actions that show and hide the panel start its animation by.
  const std::optional<std::chrono::nanoseconds> elapsed =
      elapsed_since(e.agent.animation_start, cx.app().dispatcher().now());
  // The toggle starts the slide from the width it found, which a settings file may have made anything.
  const float from =
      std::isfinite(e.agent.animation_from) ? std::clamp(e.agent.animation_from, 0.0f, 560.0f) : e.agent.animation_from;
  const ShellSlide slide = shell_slide(from, e.agent.open ? width : 0, elapsed, reduced, e.agent.open);
  // The entrance runs with the width's animation of a show, from the same start.
  const Entrance entrance = agent_entrance(e.agent.open ? elapsed : std::nullopt, reduced);
  if (slide.running) {
    window.request_animation_frame();
  } else {
    e.agent.animation_start.reset();
  }
  if (!e.agent.open && !slide.running) return std::nullopt;

  const bool left = e.agent.side == agent::Side::left;
  ui::Div shell = ui::div()
                      .id("agent-shell")
                      .relative()
                      .flex_none()
                      .w(slide.width)
                      .h_full()
                      .overflow_hidden()
                      .bg(ui::rgb(0x111111));
  // The panel keeps its width while the shell slides, and comes in from the window's edge.
  ui::Div inner = ui::div()
                      .absolute()
                      .top(0)
                      .w(width)
                      .h_full()
                      .opacity(slide.opacity * entrance.opacity)
                      .child(stand_in("agent-stand-in", "Agent", e));
  if (left) {
    inner.left(-entrance.slide);
  } else {
    inner.right(-entrance.slide);
  }
  shell.child(std::move(inner));
  shell.child(named_mark("agent-panel", e.marks));
  shell.with_input(ui::on_drag_move<AgentEdge>(
      [editor = cx.weak_entity(), left, room](const ui::DragMoveEvent<AgentEdge>& event, ui::Window&) {
        (void)editor.update([&](Editor& ed, ui::Context<Editor>& c) {
          const std::optional<float> dragged =
              agent_dragged(event.position.x, event.bounds.origin.x, event.bounds.right(), left, room);
          if (!dragged || ed.agent.width == *dragged) return;
          ed.agent.width = *dragged;
          ed.agent.width_dragged = true;
          c.notify();
        });
      }));
  if (slide.running) {
    shell.border_colour(ui::rgb(0x181818));
    if (left) {
      shell.border_right(1);
    } else {
      shell.border_left(1);
    }
    return ui::AnyElement(std::move(shell));
  }
  return with_edge(std::move(shell),
                   controls::flush_handle_tinted(
                       ui::resize_handle("agent-edge", ui::Axis::horizontal).with_input(ui::on_drag(AgentEdge{})),
                       ui::rgb(0xA78BFA)),
                   left);
}

}  // namespace corvelin::app::editor
