// The inspector column: the tab strip with its sliding marker, then the scrolling column of the notices,
// the panel's head, its lock notice and its cards; around them the two elements that time the frame, and
// while a slider is held the canvas that keeps the pointer for it anywhere in the window.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/inspector_view/card_parts.h"
#include "app/editor/inspector_view/card_window.h"
#include "app/editor/inspector_view/cards.h"
#include "app/editor/inspector_view/column_parts.h"
#include "app/editor/inspector_view/notices.h"
#include "app/editor/inspector_view/paint_marks.h"
#include "app/editor/inspector_view/panel_head.h"
#include "app/editor/inspector_view/pending_views.h"
#include "app/editor/library_host_of.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/pointer_capture.h"
#include "app/editor/rooms/view_parts.h"
#include "app/library_tabs/groups.h"
#include "app/library_tabs/online/online_assets.h"
#include "app/shell/model/motion.h"
#include "core/files/project_folder.h"
#include "ui/elements/canvas.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using Clock = std::chrono::steady_clock;
using inspector::Panel;
using inspector::Tab;

void remember_tab(Editor& e, inspector::Kind kind, Tab tab, ui::Context<Editor>& cx) {
  if (OpenProject* open = e.state.open_project()) {
    auto& memory = e.mode == Mode::graphics ? open->inspector.graphics_tabs : open->inspector.tabs;
    memory[kind] = tab;
    open->inspector.cache.reset();
  }
  cx.notify();
}

ui::Div tab_button(Editor& e, const Panel& panel, Tab tab, ui::Context<Editor>& cx) {
  const inspector_view::TabFace face = inspector_view::tab_face(tab);
  const std::string id = fmt::format("insp-tab-{}", face.name);
  ui::StyleRefinement over;
  over.bg(ui::rgb(0x171717));
  ui::Div button = ui::div()
                       .id(id)
                       .group(std::string(controls::kBezelGroup))
                       .relative()
                       .flex()
                       .flex_none()
                       .justify_center()
                       .items_center()
                       .w(36)
                       .h(30)
                       .rounded(8)
                       .cursor(ui::CursorStyle::pointing_hand)
                       .hover_style(std::move(over));
  if (tab == panel.tab) {
    button.child(controls::icon(std::string(face.icon), ui::hsla(0, 0, 1, 1)));
  } else {
    button.child(controls::face_icon(std::string(face.icon), controls::ControlKind::ghost, std::nullopt));
  }
  button.on_click(on_editor<ui::ClickEvent>(
      cx.weak_entity(),
      [kind = panel.kind, tab](Editor& ed, ui::Window&, ui::Context<Editor>& c) { remember_tab(ed, kind, tab, c); }));
  return marked(controls::tip(std::move(button), std::string(face.name)), id, e);
}

// The strip is drawn only for a panel with tabs, but the marker moves on every frame.
std::optional<ui::Div> tab_strip(Editor& e, const Panel& panel, ui::Window& window, ui::Context<Editor>& cx) {
  const bool reduce = motion::reduce_motion();
  const inspector_view::MarkerPlace place = inspector_view::slide_marker(
      e.inspector_column.marker, inspector_view::marker_target(panel.tabs, panel.tab), Clock::now(), reduce);
  if (place.moving) window.request_animation_frame();
  if (panel.tabs.empty()) return std::nullopt;
  ui::Div strip = ui::div()
                      .id("insp-tabs")
                      .relative()
                      .flex()
                      .flex_row()
                      .flex_none()
                      .items_center()
                      .h(42)
                      .padding_x(10)
                      .gap(2)
                      .border_bottom(1)
                      .border_colour(ui::rgb(0x1C1C1C));
  for (Tab tab : panel.tabs) strip.child(tab_button(e, panel, tab, cx));
  strip.child(ui::div()
                  .absolute()
                  .bottom(-1)
                  .left(place.x)
                  .w(20)
                  .h(1)
                  .rounded(1)
                  .bg(ui::rgb(0xF0562A))
                  .opacity(0.85f * place.fade));
  return strip;
}

// How far from the view a card is still built: a notice or a lock line appearing above the cards moves
// them less than this, and a frame whose cards moved more asks for another.
constexpr float kBuiltBeyond = 120;

// Each card's last height where it still holds: the same card, measured in a column as wide. Only the
// shapes whose height the card alone decides may stand as spacers, and none while a field is typed into or
// a slider held.
std::vector<inspector_view::CardGuess> card_guesses(const CardPlaces& places, const std::shared_ptr<const Panel>& panel,
                                                    float width, bool editing) {
  using inspector_view::CardShape;
  std::vector<inspector_view::CardGuess> out(panel->cards.size());
  for (std::size_t i = 0; i < panel->cards.size(); ++i) {
    const inspector::Card& card = panel->cards[i];
    const CardShape shape = inspector_view::card_shape(card, panel->kind);
    out[i].may_skip =
        !editing && (shape == CardShape::ordinary || shape == CardShape::mix || shape == CardShape::voice);
    if (i >= places.cards.size() || !places.cards[i].from) continue;
    const CardPlaces::Place& place = places.cards[i];
    const bool same =
        place.width == width && place.from->kind == panel->kind &&
        (place.from == panel || (place.index < place.from->cards.size() && place.from->cards[place.index] == card));
    // A card that is always built needs only a place to start the next card's from; it is measured again.
    if (same || !out[i].may_skip) out[i].height = place.bottom - place.top;
  }
  return out;
}

ui::Div lock_notice(std::string text) {
  return ui::div()
      .id("insp-lock")
      .margin_bottom(10)
      .padding_y(6)
      .padding_x(9)
      .rounded(8)
      .bg(ui::rgb(0x2A1A14))
      .border(1)
      .border_colour(ui::rgb(0x4A2C20))
      .text_size(11)
      .text_colour(ui::rgb(0xF3B59E))
      .child(ui::text(std::move(text)));
}

}  // namespace

