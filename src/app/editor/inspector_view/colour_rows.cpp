/*
 * Draws the rows of the colour inspector (look tiles, wheels, mixer chips, takes and the copy
 * list) and carries out their clicks. Each view is rebuilt from row data plus the open project's
 * state, so a held puck or slider shows its moving value before it is committed. Clicks either
 * commit a grade field to the targets, as a look does, or change inspector state such as the mixer
 * band, the chosen take and the ticks, and then ask for a redraw. Pictures come from files already
 * listed in the project's colour state; nothing is rendered here.
 */
#include "app/editor/inspector_view/colour_rows.h"

#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/grooves.h"
#include "app/editor/inspector_view/colour_import.h"
#include "app/editor/inspector_view/pucks.h"
#include "app/editor/inspector_view/slider_drag.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/inspector/colour/view_rules.h"
#include "app/shell/fonts.h"
#include "core/params/colour_wheels.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_element.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::colour_view {
namespace {

using inspector::Field;
using inspector::Row;
using inspector::colour::TakeRow;

constexpr float kLockedOpacity = 0.45f;
// Indexed by mixer band and used to build the chips' element ids, so the order has to match the
// bands' own.
constexpr std::array<const char*, 8> kBandNames = {"red",  "orange", "yellow", "green",
                                                   "aqua", "blue",   "purple", "magenta"};

// Changes the look alone; a locked control is made inert by its view leaving out the handlers.
ui::Div dimmed(ui::Div element, bool locked) {
  if (locked) element.opacity(kLockedOpacity);
  return element;
}

// Cells of `columns` per line, each line as wide as the row and every cell a share of it.
class Grid {
 public:
  Grid(std::size_t columns, float gap) : columns_(columns), gap_(gap) {
    grid_ = ui::div().flex().flex_col().gap(gap).w_full();
  }
  void add(ui::Div cell) {
    if (in_line_ == 0) line_ = ui::div().flex().flex_row().gap(gap_).w_full();
    // A zero basis with equal growth gives the cells equal widths whatever they hold, and the zero
    // minimum lets a long label truncate instead of widening its cell.
    line_.child(std::move(cell.flex_grow().flex_shrink().flex_basis(0).min_w(0)));
    if (++in_line_ == columns_) close();
  }
  // Uses the grid up, hence the && qualifier: a last line that is not full is closed first, then
  // the grid is moved out.
  ui::Div done() && {
    if (in_line_ > 0) close();
    return std::move(grid_);
  }

