/*
 * Builds the two side columns of the editing room from the editor's current state. Each builder
 * works out a resting width, asks shell_slide how far the fold or show animation has got, requests
 * another frame while it runs and clears the stored start once it ends. At rest the shell carries
 * a drag handle, whose moves write a new width back to the editor and notify it, so a later build
 * lays out from that width.
 */
#include "app/editor/rooms/side_shells.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/popovers.h"
#include "app/editor/library_host_of.h"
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

// No start means no animation: the empty result makes shell_slide return the target width at once.
std::optional<std::chrono::nanoseconds> elapsed_since(const std::optional<std::chrono::steady_clock::time_point>& start,
                                                      std::chrono::steady_clock::time_point now) {
  if (!start) return std::nullopt;
  return now - *start;
}

// A shell with the edge handle (or, while its width slides, a plain border) on the side facing the centre.
ui::AnyElement with_edge(ui::Div shell, std::optional<ui::ResizeHandle> handle, bool handle_after) {
  if (!handle) return ui::AnyElement(std::move(shell));
  ui::Div side = ui::div().flex().flex_row().flex_none().h_full();
  // Row children run left to right, so a panel on the left needs its handle after the shell and
  // one on the right needs it before.
  if (handle_after) {
    side.child(std::move(shell)).child(std::move(*handle));
  } else {
    side.child(std::move(*handle)).child(std::move(shell));
  }
  return ui::AnyElement(std::move(side));
}

}  // namespace

std::optional<ui::AnyElement> library_shell(Editor& e, ui::Window& window, ui::Context<Editor>& cx) {
  const float width = library_width(e.library_view.library.width);
  // Folding aims at 0 while the panel inside still uses the unfolded width. Under reduced motion
  // the shell takes its target width at once, and only an opening fades in.
  const ShellSlide slide = shell_slide(e.library_view.library.fold_from, e.library_view.library.folded ? 0 : width,
                                       elapsed_since(e.library_view.library.fold_start, ui::host_now()),
                                       motion::reduce_motion(), !e.library_view.library.folded);
  if (slide.running) {
    window.request_animation_frame();
  } else {
    e.library_view.library.fold_start.reset();
  }
  // A folding library keeps its shell until the slide ends; testing the folded flag alone would
  // make it vanish on the first frame.
  if (e.library_view.library.folded && !slide.running) return std::nullopt;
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
                  .child(with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
                    return view.library_panel(window, host);
                  })));
  shell.with_input(ui::on_drag_move<LibraryEdge>(
      [editor = cx.weak_entity()](const ui::DragMoveEvent<LibraryEdge>& event, ui::Window&) {
        (void)editor.update([&](Editor& ed, ui::Context<Editor>& c) {
          // Measured from the left bound, then clamped: with that bound at 48, a pointer at 348
          // gives 300 and one at 100 gives 180.
          const std::optional<float> dragged = library_dragged(event.position.x, event.bounds.origin.x);
          // Past a limit the clamped width stays the same, so moving the pointer further neither
          // marks a drag nor notifies.
          if (!dragged || ed.library_view.library.width == static_cast<double>(*dragged)) return;
          ed.library_view.library.width = *dragged;
          ed.library_view.library.width_dragged = true;
          c.notify();
        });
      }));
  // A sliding shell gets a border in place of the handle, so no drag can begin from its edge while
  // the width is still moving.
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
  // Uses the library's resting width, not its sliding one, so the agent panel's room does not
  // shift on every frame of a library fold.
  const float library_term = e.library_view.library.folded ? 0 : library_width(e.library_view.library.width);
  const float room = agent_room(window.size().width, library_term, inspector);
  const float width = agent_width(e.agent.width, room);
  const bool reduced = motion::reduce_motion();
  // On the clock the actions that show and hide the panel start its animation by.
  const std::optional<std::chrono::nanoseconds> elapsed =
      elapsed_since(e.agent.animation_start, cx.app().dispatcher().now());
  // The toggle starts the slide from the width it found, which a settings file may have made anything.
  const float from =
      std::isfinite(e.agent.animation_from) ? std::clamp(e.agent.animation_from, 0.0f, 560.0f) : e.agent.animation_from;
  // A from that is not finite arrives unclamped on purpose: shell_slide then starts at the target,
  // whereas clamping infinity would start the slide at 560.
  const ShellSlide slide = shell_slide(from, e.agent.open ? width : 0, elapsed, reduced, e.agent.open);
  // The entrance runs with the width's animation of a show, from the same start.
  const Entrance entrance = agent_entrance(e.agent.open ? elapsed : std::nullopt, reduced);
  // A switch of side brings the panel in from its new edge the same way.
  const std::optional<std::chrono::nanoseconds> switched =
      elapsed_since(e.agent.slide_started, cx.app().dispatcher().now());
  const Entrance side_switch = agent_entrance(switched, reduced);
  const bool switching = switched && side_switch.opacity < 1;
  if (switched && !switching) e.agent.slide_started.reset();
  // Either animation alone keeps frames coming, since a switch of side can run while the width is
  // at rest.
  if (slide.running || switching) window.request_animation_frame();
  if (!slide.running) e.agent.animation_start.reset();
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
                      .opacity(slide.opacity * entrance.opacity * side_switch.opacity)
                      .child(e.agent_panel(window, cx));
  // The two offsets add up, each at most 32 and falling to 0. Negated on the anchored edge, the
  // sum places the panel partly beyond the shell's outer edge, where it is clipped.
  const float shift = entrance.slide + side_switch.slide;
  if (left) {
    inner.left(-shift);
  } else {
    inner.right(-shift);
  }
  shell.child(std::move(inner));
  shell.child(named_mark("agent-panel", e.marks));
  // The side and room are captured by value, so a drag is limited by the layout this build
  // produced.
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
  // On the left the handle follows the shell and on the right it precedes it, so it faces the
  // centre either way.
  return with_edge(std::move(shell),
                   controls::flush_handle_tinted(
                       ui::resize_handle("agent-edge", ui::Axis::horizontal).with_input(ui::on_drag(AgentEdge{})),
                       ui::rgb(0xA78BFA)),
                   left);
}

}  // namespace corvelin::app::editor
