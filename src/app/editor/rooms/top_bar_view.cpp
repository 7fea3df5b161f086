// The 48 px top bar: the way home, the project chip, the save glyph and the room switch on the left, the
// mode switcher (or the Recording room's level switch) in the middle and the room's tools on the right.
// Which groups show is the item model `Editor::bar` builds, the same one the state dump prints, so the
// bar and the dump never disagree. The bar keeps nothing: each click changes the editor and redraws.

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/agent/panel_body.h"
#include "app/agent_model/session.h"
#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/actions/actions.h"
#include "app/editor/export_sheet_host_of.h"
#include "app/editor/kit_update_toggle.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/background_slot.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/named_mark.h"
#include "app/editor/widgets/save_glyph.h"
#include "app/library/package_name.h"
#include "app/shell/model/motion.h"
#include "app/shell/model/product_name.h"
#include "app/shell/model/save_indicator.h"
#include "app/shell/model/top_bar_fit.h"
#include "core/kit/kit.h"
#include "core/model/project.h"
#include "ui/core/host_clock.h"
#include "ui/desktop/window_calls.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

using controls::ControlKind;
using controls::ControlState;
using Weak = ui::WeakEntity<Editor>;

// The kit's faces the bar uses, by the bar's own names for them.
constexpr ControlKind kBarIcon = ControlKind::ghost;
// The room segments and the mode segments share one selected face under two names, so either can
// be changed without touching the other.
constexpr ControlKind kSelectedSegment = ControlKind::selected;
constexpr ControlKind kSelectedChip = ControlKind::selected;
constexpr ControlKind kQuietChip = ControlKind::segment;

// A grip of the window: the empty parts of the bar move the window as a title bar would.
ui::Div spacer() {
  // Grows into the free space beside the controls, and the 8 px minimum leaves something to grab
  // in a crowded bar.
  return ui::div().flex_grow().flex_shrink().flex_basis(0).h_full().min_w(8).on_mouse_down(
      ui::MouseButton::left,
      [](const ui::MouseDownEvent&, ui::Window& window) { (void)ui::start_window_move(window); });
}

// Shared by the bar's square buttons. Disabling here changes the look alone, so a caller must also
// leave the click handler off, as home_button and history_button do. The id is copied into the
// square because the mark needs it again afterwards.
ui::Div icon_button(const Editor& e, std::string id, std::string icon, ControlKind kind, bool enabled) {
  ui::Div square = controls::icon_square(id, std::move(icon), kind,
                                         enabled ? std::nullopt : std::optional<ControlState>(ControlState::disabled));
  return marked(std::move(square), id, e);
}

// Both halves count: with no project open but the Recording room shown, this is false, and Home
// stays enabled as the way back.
bool on_start_view(const Editor& e) {
  return std::holds_alternative<State::Start>(e.state.value) && e.room == Room::editing;
}

// Home is disabled when it would lead nowhere, and also while a take runs, so that a click cannot
// leave the take. The disabled button gets no handler but keeps its tooltip.
ui::Div home_button(Editor& e, const Weak& weak) {
  const bool enabled = !on_start_view(e) && !take_running(e);
  ui::Div home = icon_button(e, "home", "icons/home.svg", kBarIcon, enabled);
  if (enabled) {
    home.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window& window, ui::Context<Editor>& cx) {
      // Home means the Editing room with no project, the very state on_start_view tests for, so
      // the click has to change the room and also ask for the project to be closed.
      ed.set_room(Room::editing, cx);
      (void)window.dispatch_action(actions::CloseProject{});
      cx.notify();
    }));
  }
  return controls::tip(std::move(home), "Home: your projects");
}

// What the chip says for the current state. An empty kit line means there is none to draw; the tip
// is the title, with the kit's own tip on a second line when the project names a kit.
struct ChipText {
  std::string title;
  std::string kit_line;
  std::string tip;
  bool offers_update = false;  // a newer kit version is known, or its popover is open
};

