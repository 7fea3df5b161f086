/*
 * Turns one inspector row into the element that shows it. row_view finds which kind the row holds
 * and passes it to a function here or to a view of its own. The functions here read the value from
 * the row, except that a held slider and an open inline edit are read from the editor. Changes
 * leave by two paths: commits sends a finished value to inspector_commit, and types opens an
 * inline edit, whose input then takes the place of the value text when the row is drawn again. A
 * locked or disabled row is dimmed and given no such clicks.
 */
#include "app/editor/inspector_view/rows.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/grooves.h"
#include "app/controls/switches.h"
#include "app/editor/inspector_view/action_row.h"
#include "app/editor/inspector_view/caption_styles.h"
#include "app/editor/inspector_view/colour_rows.h"
#include "app/editor/inspector_view/font_row.h"
#include "app/editor/inspector_view/graphic_render_row.h"
#include "app/editor/inspector_view/kit_row.h"
#include "app/editor/inspector_view/meter_row.h"
#include "app/editor/inspector_view/row_parts.h"
#include "app/editor/inspector_view/slider_drag.h"
#include "app/editor/inspector_view/template_list_row.h"
#include "app/editor/on_editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/widgets/widgets.h"
#include "app/inspector/field_input.h"
#include "app/shell/fonts.h"
#include "ui/elements/text_element.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::inspector_view {
namespace {

using controls::ControlKind;
using controls::ControlState;
using inspector::Field;
using inspector::FieldInput;
using inspector::Row;

// Shared by locked rows and by list item buttons that are not enabled.
constexpr float kLockedOpacity = 0.45f;

// A click that commits the value for the field with the panel's targets, all three copied now.
std::function<void(const ui::ClickEvent&, ui::Window&)> commits(ui::Context<Editor>& cx, const Field& field,
                                                                const inspector::Panel& panel, FieldInput value) {
  // The handler runs after this drawing, when the field and panel passed by reference may be gone,
  // so it holds copies and a weak handle to the editor. It sends the value fixed at drawing: a
  // stepper showing 3 has 4 in its plus button, whatever the value is by the time of the press.
  return on_editor<ui::ClickEvent>(
      cx.weak_entity(), [field, targets = panel.targets, value](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
        ed.inspector_commit(field, targets, value, c);
      });
}

// A click that opens the inline edit for the field, starting from the given text. Slider rows pass
// their slider along; the colour and text rows here have none and pass nullopt.
std::function<void(const ui::ClickEvent&, ui::Window&)> types(ui::Context<Editor>& cx, const Field& field,
                                                              std::optional<inspector::Slider> slider,
                                                              std::string text) {
  return on_editor<ui::ClickEvent>(cx.weak_entity(), [field, slider = std::move(slider), text = std::move(text)](
                                                         Editor& ed, ui::Window& w, ui::Context<Editor>& c) {
    ed.start_field_edit(field, slider, text, &w, c);
  });
}

// Whether the open inline edit types into this field (a font pick draws its own input).
bool typing_into(const Editor& e, const Field& field) {
  return e.field_edit && !e.field_edit->edit.fonts && e.field_edit->edit.field == field;
}

// The zero minimum width lets the label become narrower than its text in a flex row, which is when
// truncate has something to cut.
ui::Div label_text(std::string text, float size) {
  return ui::div().min_w(0).text_size(size).text_colour(ui::rgb(0xA1A1A1)).child(ui::text(std::move(text)).truncate());
}

// Changes the look and nothing else. It does not stop presses, so each row must also leave out its
// own click handlers when it is locked.
ui::Div dimmed(ui::Div element, bool locked) {
  if (locked) element.opacity(kLockedOpacity);
  return element;
}

// A value that can be clicked to type over it. The caller adds the click, and leaves it out when
// the row is locked; the text cursor is set in both cases.
ui::Div mono_value(std::string id, std::string text) {
  return ui::div()
      .id(std::move(id))
      .relative()
      .font_family(std::string(fonts::kMonospaceFamily))
      .text_size(10.5f)
      .text_colour(ui::rgb(0xD4D4D4))
      .cursor(ui::CursorStyle::ibeam)
      .child(ui::text(std::move(text)).truncate());
}

ui::AnyElement slider_row(Editor& e, const Row::Slider& row, bool locked, ui::Window& window, ui::Context<Editor>& cx) {
  const inspector::Slider& s = row.slider;
  std::optional<double> shown = s.value;
  // While this slider's field is held, the held value stands in for the row's own, so the bar, the
  // number and the label's colour follow the drag before anything is committed. A hold on another
  // field changes nothing here.
  if (const OpenProject* open = e.state.open_project();
      open && open->inspector.hold && open->inspector.hold->field == s.field) {
    shown = open->inspector.hold->value;
  }
  ui::Div label = label_text(s.label, 11.5f).w(76).flex_none();
  // The tint marks a value that is off its default. A mixed slider has no number to compare and
  // keeps the plain colour.
  if (slider_changed(shown, s.defaults)) label.text_colour(ui::rgb(0xF3B49E));
  const std::string id = s.field.value_mark();
  // The bar is told separately whether there is a number: a mixed slider passes false with 0, so
  // the flag is what tells it from a slider really at 0.
  ui::Div line = ui::div()
                     .flex()
                     .flex_row()
                     .items_center()
                     .gap(8)
                     .min_h(26)
                     .w_full()
                     .child(std::move(label))
                     .child(slider_bar(e, s, shown.has_value(), shown.value_or(0), locked, cx));
  // The input gets the same 62 width as the value text it replaces, so the bar keeps its size when
  // typing starts.
  if (typing_into(e, s.field)) {
    line.child(ui::div().w(62).flex_none().child(e.field_input(window, cx)));
  } else {
    ui::Div value = mono_value(id, shown ? s.format.show(*shown) : std::string("mixed")).w(62).flex_none();
    // The edit starts from the editable form of the number, not the one on show, and from an empty
    // text when the value is mixed, so the word "mixed" is not there to be typed over.
    if (!locked) value.on_click(types(cx, s.field, s, shown ? s.format.editable(*shown) : std::string()));
    line.child(marked(std::move(value), id, e));
  }
  return ui::AnyElement(dimmed(std::move(line), locked));
}

ui::AnyElement segmented_row(Editor& e, const Row::Segmented& row, const inspector::Panel& panel, bool locked,
                             ui::Context<Editor>& cx) {
  // The row can be disabled on its own in an unlocked card; both cases look and act alike from
  // here on.
  const bool still = locked || row.disabled;
  ui::Div segments = ui::div().flex().flex_row().flex_grow().min_w(0).padding(2).gap(2).rounded(8).text_size(11);
  const std::string field_id = row.field.id();
  for (const inspector::Choice& choice : row.choices) {
    // The id joins field and key and also names the mark, so keys must differ within one row.
    const std::string id = fmt::format("{}-{}", field_id, choice.key);
    const bool current = is_current(row.value, choice.key);
    ui::Div segment = ui::div()
                          .id(id)
                          .relative()
                          .flex()
                          .flex_row()
                          .justify_center()
                          .items_center()
                          .flex_grow()
                          .flex_shrink()
                          .flex_basis(0)
                          .min_w(0)
                          .rounded(6)
                          .padding(3)
                          .child(ui::text(choice.label).truncate());
    // The state is pinned to rest, so being current is what sets one segment's face apart from
    // another's.
    segment = controls::forced(std::move(segment), current ? ControlKind::selected : ControlKind::segment,
                               ControlState::rest);
    // A choice that is off is still drawn in its place but takes no click. The current segment
    // does take one, and pressing it commits the same key again.
    if (!still && !choice.off) segment.on_click(commits(cx, row.field, panel, FieldInput::text(choice.key)));
    segments.child(marked(std::move(segment), id, e));
  }
  ui::Div line = ui::div().flex().flex_row().items_center().gap(8).padding_y(2).w_full();
  // The note takes a 76 wide column on the left, the same as a slider's label, so the two kinds of
  // row line up.
  if (row.note) line.child(label_text(*row.note, 11.5f).w(76).flex_none());
  line.child(controls::track(std::move(segments)));
  return ui::AnyElement(dimmed(std::move(line), still));
}

ui::AnyElement toggle_row(Editor& e, const Row::Toggle& row, const inspector::Panel& panel, bool locked,
                          ui::Context<Editor>& cx) {
  const bool still = locked || row.disabled;
  // A state of 1 is on and 2 is mixed; any other number is drawn as off.
  const bool mixed = row.state == 2;
  const bool on = row.state == 1;
  const std::string id = fmt::format("toggle-{}", row.field.id());
  // A switch that cannot be pressed has its look pinned to rest; otherwise no state is forced on
  // it.
  ui::Div knob = controls::switch_(id, on, still ? std::optional(ControlState::rest) : std::nullopt);
  // A mixed switch is drawn off, so a press turns it on.
  if (!still) knob.on_click(commits(cx, row.field, panel, FieldInput::flag(!on)));
  ui::Div line = ui::div()
                     .flex()
                     .flex_row()
                     .items_center()
                     .justify_between()
                     .gap(10)
                     .min_h(26)
                     .w_full()
                     .text_size(12)
                     .child(label_text(toggle_label(row.label, mixed), 12))
                     .child(marked(std::move(knob), id, e));
  return ui::AnyElement(dimmed(std::move(line), still));
}

ui::AnyElement colours_row(Editor& e, const Row::Swatches& row, const inspector::Panel& panel, bool locked,
                           ui::Window& window, ui::Context<Editor>& cx) {
  const std::string field_id = row.field.id();
  ui::Div header = ui::div()
                       .flex()
                       .flex_row()
                       .items_center()
                       .justify_between()
                       .min_h(22)
                       .text_size(11.5f)
                       .text_colour(ui::rgb(0xA1A1A1))
                       .child(label_text(row.label, 11.5f));
  // The header has three forms: the input while this field is being typed into, the value text
  // when the row can be typed, and the label alone when it cannot.
  if (row.typed && typing_into(e, row.field)) {
    header.child(ui::div().w(96).flex_none().child(e.field_input(window, cx)));
  } else if (row.typed) {
    const std::string id = fmt::format("value-{}", field_id);
    // A mixed colour shows an empty text here, and typing starts from an empty text too.
    ui::Div value = mono_value(id, row.value.value_or(""));
    if (!locked) value.on_click(types(cx, row.field, std::nullopt, row.value.value_or("")));
    header.child(marked(std::move(value), id, e));
  }
  ui::Div strip = ui::div().flex().flex_row().flex_wrap().gap(5);
  for (const inspector::Swatch& swatch : row.swatches) {
    const std::string id = fmt::format("{}-{}", field_id, swatch.hex);
    // Letter case is ignored, so a typed "#e34611" still marks the swatch "#E34611".
    const bool current = is_current_colour(row.value, swatch.hex);
    // Every chip has a border and only its colour tells the current one, so the strip does not
    // shift when the choice moves.
    ui::Div chip = ui::div().id(id).relative().size(24).flex_none().rounded(6).border(1).border_colour(
        ui::rgb(current ? 0xFFFFFF : 0x2E2E2E));
    // The second colour is for the picture alone: a press commits the swatch's hex text either
    // way.
    if (swatch.second) {
      chip.bg(
          ui::linear_gradient(135, ui::ColourStop{ui::rgb(swatch.rgb), 0}, ui::ColourStop{ui::rgb(*swatch.second), 1}));
    } else {
      chip.bg(ui::rgb(swatch.rgb));
    }
    if (!locked) {
      chip.cursor(ui::CursorStyle::pointing_hand).on_click(commits(cx, row.field, panel, FieldInput::text(swatch.hex)));
    }
    strip.child(marked(controls::tip(std::move(chip), swatch.label), id, e));
  }
  ui::Div column =
      ui::div().flex().flex_col().gap(5).padding_y(3).w_full().child(std::move(header)).child(std::move(strip));
  return ui::AnyElement(dimmed(std::move(column), locked));
}

// Lays the tiles out in lines of three. With five tiles the first line closes when full, and the
// second gets two tiles and one empty spacer from close_line.
ui::AnyElement tiles_row(Editor& e, const Row::Tiles& row, const inspector::Panel& panel, bool locked,
                         ui::Context<Editor>& cx) {
  const std::string field_id = row.field.id();
  ui::Div grid = ui::div().flex().flex_col().gap(6).w_full();
  ui::Div line;
  std::size_t in_line = 0;
  auto close_line = [&] {
    // Short lines keep their tiles a third wide.
    for (; in_line > 0 && in_line < 3; ++in_line) line.child(ui::div().flex_grow().flex_shrink().flex_basis(0));
    grid.child(std::move(line));
    in_line = 0;
  };
  for (const inspector::Tile& tile : row.tiles) {
    // close_line moves the finished line into the grid, so a new one has to be made before the
    // next tile is added. The count it sets back to 0 is what brings the loop here.
    if (in_line == 0) line = ui::div().flex().flex_row().gap(6).w_full();
    const std::string id = fmt::format("{}-{}", field_id, tile.key);
    const bool current = is_current(row.value, tile.key);
    ui::Div picture = ui::div().relative().h(44).w_full().rounded(6).bg(ui::rgb(0x0B0B0B)).overflow_hidden();
    // Panes are given in fractions of the picture: x 0.5 with w 0.5 fills the right half. Each is
    // placed absolutely inside the picture, which cuts off what reaches past its edges.
    for (const inspector::TilePane& pane : tile.panes) {
      ui::Div block = ui::div()
                          .absolute()
                          .left(ui::percent(pane.x * 100))
                          .top(ui::percent(pane.y * 100))
                          .w(ui::percent(pane.w * 100))
                          .h(ui::percent(pane.h * 100))
                          .rounded(pane.shaped ? 100 : 2)
                          .bg(ui::rgb(pane.camera ? 0x5C3926 : 0x37324A));
      picture.child(std::move(block));
    }
    ui::Div face = ui::div()
                       .id(id)
                       .relative()
                       .flex()
                       .flex_col()
                       .gap(3)
                       .padding_top(4)
                       .rounded(12)
                       .flex_grow()
                       .flex_shrink()
                       .flex_basis(0)
                       .min_w(0)
                       .child(std::move(picture))
                       .child(ui::div()
                                  .text_size(9.5f)
                                  .text_colour(ui::rgb(current ? 0xFFFFFF : 0xA1A1A1))
                                  .child(ui::text(tile.label).truncate()));
    face = controls::face(std::move(face), current ? ControlKind::chip_on : ControlKind::chip);
    // An unavailable tile is dimmed by itself and takes no click even in an unlocked card. In a
    // locked one the whole grid is dimmed as well.
    if (tile.unavailable) {
      face.opacity(0.35f);
    } else if (!locked) {
      face.cursor(ui::CursorStyle::pointing_hand).on_click(commits(cx, row.field, panel, FieldInput::text(tile.key)));
    }
    line.child(marked(std::move(face), id, e));
    if (++in_line == 3) close_line();
  }
  // Closes a last line that is not full. After an exact multiple of three the count is already 0,
  // and no line of bare spacers is added.
  if (in_line > 0) close_line();
  return ui::AnyElement(dimmed(std::move(grid), locked));
}

ui::AnyElement chips_row(Editor& e, const Row::Chips& row, const inspector::Panel& panel, bool locked,
                         ui::Context<Editor>& cx) {
  // Caption presets have a view of their own and leave before any chip is made.
  if (row.field.word == Field::CaptionPreset) return caption_styles_view(e, row.choices, row.value, locked, panel, cx);
  // The tiles for Eq are reached only when every layer fits: the field's word is Sound, its
  // payload is a SoundControl, that holds a Voice, and the voice's control is Eq. Where one does
  // not match, the row goes on to the plain chips below.
  if (const auto* sound = std::get_if<inspector::sound::SoundControl>(&row.field.payload);
      sound && row.field.word == Field::Sound) {
    const auto* voice = std::get_if<inspector::sound::SoundControl::Voice>(&sound->value);
    if (voice && std::holds_alternative<inspector::voice::VoiceControl::Eq>(voice->control.value)) {
      return e.eq_tiles_view(row.field, panel.targets, row.choices, row.value, locked, cx);
    }
  }
  const std::string field_id = row.field.id();
  ui::Div wrap = ui::div().flex().flex_row().flex_wrap().gap(5).padding_y(2).w_full();
  for (const inspector::Choice& choice : row.choices) {
    const std::string id = fmt::format("{}-{}", field_id, choice.key);
    ui::Div c = chip(id, choice.label, is_current(row.value, choice.key), e);
    // chip has already set the id and the mark, so the click is all that is left to add.
    if (!locked && !choice.off) c.on_click(commits(cx, row.field, panel, FieldInput::text(choice.key)));
    wrap.child(std::move(c));
  }
  return ui::AnyElement(dimmed(std::move(wrap), locked));
}

ui::AnyElement stepper_row(Editor& e, const Row::Stepper& row, const inspector::Panel& panel, bool locked,
                           ui::Context<Editor>& cx) {
  // Locking is worked into the targets here, so the buttons below need to look at their on flags
  // and nothing else.
  const StepperTargets targets = stepper_targets(row.value, row.min, row.max, locked);
  const std::string field_id = row.field.id();
  auto button = [&](bool plus) {
    const std::string id = fmt::format("{}-{}", plus ? "plus" : "minus", field_id);
    const bool on = plus ? targets.plus_on : targets.minus_on;
    ui::Div b = controls::stepper_button(id, plus, on, 22);
    // A button that is off gets no handler, so a target outside min..max is drawn around but not
    // sent.
    if (on) {
      b.on_click(
          commits(cx, row.field, panel, FieldInput::number(static_cast<double>(plus ? targets.plus : targets.minus))));
    }
    return marked(std::move(b), id, e);
  };
  // The text says "mixed" although the buttons count from min: with 1..6, plus sends 2 to all the
  // targets and minus is off.
  const std::string value = row.value ? std::to_string(*row.value) : std::string("mixed");
  ui::Div line = ui::div()
                     .flex()
                     .flex_row()
                     .items_center()
                     .justify_between()
                     .min_h(28)
                     .w_full()
                     .text_size(12)
                     .child(label_text(row.label, 12))
                     .child(controls::stepper(button(false), value, button(true), 36));
  return ui::AnyElement(dimmed(std::move(line), locked));
}

ui::AnyElement text_row(Editor& e, const Row::Text& row, bool locked, ui::Window& window, ui::Context<Editor>& cx) {
  const std::string id = fmt::format("value-{}", row.field.id());
  const std::string shown = shown_text(row.value);
  ui::Div column = ui::div().flex().flex_col().gap(4).padding_y(3).w_full().child(label_text(row.label, 11.5f));
  // While typing, the input stands in place of the box under the same label, and the row is
  // finished here.
  if (typing_into(e, row.field)) {
    column.child(e.field_input(window, cx));
    return ui::AnyElement(dimmed(std::move(column), locked));
  }
  ui::Div box = ui::div()
                    .id(id)
                    .relative()
                    .bg(ui::rgb(0x222222))
                    .border(1)
                    .border_colour(ui::rgb(0x2E2E2E))
                    .rounded(8)
                    .padding_top(6)
                    .padding_bottom(6)
                    .padding_left(8)
                    .padding_right(8)
                    .text_size(12)
                    .text_colour(ui::rgb(0xEDEDED))
                    .child(ui::text(shown).truncate());
  if (!locked) box.cursor(ui::CursorStyle::ibeam).on_click(types(cx, row.field, std::nullopt, shown));
  column.child(marked(std::move(box), id, e));
  return ui::AnyElement(dimmed(std::move(column), locked));
}

}  // namespace

