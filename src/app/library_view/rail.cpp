// The Library's rail: seven tab buttons with the orange marker that slides to the shown tab and fades out
// while the panel is folded, the clicks and keys that switch, fold and open the panel, and the panel's
// one search field, made the first time a search row is drawn.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/named_mark.h"
#include "app/controls/view_tasks.h"
#include "app/library/settings.h"
#include "app/library_view/library_host.h"
#include "app/library_view/library_view.h"
#include "app/shell/model/motion.h"
#include "ui/core/host_clock.h"
#include "ui/style/colour.h"
#include "ui/text_input/text_input.h"
#include "ui/window/window.h"

namespace corvelin::app::library_view {
namespace {

constexpr const char* kRailIcons[] = {"icons/media.svg",    "icons/script.svg", "icons/text.svg",  "icons/effects.svg",
                                      "icons/graphics.svg", "icons/audio.svg",  "icons/brands.svg"};

}  // namespace

void LibraryView::rail_click(Tab tab, LibraryHost& host) {
  if (!host.open_project()) return;
  const auto now = ui::host_now();
  const bool reduced = motion::reduce_motion();
  const RailClick click = library.click(tab, host.shell_width(now, reduced), now, reduced);
  // The user's own fold or unfold: the window-fit rule never undoes it.
  library.folded_by_check = false;
  if (click == RailClick::Opened && !library.fits) library.kept_open = true;
  // Graphics mode shows its own tab; the tab saved for the next start stays the one chosen outside it.
  Settings& settings = host.settings();
  if (!host.graphics_mode()) settings.libraryTab = std::string(library_tabs::tab_key(library.group));
  settings.libraryFolded = library.folded;
  host.save_settings();
  host.notify();
}

void LibraryView::step_rail(int step, ui::Window* window, LibraryHost& host) {
  if (window) {
    const Tab next = rail_step(library.focused_rail(*window), library.group, step);
    const std::size_t index = static_cast<std::size_t>(next);
    if (index < library.rail_focus.size()) library.rail_focus[index].focus(*window);
  }
  host.notify();
}

ui::AnyElement LibraryView::library_rail(ui::Window& window, LibraryHost& host) {
  std::vector<ui::FocusHandle>& focus = library.rail_focus;
  if (focus.empty()) focus.resize(library_tabs::kTabs.size());
  const RailMarker marker = library.marker_now(ui::host_now(), motion::reduce_motion());
  if (marker.moving) {
    window.request_animation_frame();
  } else {
    library.marker_started.reset();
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
  const LibraryReach reach = host.reach();
  const std::shared_ptr<controls::NamedMarks> marks = host.marks();
  for (std::size_t n = 0; n < library_tabs::kTabs.size(); ++n) {
    const Tab tab = library_tabs::kTabs[n];
    const std::string label(library_tabs::tab_label(tab));
    const std::string id = fmt::format("rail-{}", label);
    const bool selected = !library.folded && library.group == tab;
    ui::Div button = controls::rail_button(id, kRailIcons[n], selected, std::nullopt);
    button.relative().track_focus(focus[n]).on_click(
        reach.on<ui::ClickEvent>([n, tab](LibraryView& v, ui::Window& w, LibraryHost& h) {
          if (n < v.library.rail_focus.size()) v.library.rail_focus[n].focus(w);
          v.rail_click(tab, h);
        }));
    button.child(controls::named_mark(id, marks)).child(controls::named_mark(fmt::format("tab-{}", label), marks));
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

void LibraryView::search_box(LibraryHost& host) {
  if (library.search_input) return;
  ui::Entity<ui::TextInput> input =
      host.app().new_entity<ui::TextInput>([](ui::Context<ui::TextInput>&) { return ui::TextInput(""); });
  // The whole text, spaces and all: each body trims it as it needs.
  ui::Subscription typed = controls::subscribe<ui::text_input::Change>(
      host, input, [](LibraryView& v, const ui::text_input::Change& change, LibraryHost& h) {
        v.library.query = change.text;
        h.notify();
      });
  library.search_input.emplace(SearchInput{std::move(input), std::move(typed)});
  library.placeholder_group.reset();
}

}  // namespace corvelin::app::library_view
