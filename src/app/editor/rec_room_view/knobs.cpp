// The record bar's source knobs, their dropdowns, and picks of a screen, camera or microphone.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/menu_rows.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/rec_room_view/pictures.h"
#include "app/editor/rec_room_view/widgets.h"
#include "app/editor/widgets/named_mark.h"
#include "app/prompter/displays.h"
#include "app/record/knob_menus.h"
#include "app/shell/fonts.h"
#include "ui/elements/text_element.h"
#include "ui/paint/painter.h"
#include "ui/style/colour.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace session = ::corvelin::record::session;
using record::Knob;
using PlaceMode = ::corvelin::prompter::PlaceMode;

// Draws one knob of the record bar and, while its menu is the room's open one, the popover hanging
// from it. Editor state goes through facts_of into plain facts, record::knob_face turns those into
// a face, and rec_knob lays that face out. The menus are rebuilt from record's line lists on each
// draw, so a click handler changes the Editor and asks for a redraw instead of touching the
// elements. Device rows hand their pick to rec_pick, which stores the choice and saves the
// settings; script and output rows act on the Editor and close the menu themselves.
bool is_source(Knob knob) { return knob == Knob::screen || knob == Knob::camera || knob == Knob::mic; }

// An empty optional stands for a prompter that is switched off, and a placement other than
// floating counts as external. It must stay the inverse of place_of, so the row ticked in
// output_menu is the one whose click would set the same output again.
record::Output output_of(const std::optional<PlaceMode>& output) {
  if (!output) return record::Output::off;
  return *output == PlaceMode::floating ? record::Output::floating : record::Output::external;
}

// Turns a clicked output row back into what prompter_set_output takes; off becomes an empty
// optional, not a placement of its own.
std::optional<PlaceMode> place_of(record::Output output) {
  switch (output) {
    case record::Output::off: return std::nullopt;
    case record::Output::floating: return PlaceMode::floating;
    case record::Output::external: return PlaceMode::external;
  }
  // The switch has no default, so a compiler that checks enums can point out an enumerator added
  // later. A value outside the three ends up here and counts as off.
  return std::nullopt;
}

// Gathers what a knob's face depends on. The three source knobs break out of the switch to share
// the value text at the end, while script and prompter build their own text and return early.
record::KnobFacts facts_of(const Editor& e, Knob knob) {
  record::KnobFacts facts;
  facts.phase = e.record.phase;
  facts.open = e.rec_room.menu == record::knob_menu(knob);
  // Whether a source knob is lit depends on the choice as resolved against the current device
  // lists; its text at the end is built from the stored choice.
  const session::Choice resolved = e.record.choice.resolve_noting(e.room_devices.lists).choice;
  switch (knob) {
    case Knob::screen:
      facts.lit = session::chosen(resolved.screen);
      // Lit and live are separate facts: a chosen screen whose preview is not there yet is lit
      // without being live. The camera follows the same rule.
      facts.live = e.live_state.shown.screen_preview != nullptr;
      break;
    case Knob::camera:
      facts.lit = session::chosen(resolved.camera);
      facts.live = e.live_state.shown.camera_preview != nullptr;
      break;
    // No live flag is set for the microphone. Its activity shows as the level ring that rec_knob
    // adds.
    case Knob::mic: facts.lit = session::chosen(resolved.mic); break;
    case Knob::script:
      facts.lit = e.scripts.open.has_value();
      facts.value = record::script_value(e.scripts.open_name());
      return facts;
    case Knob::prompter:
      // Both flags follow the running room, not the chosen output, which shows in the value text
      // even while the prompter is stopped.
      facts.lit = facts.live = e.prompter.room.running();
      facts.value = record::output_value(output_of(e.prompter.settings.output),
                                         prompter::external_label(e.prompter.screens, e.prompter.settings.pin));
      return facts;
  }
  facts.value = record::knob_value(knob, e.record.choice, e.room_devices.rows);
  return facts;
}

// Whether the room's microphone gives no sound, by its latest reading.
bool mic_hot(const Editor& e) {
  // The signal is a variant, and an alternative other than Sound makes this true. With no reading
  // yet the answer is false, so the ring does not turn amber before the first measurement.
  const auto& reading = e.live_state.meter_reading;
  return reading && !std::holds_alternative<::corvelin::record::sound::mic_signal::Sound>(reading->signal);
}

// Asks for an open microphone as well as a reading, so a reading left over after the microphone
// has gone gives no level. The empty result goes on to record::level_fill.
std::optional<double> mic_db(const Editor& e) {
  if (!e.live_state.shown.mic || !e.live_state.meter_reading) return std::nullopt;
  return e.live_state.meter_reading->rms_db;
}