// A small labelled button that can show itself as selected. The id is copied into the element
// because the mark needs it again at the end. No click is attached; the caller adds one to what is
// returned.
ui::Div chip(std::string id, std::string label, bool selected, const Editor& e) {
  ui::Div c = ui::div().id(id).relative().padding_x(9).padding_y(3).rounded(8).border(1).text_size(11).child(
      ui::text(std::move(label)).truncate());
  c = controls::face(std::move(c), selected ? ControlKind::chip_on : ControlKind::chip);
  // Set after face, so that the grey has the last word on the text colour of an unselected chip.
  if (!selected) c.text_colour(ui::rgb(0xA1A1A1));
  return marked(std::move(c), id, e);
}

// An icon button that acts on a list item. It commits through the same path as the value rows,
// with a field built from the template control.
ui::AnyElement list_item_button(Editor& e, const inspector::Panel& panel, const inspector::TemplateControl& control,
                                std::string icon, std::string tooltip, bool enabled, ui::Context<Editor>& cx) {
  const Field field = Field::template_control(control);
  const std::string id = field.action_mark();
  ui::Div b =
      controls::face(controls::icon_square(id, std::move(icon), ControlKind::ghost, std::nullopt), ControlKind::ghost)
          .size(22);
  // The flag is true at every press: it asks for the action and does not switch between two
  // states.
  if (enabled) b.on_click(commits(cx, field, panel, FieldInput::flag(true)));
  ui::Div wrapper = ui::div().flex_none().child(marked(controls::tip(std::move(b), std::move(tooltip)), id, e));
  // The dimming goes on the outer element, around the button with its tip and mark.
  if (!enabled) wrapper.opacity(kLockedOpacity);
  return ui::AnyElement(std::move(wrapper));
}