// Picks the first case that fits: a project being opened, an open one with a snapshot, an open one
// still without a snapshot, or none, which shows the product name. The snapshot case must come
// before the bare one, since the bare test would match both. The tip is set at the end for every
// case but the snapshot one, which returns early.
ChipText chip_text(const Editor& e) {
  ChipText text;
  if (const auto* opening = std::get_if<State::Opening>(&e.state.value)) {
    text.title = library::package_name(opening->package.string());
    text.kit_line = "· opening…";
  } else if (const OpenProject* open = e.state.open_project(); open && open->snapshot) {
    // A project saved without a name shows its package name, so the title is not left blank.
    text.title = open->snapshot->name.empty() ? open->package_name : open->snapshot->name;
    text.tip = text.title;
    if (const auto kit = KitRef::of(open->snapshot->metadata)) {
      const std::optional<std::int64_t> newer = e.kit_watch.newer;
      // The flag says whether a newer version is known, and the number beside it counts only then;
      // the 0 is a filler.
      text.kit_line = kit_editor::chip_line(*kit, newer.has_value(), newer.value_or(0));
      text.tip = fmt::format("{}\n{}", text.title, kit_editor::chip_tip(*kit, newer.has_value(), newer.value_or(0)));
    }
    // The open popover counts too: if the newer version stopped being known meanwhile, the chip
    // would otherwise lose the click handler that toggles the popover.
    text.offers_update = e.kit_watch.newer.has_value() || e.kit_update.open;
    // Returns here so that the shared last step does not replace the two-line tip with the bare
    // title.
    return text;
  } else if (const OpenProject* bare = e.state.open_project()) {
    text.title = bare->package_name;
  } else {
    text.title = std::string(kProductName);
  }
  text.tip = text.title;
  return text;
}

// The chip at its narrowest keeps an ellipsis of its title and its chevron, with its padding and gaps.
constexpr float kChipLeast = 8 + 14 + 7 + 11 + 8;

// Draws the chip from chip_text. Its width lies between kChipLeast, which adds up to 48 px, and
// 360 px; in between the title gives way, because the kit line and the chevron do not shrink.
ui::Div project_chip(const Editor& e, const Weak& weak, bool kit_line_fits) {
  ChipText text = chip_text(e);
  // Only the drawn line is dropped in a narrow window. The tip was already composed, so the kit
  // can still be read there.
  if (!kit_line_fits) text.kit_line.clear();
  // The chip takes clicks only to offer a kit update; its kit line is grey otherwise.
  ui::Div chip = ui::div()
                     .id("project-chip")
                     .relative()
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(7)
                     .padding_x(8)
                     .h(30)
                     .max_w(360)
                     .min_w(kChipLeast)
                     .rounded(8)
                     .text_size(12.5f)
                     .child(ui::div().min_w(0).flex_shrink().child(
                         ui::text(text.title).font_weight(500).text_colour(ui::rgb(0xEDEDED)).truncate()));
  if (!text.kit_line.empty()) {
    chip.child(ui::div().flex_none().child(
        ui::text(text.kit_line).text_colour(ui::rgb(text.offers_update ? 0xE34611 : 0xA1A1A1)).no_wrap()));
  }
  chip.child(marked(ui::div().relative().flex_none().size(11).child(
                        controls::icon("icons/chevron-down.svg", ui::rgb(0x4D4D4D)).size(11)),
                    "project-chip-chevron", e));
  // The pointing hand, the hover background and the click come together, so the chip looks
  // clickable exactly when it is.
  if (text.offers_update) {
    chip.hover_style(ui::StyleRefinement().bg(ui::rgb(0x161616)))
        .cursor(ui::CursorStyle::pointing_hand)
        .on_click(on_editor<ui::ClickEvent>(
            weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { toggle_kit_update(ed, cx); }));
  }
  return controls::tip(marked(std::move(chip), "project-chip", e), text.tip);
}