// A row of a dropdown for one line, with the click it carries; `marks` names it for the driver.
ui::Div menu_line_row(const record::MenuLine& line) {
  // The row comes back with neither click handler nor mark, and the calling menu adds both. Kinds
  // other than toggle become plain rows, so separators have to be taken out beforehand, as
  // device_menu and script_menu do.
  if (line.kind == record::LineKind::toggle) {
    return rec_room_view::menu_switch(line.key, line.label, line.detail, line.ticked, line.enabled);
  }
  return rec_room_view::menu_row(line.key, line.label, line.detail, line.ticked, line.enabled);
}

// Fills the dropdown of a screen, camera or microphone knob. The microphone's has the monitor rows
// and a separator above the devices and, while a microphone is open, a meter below them.
ui::Div device_menu(Editor& e, Knob knob, ui::Context<Editor>& cx) {
  ui::Div content = ui::div().flex().flex_col();
  if (knob == Knob::mic) {
    for (ui::AnyElement& row : e.monitor_rows("menu-", cx)) content.child(std::move(row));
    content.child(controls::menu_line());
  }
  // Worked out whichever source knob is open, because source_menu takes the screen's state for the
  // camera and microphone too.
  const bool screen_on = session::chosen(e.record.choice.resolve_noting(e.room_devices.lists).choice.screen);
  const record::SourceMenu menu =
      record::source_menu(knob, e.record.choice, e.room_devices.rows, e.rec_room.windows_open, screen_on);
  const record::DeviceMenuFacts facts{e.rec_room.listed, e.rec_room.listing, e.rec_room.windows_open,
                                      e.room_devices.permissions.screen == record::Permission::allowed};
  for (const record::MenuLine& line : record::device_menu_lines(knob, menu.items, facts)) {
    if (line.kind == record::LineKind::line) {
      content.child(controls::menu_line());
      continue;
    }
    ui::Div row = menu_line_row(line).relative();
    // A row needs both: an enabled line without a pick is drawn but does nothing. The pick is
    // copied into the handler because the lines are gone once this function returns, long before a
    // click.
    if (line.enabled && line.pick) {
      row.on_click(on_editor<ui::ClickEvent>(
          cx.weak_entity(),
          [pick = *line.pick](Editor& ed, ui::Window&, ui::Context<Editor>& c) { ed.rec_pick(pick, c); }));
    }
    // The driver finds a row under its bare key and under its element id.
    row.child(named_mark(line.key, e.marks)).child(named_mark(fmt::format("menu-{}", line.key), e.marks));
    content.child(std::move(row));
  }
  if (knob == Knob::mic && e.live_state.shown.mic) content.child(e.rec_meter_line(e.live_state.shown.mic->first, cx));
  return content;
}

// Lists the user's scripts and the hub's. The open script's id is passed along so that its row can
// be ticked; with no script open, no id is passed.
ui::Div script_menu(Editor& e, ui::Context<Editor>& cx) {
  ui::Div content = ui::div().flex().flex_col();
  std::optional<std::string> chosen;
  if (e.scripts.open) chosen = e.scripts.open->id.text();
  for (const record::MenuLine& line : record::script_menu_lines(e.scripts.mine, e.scripts.hub, chosen)) {
    if (line.kind == record::LineKind::line) {
      content.child(controls::menu_line());
      continue;
    }
    if (line.kind == record::LineKind::title) {
      content.child(rec_room_view::menu_title(line.label));
      continue;
    }
    ui::Div row = menu_line_row(line).relative();
    if (line.enabled) {
      row.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(),
                                             [id = line.script](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
                                               ed.script_choose(id, c);
                                               // Clearing the menu makes facts_of report the knob
                                               // as closed on the next draw, which is what takes
                                               // the popover away.
                                               ed.rec_room.menu.reset();
                                               c.notify();
                                             }));
    }
    content.child(std::move(row).child(named_mark(fmt::format("menu-{}", line.key), e.marks)));
  }
  return content;
}