 private:
  void close() {
    // Fills a short line with empty cells so its real ones keep the width of those above: 4 cells
    // in 3 columns leave one on the second line, which gets 2 fillers. A full line skips the loop.
    for (; in_line_ > 0 && in_line_ < columns_; ++in_line_)
      line_.child(ui::div().flex_grow().flex_shrink().flex_basis(0));
    grid_.child(std::move(line_));
    // Zero also tells add to start a new line_, which is needed because the old one has just been
    // moved from.
    in_line_ = 0;
  }
  std::size_t columns_;
  float gap_;
  std::size_t in_line_ = 0;
  ui::Div grid_;
  ui::Div line_;
};

ui::Img picture(const std::filesystem::path& path) {
  return ui::img(path.string()).object_fit(ui::ObjectFit::cover).size_full();
}

// The shown puck of a wheel: the held one while its puck is held, else the wheel's own.
std::pair<double, double> shown_puck(const Editor& e, const inspector::colour::WheelView& wheel) {
  if (const OpenProject* open = e.state.open_project()) {
    const auto& hold = open->inspector.hold;
    // A hold without a point is on a single number, not a puck, so the wheel's own position is
    // used.
    if (hold && hold->field == wheel.puck && hold->point) return *hold->point;
  }
  return {wheel.hue, wheel.amount};
}

// The shown level: the held value while its slider is held, else the level's own (none: mixed).
std::optional<double> shown_level(const Editor& e, const inspector::Slider& level) {
  if (const OpenProject* open = e.state.open_project()) {
    const auto& hold = open->inspector.hold;
    // The reverse test of shown_puck: a hold that carries a point is never read as a level.
    if (hold && hold->field == level.field && !hold->point) return hold->value;
  }
  return level.value;
}

bool typing_into(const Editor& e, const Field& field) {
  // The field edit also serves fonts, so that case is ruled out before the fields are compared.
  return e.field_edit && !e.field_edit->edit.fonts && e.field_edit->edit.field == field;
}

// Stacks three parts: the square disc with its puck, a caption with the name and level, and the
// level's slider. Puck and level are both read through the held value, so disc, number and bar
// follow a drag together.
ui::Div wheel_view(Editor& e, const inspector::colour::WheelView& wheel, bool locked, ui::Window& window,
                   ui::Context<Editor>& cx) {
  const std::string disc_id = wheel.puck.id();
  const auto [hue, amount] = shown_puck(e, wheel);
  const corvelin::Point at = colour_wheels::puck(hue, amount);
  ui::Div disc = ui::div().id(disc_id).absolute().inset(0).rounded(9999).bg(ui::rgb(0x222222)).overflow_hidden();
  if (const OpenProject* open = e.state.open_project(); open && open->colour_ui.wheel_picture) {
    // The path is added to the timeline panel's thumbnails on each draw that shows the picture,
    // just as colour_picture does for tiles.
    e.timeline_panel_state.thumbnails->insert(open->colour_ui.wheel_picture->string());
    disc.child(ui::div().absolute().inset(0).child(picture(*open->colour_ui.wheel_picture)));
  }
  // Maps the puck from -1..1 to 12%..88% of the disc: x = 1 gives 0.5 + 0.38 = 0.88. The vertical
  // sign is turned because top grows downwards, so y = 1 lands at 12%.
  const double left = 0.5 + 0.38 * at.x;
  const double top = 0.5 - 0.38 * at.y;
  // A position that is not finite falls back to 50%, the middle. The -5 margins pull the 10 wide
  // dot back by half its size, so its centre and not its corner sits on the point.
  disc.child(ui::div()
                 .absolute()
                 .left(ui::percent(static_cast<float>(std::isfinite(left) ? left * 100 : 50)))
                 .top(ui::percent(static_cast<float>(std::isfinite(top) ? top * 100 : 50)))
                 .margin_left(-5)
                 .margin_top(-5)
                 .size(10)
                 .rounded(5)
                 .bg(ui::rgb(0x111111))
                 .border(2)
                 .border_colour(ui::rgb(0xFFFFFF)));
  // A locked wheel gets no press handler, so no drag can start from it. The click count is passed
  // on to let puck_press tell a repeated press from a single one.
  if (!locked) {
    disc.cursor(ui::CursorStyle::crosshair)
        .on_mouse_down(ui::MouseButton::left,
                       [weak = cx.weak_entity(), field = wheel.puck](const ui::MouseDownEvent& event, ui::Window&) {
                         (void)weak.update([&](Editor& ed, ui::Context<Editor>& c) {
                           puck_press(ed, field, event.click_count, event.position, c);
                         });
                       });
  }
  // Square: a top padding of the full width.
  ui::Div square =
      ui::div().relative().w_full().padding_top(ui::percent(100)).child(marked(std::move(disc), disc_id, e));

  const inspector::Slider& level = wheel.level;
  const std::optional<double> shown = shown_level(e, level);
  // Built by a lambda called on the spot, so the typing case can return early.
  ui::AnyElement caption = [&]() -> ui::AnyElement {
    // While the level is being typed the input takes the place of the whole caption, the wheel's
    // name included.
    if (typing_into(e, level.field)) return e.field_input(window, cx);
    const std::string value_id = level.field.value_mark();
    ui::Div value = ui::div()
                        .id(value_id)
                        .relative()
                        .flex_grow()
                        .flex_shrink()
                        .min_w(0)
                        .text_right()
                        .font_family(std::string(fonts::kMonospaceFamily))
                        .text_size(9.5f)
                        .text_colour(ui::rgb(0xD4D4D4))
                        .child(ui::text(shown ? level.format.show(*shown) : std::string("mixed")).truncate());
    // Clicking the number opens the field edit with the text as it stood at drawing, in the
    // editable format and not the displayed one. A mixed level starts from an empty text.
    if (!locked) {
      value.cursor(ui::CursorStyle::ibeam)
          .on_click(on_editor<ui::ClickEvent>(
              cx.weak_entity(),
              [field = level.field, slider = level, text = shown ? level.format.editable(*shown) : std::string()](
                  Editor& ed, ui::Window& w, ui::Context<Editor>& c) {
                ed.start_field_edit(field, slider, text, &w, c);
              }));
    }
    return ui::AnyElement(ui::div()
                              .flex()
                              .flex_row()
                              .items_center()
                              .justify_between()
                              .gap(2)
                              .text_size(10)
                              .text_colour(ui::rgb(0xA1A1A1))
                              .child(ui::div().min_w(0).child(ui::text(wheel.name).truncate()))
                              .child(marked(std::move(value), value_id, e)));
  }();
  // A mixed level is passed as "no value" with 0 as a filler, so the flag has to be looked at
  // before the number.
  ui::Div bar = ui::div().h(18).flex().items_center().child(
      inspector_view::slider_bar(e, level, shown.has_value(), shown.value_or(0), locked, cx));
  return ui::div().flex().flex_col().gap(4).child(std::move(square)).child(std::move(caption)).child(std::move(bar));
}

}  // namespace

