// The Library's rail: seven tab buttons with the orange marker that slides to the shown tab and fades out
// while the panel is folded, the clicks and keys that switch, fold and open the panel, and the panel's
// one search field, made the first time a search row is drawn.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/rooms/side_widths.h"
#include "app/editor/widgets/named_mark.h"
#include "app/shell/model/motion.h"
#include "ui/core/context.h"
#include "ui/core/host_clock.h"
#include "ui/style/colour.h"
#include "ui/text_input/text_input.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using library_tabs::Tab;

constexpr const char* kRailIcons[] = {"icons/media.svg",    "icons/script.svg", "icons/text.svg",  "icons/effects.svg",
                                      "icons/graphics.svg", "icons/audio.svg",  "icons/brands.svg"};

}  // namespace

void Editor::rail_click(Tab tab, ui::Context<Editor>& cx) {
  if (!state.is_open()) return;
  const auto now = ui::host_now();
  const bool reduced = motion::reduce_motion();
  const library_view::RailClick click =
      library_view.library.click(tab, library_width_now(library_view.library, now, reduced), now, reduced);
  // The user's own fold or unfold: the window-fit rule never undoes it.
  library_view.library.folded_by_check = false;
  if (click == library_view::RailClick::Opened && !library_view.library.fits) library_view.library.kept_open = true;
  // Graphics mode shows its own tab; the tab saved for the next start stays the one chosen outside it.
  if (mode != Mode::graphics) settings.libraryTab = std::string(library_tabs::tab_key(library_view.library.group));
  settings.libraryFolded = library_view.library.folded;
  save_settings();
  cx.notify();
}

void Editor::step_rail(int step, ui::Window* window, ui::Context<Editor>& cx) {
  if (window) {
    const Tab next =
        library_view::rail_step(library_view.library.focused_rail(*window), library_view.library.group, step);
    const std::size_t index = static_cast<std::size_t>(next);
    if (index < library_view.library.rail_focus.size()) library_view.library.rail_focus[index].focus(*window);
  }
  cx.notify();
}

ui::AnyElement Editor::library_rail(ui::Window& window, ui::Context<Editor>& cx) {
  std::vector<ui::FocusHandle>& focus = library_view.library.rail_focus;
  if (focus.empty()) focus.resize(library_tabs::kTabs.size());
  const library_view::RailMarker marker = library_view.library.marker_now(ui::host_now(), motion::reduce_motion());
  if (marker.moving) {
    window.request_animation_frame();
  } else {
    library_view.library.marker_started.reset();
  }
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
  const ui::WeakEntity<Editor> weak = cx.weak_entity();
  for (std::size_t n = 0; n < library_tabs::kTabs.size(); ++n) {
    const Tab tab = library_tabs::kTabs[n];
    const std::string label(library_tabs::tab_label(tab));
    const std::string id = fmt::format("rail-{}", label);
    const bool selected = !library_view.library.folded && library_view.library.group == tab;
    ui::Div button = controls::rail_button(id, kRailIcons[n], selected, std::nullopt);
    button.relative().track_focus(focus[n]).on_click(
        on_editor<ui::ClickEvent>(weak, [n, tab](Editor& ed, ui::Window& w, ui::Context<Editor>& c) {
          if (n < ed.library_view.library.rail_focus.size()) ed.library_view.library.rail_focus[n].focus(w);
          ed.rail_click(tab, c);
        }));
    button.child(named_mark(id, marks)).child(named_mark(fmt::format("tab-{}", label), marks));
    rail.child(controls::tip(std::move(button), library_tabs::rail::tooltip(tab, false)));
  }
  rail.child(ui::div()
                 .id("rail-marker")
                 .absolute()
                 .top(marker.y)
                 .left(0)
                 .w(1)
                 .h(20)
                 .rounded(1)
                 .bg(ui::rgb(0xF0562A))
                 .opacity(marker.opacity));
  return ui::AnyElement(std::move(rail));
}

void Editor::search_box(ui::Context<Editor>& cx) {
  if (library_view.library.search_input) return;
  ui::Entity<ui::TextInput> input =
      cx.app().new_entity<ui::TextInput>([](ui::Context<ui::TextInput>&) { return ui::TextInput(""); });
  // The whole text, spaces and all: each body trims it as it needs.
  ui::Subscription typed = cx.subscribe<ui::text_input::Change>(
      input, [](Editor& e, const ui::text_input::Change& change, ui::Context<Editor>& c) {
        e.library_view.library.query = change.text;
        c.notify();
      });
  library_view.library.search_input.emplace(library_view::SearchInput{std::move(input), std::move(typed)});
  library_view.library.placeholder_group.reset();
}

}  // namespace corvelin::app::editor