// Lists the places the prompter can show, then the voice switch, the voice model's card when there
// is one, and a line of trouble or advice.
ui::Div output_menu(Editor& e, ui::Context<Editor>& cx) {
  ui::Div content = ui::div().flex().flex_col();
  const std::string label = prompter::external_label(e.prompter.screens, e.prompter.settings.pin);
  // Uses the same screens and pin as the label above, so both facts given to output_lines speak of
  // one display.
  const bool target = prompter::target_display(e.prompter.screens, e.prompter.settings.pin).has_value();
  for (const record::MenuLine& line : record::output_lines(output_of(e.prompter.settings.output), label, target)) {
    ui::Div row = menu_line_row(line).relative();
    if (line.enabled && line.output) {
      row.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(),
                                             [output = *line.output](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
                                               ed.prompter_set_output(place_of(output), c);
                                               ed.rec_room.menu.reset();
                                               c.notify();
                                             }));
    }
    content.child(std::move(row).child(named_mark(fmt::format("menu-{}", line.key), e.marks)));
  }
  content.child(controls::menu_line());
  const prompter::VoiceUi& voice = e.prompter.voice;
  ui::Div follow =
      rec_room_view::menu_switch("voice", "Follow my voice", voice.status_text(), voice.on, true).relative();
  // Unlike the output rows, this click leaves the dropdown open, and it leaves the redraw to
  // prompter_voice_toggle.
  follow.on_click(on_editor<ui::ClickEvent>(
      cx.weak_entity(), [](Editor& ed, ui::Window&, ui::Context<Editor>& c) { ed.prompter_voice_toggle(c); }));
  content.child(std::move(follow).child(named_mark("menu-voice", e.marks)));
  if (std::optional<ui::AnyElement> card = e.prompter_voice_model_card(cx)) {
    content.child(ui::div().padding_x(6).padding_bottom(6).child(std::move(*card)));
  }
  // An error is shown even with voice switched off. The hint takes its place when there is no
  // error and voice is on.
  std::optional<std::string> trouble = voice.error();
  if (!trouble && voice.on) trouble = voice.hint;
  if (trouble) {
    content.child(ui::div()
                      .text_size(11)
                      .text_colour(ui::rgb(0x8A8A8A))
                      .padding_x(10)
                      .padding_bottom(6)
                      .child(ui::text(*trouble)));
  }
  return content;
}

}  // namespace

// Builds the icon square, the caption and value unless folded, and the open dropdown. The mark
// doubles as element id, hover group and driver name, so it has to differ from knob to knob.
ui::AnyElement Editor::rec_knob(Knob knob, bool folded, ui::Context<Editor>& cx) {
  const record::KnobFace face = record::knob_face(knob, facts_of(*this, knob));
  const std::string id = record::mark(knob);
  ui::Svg glyph = controls::icon(face.icon, ui::rgb(face.lit ? 0xD4D4D4 : 0x4D4D4D)).size(18);
  // Tied to the row's group, so the icon brightens when the pointer is anywhere on the knob; the
  // value text does the same.
  glyph.group_hover_style(id, ui::StyleRefinement().text_colour(ui::rgb(0xEDEDED)));
  ui::Div square =
      ui::div().relative().w(32).h(32).flex_none().flex().items_center().justify_center().child(std::move(glyph));
  if (face.live_dot) {
    square.child(ui::div()
                     .absolute()
                     .top(0)
                     .right(0)
                     .w(9)
                     .h(9)
                     .rounded(9999)
                     .bg(ui::rgb(0x2FD17A))
                     .border(2)
                     .border_colour(ui::rgb(0x111111)));
  }
  if (knob == Knob::mic && live_state.shown.mic) {
    square.child(rec_room_view::level_ring(mic_hot(*this), static_cast<float>(record::level_fill(mic_db(*this)))));
  }
  ui::Div row = ui::div()
                    .id(id)
                    .relative()
                    .flex()
                    .flex_row()
                    .items_center()
                    .h(54)
                    .min_w(0)
                    .overflow_hidden()
                    .rounded(8)
                    .group(id)
                    .child(std::move(square));
  // A folded knob is its icon alone, 7 + 32 + 7 = 46 px wide. Unfolded, the text column may shrink
  // and stops at 150 px, where a long device name is cut.
  if (folded) {
    row.padding_x(7);
  } else {
    row.padding_left(7).padding_right(12).gap(10);
    ui::Div value = ui::div()
                        .text_size(12.5f)
                        .text_colour(ui::rgb(0xD4D4D4))
                        .min_w(0)
                        .child(ui::text(face.value).no_wrap().truncate());
    value.group_hover_style(id, ui::StyleRefinement().text_colour(ui::rgb(0xEDEDED)));
    row.child(ui::div()
                  .flex()
                  .flex_col()
                  .gap(2)
                  .min_w(0)
                  .max_w(150)
                  .flex_shrink()
                  .child(ui::div()
                             .font_family(std::string(fonts::kMonospaceFamily))
                             .text_size(10)
                             .text_colour(ui::rgb(0x8A8A8A))
                             .child(ui::text(face.caption)))
                  .child(std::move(value)));
    row.child(controls::icon("icons/chevron-up.svg", ui::rgb(0x4D4D4D)).size(14));
  }
  if (face.open) row.bg(ui::rgb(0x161616));
  if (face.dimmed) row.opacity(0.45f);
  // Set on knobs that cannot be clicked too, so a press on a dimmed knob does not go on to what
  // lies behind it.
  row.on_mouse_down(ui::MouseButton::left,
                    [](const ui::MouseDownEvent&, ui::Window& window) { window.stop_propagation(); });
  if (face.clickable) {
    // An open knob keeps the plain cursor but still takes the click, which closes its menu.
    if (!face.open) row.cursor(ui::CursorStyle::pointing_hand);
    row.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [knob](Editor& e, ui::Window&, ui::Context<Editor>& c) {
      // The prompter's displays may have come or gone since: its dropdown offers what is connected now.
      if (record::toggle_menu(e.rec_room, record::knob_menu(knob)) && knob == Knob::prompter) {
        (void)e.prompter_read_screens();
      }
      c.notify();
    }));
  }
  row = controls::tip(std::move(row), face.tip);
  row.child(named_mark(id, marks));
  // The row clips its overflow, so a popover placed inside it would be cut off. The wrapper does
  // not clip and, being relative, gives the popover its anchor.
  ui::Div wrapper = ui::div().relative().flex_shrink().min_w(0).child(std::move(row));
  if (face.open) wrapper.child(rec_knob_menu(knob, cx));
  return ui::AnyElement(std::move(wrapper));
}