// Lays the tiles out three to a line. A lock dims the whole grid and leaves out the click
// handlers, but the chosen tile keeps its bright border.
ui::AnyElement looks_view(Editor& e, const Row::Looks& row, const inspector::Panel& panel, bool locked,
                          ui::Context<Editor>& cx) {
  Grid grid(3, 6);
  for (const inspector::colour::LookTile& tile : row.tiles) {
    const std::string id = tile.mark();
    // "choose" is a reserved key: its tile opens the file prompt instead of naming a look, so it
    // has a centred label. look_tile_click tests for the same word, and the two must agree.
    const bool choose = tile.key == "choose";
    // With no chosen look in the row, no tile is marked as current.
    const bool current = row.chosen && *row.chosen == tile.key;
    ui::Div cell = ui::div()
                       .id(id)
                       .relative()
                       .h(50)
                       .rounded(7)
                       .border(1)
                       .border_colour(ui::rgb(current ? 0xEDEDED : 0x222222))
                       .bg(ui::rgb(choose ? 0x262626 : 0x0B0B0B))
                       .overflow_hidden();
    if (tile.picture) {
      // A picture that is not in the project's list yet is left out, and the tile shows its plain
      // background until a later draw finds it.
      if (std::optional<std::filesystem::path> path = colour_picture(e, tile.picture->key)) {
        cell.child(ui::div().absolute().inset(0).child(picture(*path)));
      }
    }
    if (choose) {
      cell.flex().items_center().justify_center().child(
          ui::div().text_size(10.5f).text_colour(ui::rgb(0xA1A1A1)).child(ui::text(tile.label)));
    } else {
      // The label sits on a gradient from black at alpha 0xB0, about 69%, to clear, which keeps
      // white text readable over a bright picture.
      cell.child(ui::div()
                     .absolute()
                     .left(0)
                     .right(0)
                     .bottom(0)
                     .padding_top(7)
                     .padding_right(5)
                     .padding_bottom(2)
                     .padding_left(5)
                     .bg(ui::linear_gradient(0, ui::ColourStop{ui::rgba(0x000000B0), 0},
                                             ui::ColourStop{ui::rgba(0x00000000), 1}))
                     .text_size(9.5f)
                     .text_colour(ui::rgb(0xFFFFFF))
                     .child(ui::text(tile.label).truncate()));
    }
    if (!locked) {
      // The handler keeps copies of the targets and the key, because the panel and row it was
      // drawn from may be gone by the time of the click.
      cell.cursor(ui::CursorStyle::pointing_hand)
          .on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [targets = panel.targets, key = tile.key](
                                                                    Editor& ed, ui::Window&, ui::Context<Editor>& c) {
            look_tile_click(ed, targets, key, c);
          }));
      // Look labels can be truncated, so the tip gives them in full.
      if (!choose) cell = controls::tip(std::move(cell), tile.label);
    }
    grid.add(marked(std::move(cell), id, e));
  }
  return ui::AnyElement(dimmed(std::move(grid).done(), locked));
}

// Three wheels to a line. The lock is used twice: each wheel drops its own handlers, and the
// finished grid is dimmed as a whole.
ui::AnyElement wheels_view(Editor& e, const Row::Wheels& row, bool locked, ui::Window& window,
                           ui::Context<Editor>& cx) {
  Grid grid(3, 8);
  for (const inspector::colour::WheelView& wheel : row.wheels) grid.add(wheel_view(e, wheel, locked, window, cx));
  return ui::AnyElement(dimmed(std::move(grid).done(), locked));
}