// The glyph that follows a save. Its phase is worked out afresh at each draw from the time since
// the last commit, so no animation state is kept here. With no commit yet there is no age to pass
// on. An idle phase gives no element at all, so the caller adds no child and the bar spends no gap
// on it.
std::optional<ui::Div> save_indicator_view(const Editor& e) {
  std::optional<std::chrono::nanoseconds> age;
  // The age is measured against ui::host_now, so last_commit_at has to be a reading of that same
  // clock.
  if (e.last_commit_at) age = ui::host_now() - *e.last_commit_at;
  const save_indicator::Glyph glyph = save_indicator::phase(age, motion::reduce_motion());
  if (glyph.phase == save_indicator::Phase::idle) return std::nullopt;
  // The phase goes to save_glyph as a plain number, so the order of the Phase values is part of
  // the agreement between the two.
  ui::Div box = ui::div()
                    .id("save-indicator")
                    .relative()
                    .size(16)
                    .flex_none()
                    .child(save_glyph(static_cast<int>(glyph.phase), glyph.progress).size_full());
  return controls::tip(marked(std::move(box), "save-indicator", e), "Saved");
}

// Without its word (a narrow window) the segment says it as its tooltip.
ui::Div room_segment(Editor& e, Room room, bool word) {
  const bool current = e.room == room;
  const std::string id = room == Room::recording ? "room-record" : "room-edit";
  ui::Div segment = ui::div()
                        .id(id)
                        .group(std::string(controls::kBezelGroup))
                        .relative()
                        .flex()
                        .flex_row()
                        .items_center()
                        .h(26)
                        .padding_x(9)
                        .gap(7)
                        .rounded(7)
                        .text_size(12);
  // The record dot keeps its own colour whether or not its room is shown, while the scissors take
  // their colour from the segment's face.
  if (room == Room::recording) {
    segment.child(ui::div().size(8).flex_none().rounded(9999).bg(ui::rgb(0xE34611)));
  } else {
    segment.child(
        controls::face_icon("icons/scissors.svg", current ? kSelectedSegment : kQuietChip, std::nullopt).size(14));
  }
  const char* name = room == Room::recording ? "Record" : "Edit";
  if (word) segment.child(ui::text(name));
  segment = controls::face(std::move(segment), current ? kSelectedSegment : kQuietChip);
  // The click dispatches an action and does not touch the editor itself, which is why this handler
  // needs no weak handle.
  segment.on_click([room](const ui::ClickEvent&, ui::Window& window) {
    // The room's own handlers refuse Edit while a take runs and do nothing for the room already shown.
    if (room == Room::recording) {
      (void)window.dispatch_action(actions::ShowRecordRoom{});
    } else {
      (void)window.dispatch_action(actions::ShowEditRoom{});
    }
  });
  segment = marked(std::move(segment), id, e);
  return word ? std::move(segment) : controls::tip(std::move(segment), name);
}

