// The top bar's kit chip and its dropdown, the pick from it and the room's follow step, which keeps the room
// on the shown kit: its fonts given to the text system once a run, its colours to the teleprompter only when
// they change.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/menu_rows.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rec_room_view/widgets.h"
#include "app/editor/room_kit_view/swatches.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/named_mark.h"
#include "app/record/kit_chip.h"
#include "core/kit/kit.h"
#include "core/log/log.h"
#include "core/model/project.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/text/text_system.h"
#include "ui/widgets/deferred.h"
#include "woff/woff.h"

namespace corvelin::app::editor {
namespace {

using controls::ControlKind;
using Weak = ui::WeakEntity<Editor>;

// The open look goes to the chip's face alone: its icons are asked for in the rest kind whether
// the dropdown is open or not.
constexpr ControlKind kOpenChip = ControlKind::selected;
constexpr ControlKind kRestChip = ControlKind::flat;

ui::Div note_text(std::string text, std::uint32_t colour) {
  return ui::div()
      .padding_y(6)
      .padding_x(10)
      .text_size(11.5f)
      .text_colour(ui::rgb(colour))
      .child(ui::text(std::move(text)));
}

// The row with id `rec-kit-project` is returned before the pointing hand, the click and the mark
// are added, so it can be read but not picked, and a lookup by mark doesn't find it.
ui::AnyElement menu_row_of(Editor& e, const record::KitMenuRow& row, const Weak& weak) {
  ui::Div shown = rec_room_view::menu_row(row.id, row.label, row.detail, row.ticked, row.enabled);
  if (!row.swatches.empty()) shown.child(room_kit_view::swatches(row.swatches, 10));
  if (row.id == "rec-kit-project") return ui::AnyElement(std::move(shown));
  // The pick is copied into the handler because the row belongs to a menu that lives only while
  // `room_kit_menu` runs, and the click comes later.
  shown.cursor(ui::CursorStyle::pointing_hand)
      .on_click(on_editor<ui::ClickEvent>(
          weak, [pick = row.pick](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { ed.room_kit_pick(pick, cx); }));
  return ui::AnyElement(marked(std::move(shown), row.id, e));
}

}  // namespace

// Builds the dropdown afresh from `room_kit` whenever the chip is drawn open, so it keeps no copy
// of the choice that could go stale.
ui::AnyElement Editor::room_kit_menu(ui::Context<Editor>& cx) {
  const Weak weak = cx.weak_entity();
  const record::KitMenu menu = record::kit_menu(room_kit);
  ui::Div column = ui::div().flex().flex_col().child(rec_room_view::menu_title("Brand kit for the next take"));
  for (const record::KitMenuRow& row : menu.rows) column.child(menu_row_of(*this, row, weak));
  // The note goes below whatever rows the menu has; it doesn't replace them.
  if (menu.empty_library) {
    column.child(note_text("No kits in the library yet: make one in the Library's Brands tab.", 0x8A8A8A));
  }
  // The line height is worked out from the text size set in `note_text`: 11.5 * 1.35 = 15.525. A
  // new size there needs the same change here.
  column.child(
      marked(note_text(menu.line, 0xA1A1A1).id("rec-kit-line").line_height(11.5f * 1.35f), "rec-kit-line", *this));
  column.child(controls::menu_line());
  ui::Div overlays = rec_room_view::menu_switch("rec-kit-overlays", "Lower third and logo on the preview",
                                                "never recorded", room_kit.overlays, true);
  overlays.cursor(ui::CursorStyle::pointing_hand)
      .on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
        // The switch is copied to the settings before they are saved, or the old value would be
        // written. `room_kit_stage` reads it at the next draw, which the notify asks for. The menu
        // is left open.
        ed.room_kit.overlays = !ed.room_kit.overlays;
        ed.settings.recordKitOverlays = ed.room_kit.overlays;
        ed.save_settings();
        log::diagnostic(fmt::format("room kit overlays {}", ed.room_kit.overlays));
        c.notify();
      }));
  column.child(marked(std::move(overlays), "rec-kit-overlays", *this));
  // The count of openings is part of the id, so a reopened menu isn't taken for the earlier one:
  // `rec-menu-kit-3` is followed by `rec-menu-kit-4`.
  return rec_room_view::popover(fmt::format("rec-menu-kit-{}", rec_room.menu_opens), true, true,
                                ui::AnyElement(std::move(column)), 340);
}