// Takes no lock: picking a band changes which one is shown and edits nothing, so the chips stay
// live and undimmed.
ui::AnyElement mixer_view(Editor& e, const Row::Mixer& row, ui::Context<Editor>& cx) {
  Grid grid(8, 4);
  std::string caption;
  for (const inspector::colour::MixerChip& chip : row.chips) {
    // The line under the chips names the selected band and stays empty if no chip has that index.
    if (chip.index == row.selected) caption = chip.name;
    // An index of 8 or more uses the last name, which keeps the read inside the array; such a chip
    // would share its id with band 7.
    const std::string id = fmt::format("colour-mixer-{}", kBandNames[chip.index < 8 ? chip.index : 7]);
    // The border is present on each chip and clear unless selected, so a new choice does not
    // change the chip's inner size.
    ui::Div c = ui::div()
                    .id(id)
                    .relative()
                    .h(16)
                    .rounded(4)
                    .bg(ui::rgb(chip.colour))
                    .border(1)
                    .border_colour(chip.index == row.selected ? ui::rgb(0xFFFFFF) : ui::rgba(0x00000000))
                    .cursor(ui::CursorStyle::pointing_hand)
                    .on_click(on_editor<ui::ClickEvent>(
                        cx.weak_entity(), [band = chip.index](Editor& ed, ui::Window&, ui::Context<Editor>& ctx) {
                          choose_mixer_band(ed, band, ctx);
                        }));
    // The dot marks a changed band; it is 5 wide, so -2.5 brings its centre to the middle of the
    // chip.
    if (chip.changed) {
      c.child(ui::div()
                  .absolute()
                  .top(5)
                  .left(ui::percent(50))
                  .margin_left(-2.5f)
                  .size(5)
                  .rounded(2.5f)
                  .bg(ui::rgb(0xFFFFFF)));
    }
    grid.add(marked(controls::tip(std::move(c), chip.name), id, e));
  }
  return ui::AnyElement(ui::div()
                            .flex()
                            .flex_col()
                            .gap(6)
                            .w_full()
                            .child(std::move(grid).done())
                            .child(ui::div().text_size(11).text_colour(ui::rgb(0xA1A1A1)).child(ui::text(caption))));
}

ui::AnyElement take_row_view(Editor& e, const TakeRow& take, ui::Context<Editor>& cx) {
  const std::string id = fmt::format("colour-take-{}", take.index);
  // The box has a fixed size with or without a picture, so the row does not move when one arrives.
  ui::Div thumb = ui::div().relative().w(72).h(40).flex_none().rounded(5).overflow_hidden().bg(ui::rgb(0x0B0B0B));
  if (take.picture) {
    if (std::optional<std::filesystem::path> path = colour_picture(e, take.picture->key)) thumb.child(picture(*path));
  }
  ui::Div dot = ui::div().size(9).flex_none().rounded(4.5f).border(1);
  // A graded take has a filled green dot, an ungraded one a hollow grey ring.
  if (take.graded)
    dot.border_colour(ui::rgb(0x8FD1A9)).bg(ui::rgb(0x8FD1A9));
  else
    dot.border_colour(ui::rgb(0x8A8A8A));
  // The click handler holds its own copy of the take, since it needs the id and start time after
  // the row data is gone.
  ui::Div row =
      ui::div()
          .id(id)
          .relative()
          .flex()
          .flex_row()
          .items_center()
          .gap(10)
          .padding(6)
          .rounded(8)
          .cursor(ui::CursorStyle::pointing_hand)
          .hover_style(ui::StyleRefinement().bg(ui::rgb(0x1F1F1F)))
          .child(std::move(thumb))
          .child(
              ui::div()
                  .flex()
                  .flex_col()
                  .flex_grow()
                  .flex_shrink()
                  .min_w(0)
                  .child(ui::div().text_size(12).font_weight(500).child(ui::text(take.name).truncate()))
                  .child(
                      ui::div().text_size(10.5f).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(take.facts).truncate())))
          .child(std::move(dot))
          .on_click(on_editor<ui::ClickEvent>(
              cx.weak_entity(), [take](Editor& ed, ui::Window&, ui::Context<Editor>& c) { choose_take(ed, take, c); }));
  if (take.marked) row.bg(ui::rgb(0x1F1F1F)).border(1).border_colour(ui::rgb(0x222222));
  return ui::AnyElement(marked(std::move(row), id, e));
}