// Picks the view for the kind the row holds. A row holds one kind at a time, so the order of the
// tests does not change the result.
ui::AnyElement row_view(Editor& e, const inspector::Row& row, const inspector::Panel& panel, bool locked,
                        ui::Window& window, ui::Context<Editor>& cx) {
  const auto& v = row.value;
  if (const auto* r = std::get_if<Row::Slider>(&v)) return slider_row(e, *r, locked, window, cx);
  if (const auto* r = std::get_if<Row::Segmented>(&v)) return segmented_row(e, *r, panel, locked, cx);
  if (const auto* r = std::get_if<Row::Toggle>(&v)) return toggle_row(e, *r, panel, locked, cx);
  if (const auto* r = std::get_if<Row::Swatches>(&v)) return colours_row(e, *r, panel, locked, window, cx);
  if (const auto* r = std::get_if<Row::Tiles>(&v)) return tiles_row(e, *r, panel, locked, cx);
  if (const auto* r = std::get_if<Row::Chips>(&v)) return chips_row(e, *r, panel, locked, cx);
  if (const auto* r = std::get_if<Row::Stepper>(&v)) return stepper_row(e, *r, panel, locked, cx);
  if (const auto* r = std::get_if<Row::Font>(&v)) return font_row(e, *r, locked, window, cx);
  if (const auto* r = std::get_if<Row::Text>(&v)) return text_row(e, *r, locked, window, cx);
  // A fact, like a note further down, is not given the lock: it has nothing to press and stays
  // undimmed in a locked card.
  if (const auto* r = std::get_if<Row::Fact>(&v)) return ui::AnyElement(fact(r->label, r->value));
  if (const auto* r = std::get_if<Row::Action>(&v)) {
    return ui::AnyElement(action_view(e, r->field, r->label, r->value, locked, panel, cx));
  }
  if (const auto* r = std::get_if<Row::Note>(&v)) {
    return ui::AnyElement(ui::div().padding_y(2).text_size(11).text_colour(ui::rgb(0x8A8A8A)).child(ui::text(r->text)));
  }
  if (const auto* r = std::get_if<Row::Render>(&v)) {
    // From 3 up the row shows the render status for the panel's clips. Lower numbers give an empty
    // element, since the caller must get one back for each row.
    if (r->what >= 3) return ui::AnyElement(graphic_render_view(e, panel.targets.clips));
    return ui::AnyElement(ui::div());
  }
  if (const auto* r = std::get_if<Row::Looks>(&v)) return colour_view::looks_view(e, *r, panel, locked, cx);
  if (const auto* r = std::get_if<Row::Wheels>(&v)) return colour_view::wheels_view(e, *r, locked, window, cx);
  // The mixer, take rows, copy list and meter answer whether the card is locked or not.
  if (const auto* r = std::get_if<Row::Mixer>(&v)) return colour_view::mixer_view(e, *r, cx);
  if (const auto* r = std::get_if<Row::Take>(&v)) return colour_view::take_row_view(e, r->take, cx);
  if (const auto* r = std::get_if<Row::CopyTo>(&v)) return colour_view::copy_list_view(e, *r, cx);
  if (const auto* r = std::get_if<Row::Loudness>(&v)) return meter_view(e, r->reading);
  // hold_view takes a single flag, so the row's own disabled state is joined with the card's lock
  // here.
  if (const auto* r = std::get_if<Row::Hold>(&v)) return e.hold_view(r->field, r->label, locked || r->disabled, cx);
  if (const auto* r = std::get_if<Row::Kit>(&v)) return kit_view(e, r->mark, panel, locked, cx);
  // The list is what remains when no test above matched. std::get throws on any other kind, so a
  // new kind of row needs its own branch before this line.
  const auto& list = std::get<Row::List>(v);
  return list_view(e, list, panel, locked, window, cx);
}

}  // namespace corvelin::app::editor::inspector_view