// Without `words` the chip is only its swatches or icon and the chevron. An open menu hangs from
// the same outer box as the chip, so the two move together.
ui::AnyElement Editor::room_kit_chip(bool words, ui::Context<Editor>& cx) {
  const Weak weak = cx.weak_entity();
  const record::KitChipFace face = record::kit_chip_face(room_kit);
  const bool open = rec_room.menu == record::RecMenu::kit;
  ui::Div chip = rec_room_view::room_chip("rec-kit");
  if (face.swatches) {
    chip.child(room_kit_view::swatches(std::vector<std::string>(face.swatches->begin(), face.swatches->end()), 9));
  } else {
    chip.child(controls::face_icon("icons/brands.svg", kRestChip, std::nullopt).size(14));
  }
  if (words) {
    // A long kit name is cut at 140, while the note beside it is never wrapped.
    chip.child(ui::div().min_w(0).max_w(140).child(ui::text(face.label).truncate()));
    if (face.newer) chip.child(ui::text("\u00B7 newer in library").text_colour(ui::rgb(0xE34611)).no_wrap());
  }
  chip.child(controls::face_icon("icons/chevron-down.svg", kRestChip, std::nullopt).size(14));
  chip = controls::face(std::move(chip), open ? kOpenChip : kRestChip);
  // Keeps the press from handlers further out. If one of them closed the menu on the press, the
  // click that follows would toggle it open again.
  chip.on_mouse_down(ui::MouseButton::left,
                     [](const ui::MouseDownEvent&, ui::Window& window) { window.stop_propagation(); });
  if (record.phase != record::Phase::idle) {
    chip.opacity(0.45f);
  } else {
    chip.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      // Asked again at the click: the handler was attached at the last draw, and a take may have
      // begun since then.
      if (ed.record.phase != record::Phase::idle) return;
      record::toggle_menu(ed.rec_room, record::RecMenu::kit);
      c.notify();
    }));
  }
  chip = controls::tip(marked(std::move(chip), "rec-kit", *this), "The brand kit the next take starts on");
  ui::Div outer = ui::div().relative().flex_none().child(std::move(chip));
  // Drawn over the room below, which comes later in the tree.
  if (open) outer.child(ui::deferred(room_kit_menu(cx)));
  return ui::AnyElement(std::move(outer));
}

// An empty pick means plain and is stored as the word "plain"; otherwise the kit's id is stored.
// Picking the kit already shown still logs, saves and closes the menu, but the follow step then
// finds nothing to change.
void Editor::room_kit_pick(std::optional<std::string> pick, ui::Context<Editor>& cx) {
  // Refused before anything is touched, so an open menu stays open too.
  if (record.phase != record::Phase::idle) return;
  const std::string said = pick.value_or("plain");
  log::diagnostic(fmt::format("room kit picked {}", said));
  settings.recordKit = said;
  room_kit.choice = pick ? record::KitChoice{record::KitChoice::Kind::named, *pick}
                         : record::KitChoice{record::KitChoice::Kind::plain, {}};
  save_settings();
  rec_room.menu.reset();
  // Runs after the choice is set, since it works out the shown kit from it. It redraws only on a
  // change, so the notify below is still needed to take the closed menu off the screen.
  room_kit_follow(cx);
  cx.notify();
}

// Meant to be called again and again: the kit and the prompter's colours are each compared with
// what is in place, and a call that finds both unchanged logs and redraws nothing.
void Editor::room_kit_follow(ui::Context<Editor>& cx) {
  std::optional<record::KitProject> project;
  std::optional<std::string> kit_id;
  const OpenProject* open = state.open_project();
  // The open project counts only when the next take goes into it. With a new project to come, both
  // values stay empty and its kit has no say.
  if (open && open->snapshot && open->host && !next_take_new_project) {
    project = record::KitProject{open->snapshot.get(), open->host->twin_url().parent_path()};
    if (auto kit = KitRef::of(open->snapshot->metadata)) kit_id = std::move(kit->id);
  }
  // A true answer must come with `room_kit.shown` set, as it is dereferenced at once without a
  // check.
  if (room_kit.follow(project, kit_id, room_kit.library.get())) {
    const record::Shown& shown = *room_kit.shown;
    log::diagnostic(fmt::format("room kit: {} ({})", shown.title(), shown.kind()));
    std::vector<ui::FontFile> files;
    for (const std::filesystem::path& path : record::fonts_to_add(room_kit)) {
      // A file that can't be read is passed over; it stays counted, so it is not read again this run.
      std::optional<std::vector<std::uint8_t>> bytes = text::woff::font_bytes(path);
      if (bytes) files.push_back(ui::FontFile::owned(std::move(*bytes)));
    }
    // The files read go over in a single call. A refusal is only logged, and the prompter still
    // gets the kit's colours below.
    if (!files.empty()) {
      if (auto added = ui::TextSystem::shared().add_fonts(files); !added) {
        log::diagnostic(fmt::format("room kit: the kit's fonts didn't load: {}", added.error()));
      }
    }
    cx.notify();
  }
  // Stands outside the branch above because it compares with what the prompter holds now, not with
  // the kit shown before. Empty colours send the prompter back to its own.
  const std::optional<record::PrompterColours> colours = record::prompter_colours(room_kit);
  if (const std::optional<std::string> change = record::colours_change(prompter.room.colours(), colours)) {
    log::diagnostic(*change);
    prompter.room.set_colours(colours);
    cx.notify();
  }
}

}  // namespace corvelin::app::editor