// One mode of the switcher. The position counts from one and becomes the key shown, so position 2
// reads "Ctrl+2". The current mode alone can spell out its name and key, as far as the window's
// width allows; the tooltip gives both for every mode, so nothing is lost on the icon-only ones.
ui::Div mode_segment(Editor& e, Mode mode, int position, const top_bar::Fit& fit, const Weak& weak) {
  const bool current = e.mode == mode;
  const std::string name(mode_name(mode));
  const std::string id = fmt::format("mode-{}", name);
  const std::string keys = fmt::format("Ctrl+{}", position);
  std::string lower = name;
  // The lower-case name serves the icon's file name alone; the id and the mark keep the name as
  // mode_name spells it. The lambda takes an unsigned char because tolower is undefined for
  // negative values.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  ui::Div segment = ui::div()
                        .id(id)
                        .group(std::string(controls::kBezelGroup))
                        .relative()
                        .flex()
                        .flex_row()
                        .items_center()
                        .h(26)
                        .padding_x(current ? 9 : 6)
                        .gap(7)
                        .rounded(7)
                        .text_size(12)
                        .child(controls::face_icon(fmt::format("icons/mode-{}.svg", lower),
                                                   current ? kSelectedChip : kQuietChip, std::nullopt)
                                   .size(14));
  if (current && fit.mode_name) segment.child(ui::text(name));
  if (current && fit.mode_key) {
    segment.child(ui::text(keys).font_family("Sometype Mono").text_size(9.5f).text_colour(ui::rgb(0xA1A1A1)));
  }
  segment = controls::face(std::move(segment), current ? kSelectedChip : kQuietChip);
  segment.on_click(on_editor<ui::ClickEvent>(
      weak, [mode](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { ed.set_mode(mode, cx); }));
  return controls::tip(marked(std::move(segment), id, e), fmt::format("{} ({})", name, keys));
}

// The order of this array is what numbers the modes: edit is Ctrl+1, colour 2, sound 3 and
// graphics 4. Moving an entry changes the keys the bar announces, so the order has to agree with
// the real shortcuts.
ui::Div mode_switcher(Editor& e, const top_bar::Fit& fit, const Weak& weak) {
  ui::Div row = ui::div().flex().flex_row().flex_none().items_center().gap(2);
  const Mode modes[] = {Mode::edit, Mode::colour, Mode::sound, Mode::graphics};
  for (int n = 0; n < 4; ++n) row.child(mode_segment(e, modes[n], n + 1, fit, weak));
  return row;
}

// Serves both undo and redo; the flag chooses which one the click runs. The label is the tooltip
// and is set for the disabled button too.
ui::Div history_button(Editor& e, std::string id, std::string icon, const std::string& label, bool enabled,
                       const Weak& weak, bool undo) {
  ui::Div button = icon_button(e, id, std::move(icon), kBarIcon, enabled);
  if (enabled) {
    button.on_click(on_editor<ui::ClickEvent>(weak, [undo](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
      if (undo) {
        ed.undo(cx);
      } else {
        ed.redo(cx);
      }
    }));
  }
  return controls::tip(std::move(button), label);
}

// The labels and enabled states of undo and redo come from the bar model and not from the editor,
// so they match what the dump prints. The activity button is always enabled; its handler flips a
// plain flag and so must ask for the redraw itself.
ui::Div history_group(Editor& e, const top_bar::Bar& bar, const Weak& weak) {
  ui::Div activity =
      icon_button(e, "activity-chip", "icons/activity.svg", e.activity_open ? kSelectedChip : kBarIcon, true);
  activity.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
    ed.activity_open = !ed.activity_open;
    cx.notify();
  }));
  return ui::div()
      .flex()
      .flex_row()
      .flex_none()
      .items_center()
      .gap(2)
      .child(history_button(e, "tl-undo", "icons/undo.svg", bar.undo_label, bar.undo_enabled, weak, true))
      .child(history_button(e, "tl-redo", "icons/redo.svg", bar.redo_label, bar.redo_enabled, weak, false))
      .child(controls::tip(std::move(activity), "Activity: every edit on this project, yours and your agents'"));
}

// Opens or closes the agent panel through an action and wears the selected face while the panel is
// open.
ui::Div agent_chip(Editor& e) {
  ui::Div chip = icon_button(e, "agent-chip", "icons/agent.svg", e.agent.open ? kSelectedChip : kBarIcon, true);
  chip.relative().on_click(
      [](const ui::ClickEvent&, ui::Window& window) { (void)window.dispatch_action(actions::ToggleAgent{}); });
  const OpenProject* open = e.state.open_project();
  // Without an open project, or with one that has no agent, chip_word is given null in place of a
  // conversation.
  const std::optional<std::string> word =
      agent_view::chip_word(open && open->agent ? &open->agent->conversation() : nullptr);
  // The dot shows that there is a word, and the tooltip says it. The dot is placed absolutely in
  // the chip's top right corner, so it takes no room in the layout and the icon does not move when
  // it appears.
  if (word) {
    chip.child(ui::div()
                   .id("agent-chip-dot")
                   .absolute()
                   .top(4)
                   .right(4)
                   .size(7)
                   .rounded(3.5f)
                   .bg(ui::rgb(0xA78BFA))
                   .border(1)
                   .border_colour(ui::rgb(0x0A0A0A)));
  }
  return controls::tip(std::move(chip), top_bar::agent_tip(word, false));
}