// Lists the takes with a tick box each. Here a take's marked flag means ticked, while
// take_row_view shows it as a highlight.
ui::AnyElement copy_list_view(Editor& e, const Row::CopyTo& row, ui::Context<Editor>& cx) {
  ui::Div list = ui::div().flex().flex_col().gap(2).padding_y(2).w_full();
  for (const TakeRow& take : row.takes) {
    // The index serves the element's id alone; the click passes the take's own id, so a tick
    // belongs to the take and not to its place in the list.
    const std::string id = fmt::format("colour-copy-{}", take.index);
    ui::Div tick = controls::tick_paint(
        ui::div().size(14).flex_none().flex().items_center().justify_center().rounded(3).text_size(10), take.marked);
    if (take.marked) tick.child(ui::text("\u2713"));
    ui::Div entry = ui::div()
                        .id(id)
                        .relative()
                        .flex()
                        .flex_row()
                        .items_center()
                        .gap(8)
                        .min_h(24)
                        .cursor(ui::CursorStyle::pointing_hand)
                        .text_size(12)
                        .text_colour(ui::rgb(take.marked ? 0xEDEDED : 0xA1A1A1))
                        .child(std::move(tick))
                        .child(ui::div().flex_grow().flex_shrink().min_w(0).child(ui::text(take.name).truncate()))
                        .child(ui::div()
                                   .flex_none()
                                   .text_size(10.5f)
                                   .text_colour(ui::rgb(0x8A8A8A))
                                   .child(ui::text(take.graded ? "graded" : "not graded")))
                        .on_click(on_editor<ui::ClickEvent>(
                            cx.weak_entity(), [id = take.id](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
                              toggle_copy(ed, id, c);
                            }));
    list.child(marked(std::move(entry), id, e));
  }
  return ui::AnyElement(std::move(list));
}

// Sends a click one of two ways: the reserved key opens the prompt, and any other key is committed
// as the look's text, the same field a finished import commits. With no project open such a key
// does nothing but redraw.
void look_tile_click(Editor& e, const inspector::Targets& targets, const std::string& key, ui::Context<Editor>& cx) {
  if (key == "choose") {
    colour_choose_look(e, targets, cx);
  } else if (e.state.open_project()) {
    e.inspector_commit(Field::grade({inspector::colour::Grade::Look{}}), targets, inspector::FieldInput::text(key), cx);
  }
  cx.notify();
}

// Stores the band in the open project's inspector state without a commit; the notify makes the
// chips and caption follow.
void choose_mixer_band(Editor& e, std::size_t band, ui::Context<Editor>& cx) {
  if (OpenProject* open = e.state.open_project()) open->inspector.colour.mixer = band;
  cx.notify();
}

// Needs both an open project and a snapshot, as the choice is made against that snapshot; without
// them the click just redraws.
void choose_take(Editor& e, const TakeRow& take, ui::Context<Editor>& cx) {
  OpenProject* open = e.state.open_project();
  if (open && open->snapshot) {
    // Has to run before the seek below, so that the playhead time handed over is the one from
    // before this click moves it.
    open->inspector.colour.choose(*open->snapshot, static_cast<std::uint64_t>(open->timeline.revision), take.id,
                                  open->timeline.selection, open->playhead_cell->seconds());
    // A take with no start, or one that is not finite, is still chosen, but the playhead stays
    // where it is. The same holds when there is no player.
    if (take.first_start && std::isfinite(*take.first_start) && open->player) {
      open->player->transport().seek(Time::from_seconds(*take.first_start));
    }
  }
  cx.notify();
}

// Changes the ticked takes kept in the inspector state; copying a grade is not started from here.
void toggle_copy(Editor& e, const std::string& take, ui::Context<Editor>& cx) {
  if (OpenProject* open = e.state.open_project()) inspector::colour::toggle(open->inspector.colour.ticked, take);
  cx.notify();
}

// Finds the picture file for a key, or nothing when no project is open or no tile has that key;
// callers then draw without a picture.
std::optional<std::filesystem::path> colour_picture(Editor& e, const std::string& key) {
  const OpenProject* open = e.state.open_project();
  if (!open) return std::nullopt;
  const auto found = open->colour_ui.tiles.find(key);
  if (found == open->colour_ui.tiles.end()) return std::nullopt;
  // The lookup has this side effect, which is why the editor is not const here: a path handed out
  // to be drawn is also entered in the timeline panel's thumbnails.
  e.timeline_panel_state.thumbnails->insert(found->second.string());
  return found->second;
}

}  // namespace corvelin::app::editor::colour_view