ui::AnyElement Editor::inspector_panel(ui::Window& window, ui::Context<Editor>& cx) {
  // A Library item picked for its card takes the inspector's place while the timeline's selection is the
  // one it was picked with; a new selection, or an item no longer there, brings the inspector back.
  if (library_view.library.library_item) {
    const OpenProject* open = state.open_project();
    const bool same_selection =
        open && open->snapshot && open->timeline.selection == library_view.library.picked_selection;
    if (library_view.library.library_item->starts_with("asset:")) {
      if (same_selection && library_view.online->details) {
        return with_library(*this, cx, [](library_view::LibraryView& view, library_view::LibraryHost& host) {
          return view.asset_panel(host);
        });
      }
    } else if (same_selection) {
      const std::optional<std::filesystem::path> folder =
          open->host ? std::optional(project_folder::ProjectFolder::from_project_file(open->host->twin_url()).folder())
                     : std::nullopt;
      if (std::optional<library_tabs::Item> item =
              library_tabs::find_in(*open->snapshot, *library_view.library.library_item, folder))
        return with_library(*this, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
          return view.library_item_panel(*item, host);
        });
    }
    library_view.library.library_item.reset();
  }
  const Clock::time_point started = Clock::now();
  const std::shared_ptr<const Panel> panel = inspector_read();
  OpenProject* open = state.open_project();
  if (!panel || !open) {
    // A matte download started without a project still shows its card.
    ui::Div notices = ui::div().id("inspector").flex().flex_col().padding_top(10).padding_x(14);
    inspector_view::append_notices(*this, notices, window, cx);
    return ui::AnyElement(std::move(notices));
  }
  if (mode == Mode::colour) inspector_view::colour_tick(*this, *panel, cx);
  if (inspector_view::moved_to_other_panel(inspector_column.shown, panel->kind, panel->tab)) {
    inspector_column.scroll.set_offset(ui::Point{0, 0});
  }

  ui::Div column = ui::div()
                       .id("inspector")
                       .flex()
                       .flex_col()
                       .flex_grow()
                       .flex_shrink()
                       .flex_basis(0)
                       .min_h(0)
                       .overflow_y_scroll()
                       .track_scroll(inspector_column.scroll)
                       .padding_top(10)
                       .padding_right(14)
                       .padding_bottom(12)
                       .padding_left(14);
  inspector_view::append_notices(*this, column, window, cx);
  if (panel->head) column.child(inspector_view::head_view(*this, *panel, cx));
  const bool locked = panel->locked.has_value();
  if (locked) column.child(lock_notice(*panel->locked));
  // Cards far from the view stand as spacers of the heights they last had; the marks around the built ones
  // keep those heights.
  const std::shared_ptr<CardPlaces>& places = inspector_column.card_places;
  const bool editing = field_edit.has_value() || open->inspector.hold.has_value();
  const std::vector<inspector_view::CardGuess> guesses =
      card_guesses(*places, panel, inspector_column.scroll.bounds().size.width, editing);
  const std::vector<std::optional<float>> spacers = inspector_view::spacer_heights(
      guesses, places->cards_top, inspector_view::column_view(inspector_column.scroll, window.size().height),
      kBuiltBeyond);
  const bool skips = std::any_of(spacers.begin(), spacers.end(), [](const std::optional<float>& s) { return s; });
  const auto mark = [&](inspector_view::PlaceEdge edge, std::size_t card, float y) {
    return inspector_view::place_mark(places, inspector_column.scroll, edge, card, panel,
                                      skips ? std::optional(y) : std::nullopt);
  };
  float y = places->cards_top;  // where the next card is assumed to start
  float skipped = 0;
  column.child(mark(inspector_view::PlaceEdge::cards_start, 0, y));
  for (std::size_t i = 0; i < panel->cards.size(); ++i) {
    const float height = guesses[i].height.value_or(0);
    if (spacers[i]) {
      skipped += *spacers[i];
      y += height;
      continue;
    }
    if (skipped > 0) column.child(ui::div().flex_none().w_full().h(skipped));
    skipped = 0;
    column.child(mark(inspector_view::PlaceEdge::card_top, i, y));
    for (ui::AnyElement& element : inspector_view::card_view(*this, panel->cards[i], *panel, locked, window, cx)) {
      column.child(std::move(element));
    }
    y += height;
    column.child(mark(inspector_view::PlaceEdge::card_bottom, i, y));
  }
  if (skipped > 0) column.child(ui::div().flex_none().w_full().h(skipped));

  auto [first, second] = inspector_view::paint_marks(inspector_column.marks, inspector_column.painted);
  ui::Div container = ui::div().relative().size_full().flex().flex_col().bg(ui::rgb(0x111111)).child(std::move(first));
  if (std::optional<ui::Div> strip = tab_strip(*this, *panel, window, cx)) container.child(std::move(*strip));
  container.child(std::move(column)).child(std::move(second));
  // A held slider keeps the pointer: its moves and its release anywhere in the window.
  if (open->inspector.hold) {
    container.child(pointer_capture(
        cx.weak_entity(),
        [](Editor& ed, const ui::MouseMoveEvent& event, ui::Window& w, ui::Context<Editor>& c) {
          ed.inspector_mouse_move(event, w, c);
        },
        [](Editor& ed, ui::Context<Editor>& c) { ed.slider_release(c); }));
  }

  const std::chrono::duration<float, std::milli> took = Clock::now() - started;
  inspector_view::keep_sample(*inspector_column.built, took.count());
  return ui::AnyElement(std::move(container));
}

}  // namespace corvelin::app::editor