// With no project to export the button is drawn in its disabled look and says why it takes no click.
ui::Div export_button(Editor& e, bool edit_open, bool word) {
  // The icon has to be chosen along with the look: plain white on the enabled button, the face's
  // disabled colour otherwise.
  ui::Div button =
      ui::div()
          .id("export-open")
          .relative()
          .flex()
          .flex_row()
          .flex_none()
          .items_center()
          .gap(7)
          .h(30)
          .padding_x(13)
          .rounded(9)
          .font_weight(600)
          .text_size(12.5f)
          .child(edit_open
                     ? controls::icon("icons/export.svg", ui::rgb(0xFFFFFF)).size(14)
                     : controls::face_icon("icons/export.svg", ControlKind::primary, ControlState::disabled).size(14));
  if (word) button.child(ui::text("Export"));
  // Leaves before the click handler is attached, so the disabled look and the missing click go
  // together. The tooltip is given whether or not the word fits, since it explains the state and
  // does not merely name the button.
  if (!edit_open) {
    button = controls::forced(std::move(button), ControlKind::primary, ControlState::disabled);
    return controls::tip(marked(std::move(button), "export-open", e), "Open a project first to export it");
  }
  button = controls::face(std::move(button), ControlKind::primary);
  button.on_click(
      [](const ui::ClickEvent&, ui::Window& window) { (void)window.dispatch_action(actions::ToggleExport{}); });
  button = marked(std::move(button), "export-open", e);
  // The tooltip is needed only when the word is missing.
  return word ? std::move(button) : controls::tip(std::move(button), "Export");
}

// Shows or hides the take controls. The click negates the value found at click time and not the
// one drawn, so it stays right if the panel was changed in between.
ui::Div take_panel_button(Editor& e, const Weak& weak) {
  ui::Div button =
      icon_button(e, "rec-take-panel", "icons/take-panel.svg", e.take_panel.shown ? kSelectedChip : kBarIcon, true);
  button.on_click(on_editor<ui::ClickEvent>(
      weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { ed.take_panel_set(!ed.take_panel.shown, cx); }));
  return controls::tip(std::move(button), "Take controls");
}

}  // namespace

// Collects the facts the bar depends on and lets top_bar::bar turn them into items, labels and
// enabled states. Without an open project the step names and the review count keep their defaults.
// It changes nothing in the editor, so both the bar and the dump can ask for it at any time.
top_bar::Bar Editor::bar() const {
  top_bar::Inputs inputs;
  inputs.editing = room == Room::editing;
  inputs.project_open = state.is_open();
  if (const OpenProject* open = state.open_project()) {
    inputs.undo_step = open->undo_name;
    inputs.redo_step = open->redo_name;
    // A project without a review counts as zero changes.
    inputs.changes_to_review = open->timeline.review ? open->timeline.review->edits.size() : 0;
  }
  inputs.symbol_keys = false;
  top_bar::Bar model = top_bar::bar(inputs);
  // History and the agent button act on an open project in the Editing room; elsewhere the bar leaves
  // them out, and so does the dump, which prints this model.
  if (!(inputs.editing && inputs.project_open)) {
    // Both conditions must hold for the two items to stay: an open project seen from the Recording
    // room loses them, and so does the Editing room with no project. Other items are left as the
    // model gave them.
    std::erase_if(model.items,
                  [](top_bar::Item item) { return item == top_bar::Item::history || item == top_bar::Item::agent; });
  }
  return model;
}