ui::AnyElement Editor::rec_knob_menu(Knob knob, ui::Context<Editor>& cx) {
  // Empty facts are enough here, since the title is the one part of the face that is read.
  ui::Div content = ui::div().flex().flex_col().child(rec_room_view::menu_title(record::knob_face(knob, {}).title));
  if (is_source(knob)) {
    content.child(device_menu(*this, knob, cx));
  } else if (knob == Knob::script) {
    content.child(script_menu(*this, cx));
  } else {
    content.child(output_menu(*this, cx));
  }
  const bool right = !is_source(knob);
  // The count of openings is part of the id, so with menu_opens at 3 it ends in "-3" and one
  // opening can be told from the next.
  const std::string id =
      fmt::format("rec-menu-{}-{}", record::rec_menu_name(record::knob_menu(knob)), rec_room.menu_opens);
  return rec_room_view::popover(id, false, right, ui::AnyElement(std::move(content)), right ? 320.0f : 290.0f);
}

// Lets carry_pick apply the pick to the room and the choice, then acts on its two answers, which
// are read separately: a pick may ask for a new device listing without anything to save.
void Editor::rec_pick(const record::Pick& pick, ui::Context<Editor>& cx) {
  const record::PickDone done =
      record::carry_pick(rec_room, record.choice, pick, record.phase == record::Phase::idle, room_devices.rows);
  if (done.saved) {
    // The choice has to be in the settings before they are written. Clearing picks_checked_at
    // makes the room check the picks again, and the live previews are then synced to the new
    // choice.
    record.choice.save_into(settings);
    save_settings();
    record.problem.reset();
    live_state.picks_checked_at.reset();
    record_live_sync(cx);
    record_ask_picked(cx);
  }
  if (done.list) record_list(cx);
  // Runs even when neither answer is set, because carry_pick may have changed the room's menu
  // state.
  cx.notify();
}

namespace rec_room_view {

// The level is a fraction of the full circle: 0.25 draws a quarter arc, 1.0 a closed ring. Both
// arguments are captured by value because painting happens after this function has returned.
ui::Canvas level_ring(bool hot, float level) {
  return ui::canvas([hot, level](const ui::Bounds& bounds, ui::PaintContext& cx) {
           const float centre_x = bounds.origin.x + bounds.size.width / 2;
           const float centre_y = bounds.origin.y + bounds.size.height / 2;
           // A 2.5 px stroke reaches 1.25 px beyond its radius, so an inset of 1.5 px keeps the
           // ring within the canvas.
           const float radius = bounds.size.width / 2 - 1.5f;
           const auto stroke = [&](double fraction, ui::Hsla colour) {
             const auto points = record::arc_points(centre_x, centre_y, radius, fraction);
             ui::Path path;
             // The first point starts the path, so arc_points has to give at least one, and the
             // loop goes on from the second.
             path.move_to({points.front().first, points.front().second});
             for (std::size_t i = 1; i < points.size(); ++i) path.line_to({points[i].first, points[i].second});
             cx.painter().stroke_path(path, 2.5f, colour);
           };
           // The faint track goes down first so the level's arc covers it. At level 0 the track
           // stands alone.
           stroke(1.0, ui::rgba(0xFFFFFF14));
           if (level > 0) stroke(level, ui::rgb(hot ? 0xD9C142 : 0x2FD17A));
         })
      .absolute()
      .top(-4)
      .left(-4)
      .w(48)
      .h(48);
}

}  // namespace rec_room_view
}  // namespace corvelin::app::editor
