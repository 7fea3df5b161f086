// The top bar's level switch and destination chip while the Recording room shows. Both lock (dimmed, no
// clicks) while a take is under way; the destination's dropdown is the room's one open menu.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rec_room_view/widgets.h"
#include "app/editor/rooms/view_parts.h"
#include "app/record/room_levels.h"
#include "core/files/project_folder.h"
#include "core/model/project.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/deferred.h"

namespace corvelin::app::editor {
namespace {

using controls::ControlKind;
using Weak = ui::WeakEntity<Editor>;

constexpr ControlKind kCurrentLevel = ControlKind::selected;
constexpr ControlKind kOtherLevel = ControlKind::segment;
constexpr ControlKind kChipOpen = ControlKind::selected;
constexpr ControlKind kChip = ControlKind::flat;

ui::Div level_button(Editor& e, record::ControlLevel level, bool busy, const Weak& weak) {
  const bool current = e.rec_room.level == level;
  const record::LevelFace face = record::level_face(level);
  const std::string id = fmt::format("level-{}", record::level_name(level));
  const ControlKind kind = current ? kCurrentLevel : kOtherLevel;
  ui::Div button = ui::div()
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
                       .child(controls::face_icon(std::string(face.icon), kind, std::nullopt).size(14));
  if (current) button.child(ui::text(std::string(face.label)));
  button = controls::face(std::move(button), kind);
  if (!busy) {
    button.on_click(on_editor<ui::ClickEvent>(
        weak, [level](Editor& ed, ui::Window&, ui::Context<Editor>& cx) { ed.rec_set_level(level, cx); }));
  }
  return controls::tip(marked(std::move(button), id, e), std::string(face.tip));
}

std::optional<std::string> open_project_name(const Editor& e) {
  const OpenProject* open = e.state.open_project();
  if (!open) return std::nullopt;
  if (open->snapshot && !open->snapshot->name.empty()) return open->snapshot->name;
  return open->package_name;
}

ui::AnyElement destination_menu(Editor& e, const record::DestinationChoice& shown, const Weak& weak) {
  ui::Div content = ui::div().flex().flex_col().child(rec_room_view::menu_title("The next take goes"));
  for (const record::DestinationRow& row : shown.rows) {
    ui::Div item = rec_room_view::menu_row(row.id, row.label, row.detail, row.ticked, row.enabled).relative();
    if (row.enabled) {
      item.on_click(
          on_editor<ui::ClickEvent>(weak, [into_new = row.into_new](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
            ed.next_take_new_project = into_new;
            ed.rec_room.menu.reset();
            // The room's next pump checks the picks and the destination again.
            ed.live_state.picks_checked_at.reset();
            cx.notify();
          }));
    }
    content.child(marked(std::move(item), row.id, e));
  }
  // The content carries the popover's id as its mark, so a driver sees which opening it looks at.
  const std::string id = fmt::format("rec-menu-destination-{}", e.rec_room.menu_opens);
  return rec_room_view::popover(id, true, true, ui::AnyElement(marked(std::move(content.relative()), id, e)), 320);
}

}  // namespace

ui::AnyElement Editor::rec_levels(ui::Context<Editor>& cx) {
  const bool busy = record.busy();
  const Weak weak = cx.weak_entity();
  ui::Div row = ui::div().flex().flex_row().flex_none().items_center().gap(2);
  if (busy) row.opacity(0.35f);
  for (const record::ControlLevel level : record::kLevels) row.child(level_button(*this, level, busy, weak));
  return ui::AnyElement(std::move(row));
}

ui::AnyElement Editor::rec_destination(bool words, ui::Context<Editor>& cx) {
  const bool busy = record.busy();
  const bool open = rec_room.menu == record::RecMenu::destination;
  const Weak weak = cx.weak_entity();
  const std::filesystem::path folder = library_override ? *library_override : settings.library();
  const record::DestinationChoice shown =
      record::destination_choice(open_project_name(*this), next_take_new_project, project_folder::path_string(folder));

  ui::Div chip =
      rec_room_view::room_chip("rec-dest").child(controls::face_icon("icons/folder.svg", kChip, std::nullopt).size(14));
  // A long project name is cut, so the bar keeps its other controls in view.
  if (words) chip.child(ui::div().min_w(0).max_w(180).child(ui::text(shown.chip).truncate()));
  chip.child(controls::face_icon("icons/chevron-down.svg", kChip, std::nullopt).size(14));
  chip = controls::face(std::move(chip), open ? kChipOpen : kChip);
  // A press on the chip never reaches the bar behind it, which would start moving the window.
  chip.on_mouse_down(ui::MouseButton::left,
                     [](const ui::MouseDownEvent&, ui::Window& window) { window.stop_propagation(); });
  if (busy) {
    chip.opacity(0.45f);
  } else {
    chip.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      record::toggle_menu(ed.rec_room, record::RecMenu::destination);
      c.notify();
    }));
  }
  ui::Div wrapper = ui::div().relative().flex_none().child(
      controls::tip(marked(std::move(chip), "rec-dest", *this), "Where the next take goes"));
  // Deferred: drawn over the room below, which comes later in the tree.
  if (open) wrapper.child(ui::deferred(destination_menu(*this, shown, weak)));
  return ui::AnyElement(std::move(wrapper));
}

}  // namespace corvelin::app::editor