// Assembles the strip from a left zone, an optional middle and a right zone. The model is built
// once and decides which groups appear, while the fit, taken from the window's width, decides
// which words they keep. The two outer zones grow equally from a zero basis, which is what centres
// the middle between them.
ui::AnyElement Editor::top_bar(ui::Window& window, ui::Context<Editor>& cx) {
  const top_bar::Bar model = bar();
  const auto has = [&](top_bar::Item item) {
    return std::find(model.items.begin(), model.items.end(), item) != model.items.end();
  };
  const Weak weak = cx.weak_entity();
  const top_bar::Fit fit = top_bar::fit(window.size().width);

  // The left zone may shrink to nothing (its project chip's title gives way first); the right one keeps
  // its controls' width, so the middle is centred while it can be and is never drawn over.
  ui::Div left =
      ui::div().flex().flex_row().flex_grow().flex_shrink().flex_basis(0).min_w(0).h_full().items_center().gap(12);
  left.child(home_button(*this, weak));
  left.child(project_chip(*this, weak, fit.kit_line));
  if (auto glyph = save_indicator_view(*this)) left.child(std::move(*glyph));
  left.child(ui::div()
                 .flex()
                 .flex_row()
                 .flex_none()
                 .items_center()
                 .gap(2)
                 .child(room_segment(*this, Room::recording, fit.room_words))
                 .child(room_segment(*this, Room::editing, fit.room_words)));
  // The spacer ends the left zone and, further down, starts the right one, so the grips lie on
  // either side of the middle and the controls stay at the bar's ends.
  left.child(spacer());

  ui::Div right =
      ui::div().flex().flex_row().flex_grow().flex_shrink().flex_basis(0).h_full().items_center().justify_end().gap(8);
  right.child(spacer());
  // The item and its contents are tested separately, because the chip needs the value that
  // model.review holds.
  if (has(top_bar::Item::review) && model.review) right.child(review_chip(*model.review, cx));
  if (has(top_bar::Item::history)) right.child(history_group(*this, model, weak));
  if (has(top_bar::Item::agent)) right.child(agent_chip(*this));
  // The background chip and the export sheet's chip belong to the export item and come before its
  // button; either may be absent. The button takes the model's modes_enabled as its sign that
  // there is an edit to export.
  if (has(top_bar::Item::export_)) {
    if (std::optional<ui::AnyElement> chip = background_chip(*this, cx)) right.child(std::move(*chip));
    ExportSheetHostOf host(*this, cx);
    if (std::optional<ui::AnyElement> chip = export_sheet.chip(host)) right.child(std::move(*chip));
    right.child(export_button(*this, model.modes_enabled, fit.export_word));
  }
  if (has(top_bar::Item::take_panel)) right.child(take_panel_button(*this, weak));
  // The kit chip has no item of its own: it comes and goes with the destination, and both shorten
  // their words by the same flag.
  if (has(top_bar::Item::destination)) {
    right.child(room_kit_chip(fit.chip_words, cx));
    right.child(rec_destination(fit.chip_words, cx));
  }
  // The bar's end: the application's menus, where the desktop shows no menu bar of its own.
  if (std::optional<ui::AnyElement> menus = menu_button(window, cx)) right.child(std::move(*menus));

  // The side paddings differ, so the middle is centred between them and not in the window: (84 -
  // 12) / 2 puts it 36 px right of the window's centre.
  ui::Div strip = ui::div()
                      .id("top-bar")
                      .relative()
                      .flex()
                      .flex_row()
                      .flex_none()
                      .items_center()
                      .h(48)
                      .w_full()
                      .padding_left(84)
                      .padding_right(12)
                      .gap(12)
                      .bg(ui::rgb(0x0A0A0A))
                      .border_bottom(1)
                      .border_colour(ui::rgb(0x181818));
  strip.child(std::move(left));
  // The middle holds the modes or the levels, never both. If the model has neither, the left and
  // right zones share the whole width.
  if (has(top_bar::Item::modes)) {
    strip.child(mode_switcher(*this, fit, weak));
  } else if (has(top_bar::Item::levels)) {
    strip.child(rec_levels(cx));
  }
  strip.child(std::move(right));
  return ui::AnyElement(marked(std::move(strip), "top-bar", *this));
}

}  // namespace corvelin::app::editor
