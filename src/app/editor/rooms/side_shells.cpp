#include "app/editor/rooms/side_shells.h"

#include <chrono>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/editor/rooms/side_widths.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/named_mark.h"
#include "app/shell/model/motion.h"
#include "ui/core/host_clock.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

// The rail's seven entries in its order, with their icons.
constexpr const char* kRailIcons[] = {"icons/media.svg",   "icons/script.svg",  "icons/text.svg",  "icons/effects.svg",
                                      "icons/graphics.svg", "icons/audio.svg", "icons/brands.svg"};

}  // namespace

ui::AnyElement library_rail(Editor& e, ui::Context<Editor>& cx) {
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
  for (std::size_t n = 0; n < std::size(kRailIcons); ++n) {
    const std::string id = fmt::format("rail-{}", n);
    // Only the first entry's panel exists yet; the highlight is none while the library is folded.
    ui::Div button = controls::rail_button(id, kRailIcons[n], !e.library.folded && n == 0, std::nullopt);
    button.relative().on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [](Editor& ed, ui::Window&,
                                                                              ui::Context<Editor>& c) {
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
  return ui::AnyElement(std::move(rail));
}

std::optional<ui::AnyElement> library_shell(Editor& e, ui::Window& window) {
  const float width = library_width(e.library.width);
  std::optional<std::chrono::nanoseconds> elapsed;
  if (e.library.fold_start) elapsed = ui::host_now() - *e.library.fold_start;
  const ShellSlide slide =
      shell_slide(e.library.fold_from, e.library.folded ? 0 : width, elapsed, motion::reduce_motion(), !e.library.folded);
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
                      .bg(ui::rgb(0x111111))
                      .border_right(1)
                      .border_colour(ui::rgb(0x181818));
  shell.child(named_mark("library-panel", e.marks));
  // The panel keeps its full width while the shell narrows and clips it.
  shell.child(ui::div().absolute().top(0).left(0).w(width).h_full().opacity(slide.opacity).child(
      stand_in("library-stand-in", "Library", e)));
  return ui::AnyElement(std::move(shell));
}

std::optional<ui::AnyElement> agent_shell(Editor& e, float window_width, float inspector) {
  const float library_term = e.library.folded ? 0 : library_width(e.library.width);
  const float room = agent_room(window_width, library_term, inspector);
  const float width = agent_width(e.agent.width, room);
  if (!e.agent.open) return std::nullopt;
  const bool left = e.agent.side == agent::Side::left;
  ui::Div shell = ui::div()
                      .id("agent-shell")
                      .relative()
                      .flex_none()
                      .w(width)
                      .h_full()
                      .overflow_hidden()
                      .bg(ui::rgb(0x111111))
                      .border_colour(ui::rgb(0x181818));
  if (left) {
    shell.border_right(1);
  } else {
    shell.border_left(1);
  }
  ui::Div inner = ui::div().absolute().top(0).w(width).h_full().child(stand_in("agent-stand-in", "Agent", e));
  if (left) {
    inner.left(0);
  } else {
    inner.right(0);
  }
  shell.child(std::move(inner));
  shell.child(named_mark("agent-panel", e.marks));
  return ui::AnyElement(std::move(shell));
}

}  // namespace corvelin::app::editor
