// The record bar along the bottom of the Recording room: the screen, camera and mic knobs on the left; the
// 3-2-1 switch, the Record/Stop button with a rolling take's tools around it and the take clock in the
// middle; the script and prompter knobs and the prompter's transport on the right. Rebuilt on every draw
// from the editor's state; every click runs one of the room's operations and redraws.

#include "app/editor/rec_room_view/record_bar.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/controls/face.h"
#include "app/controls/popovers.h"
#include "app/controls/switches.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/rooms/view_parts.h"
#include "app/prompter/prompter_settings.h"
#include "app/record/record_bar.h"
#include "app/shell/fonts.h"
#include "app/shell/model/motion.h"
#include "core/prompter/prompter_look.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/animation.h"

namespace corvelin::app::editor {
namespace {

using controls::ControlKind;
using controls::ControlState;
using record::Phase;
using Weak = ui::WeakEntity<Editor>;

// The kit's faces the bar uses, by the bar's own names for them.
constexpr ControlKind kPill = ControlKind::primary;
constexpr ControlKind kTool = ControlKind::secondary;
constexpr ControlKind kSwitch = ControlKind::flat;
constexpr ControlKind kStrip = ControlKind::groove;
constexpr ControlKind kPlay = ControlKind::ghost;

std::optional<ControlState> pinned_unless(bool live) {
  return live ? std::nullopt : std::optional<ControlState>(ControlState::disabled);
}

record_view::RecordVerb verb_of(record::TakeTool tool) {
  switch (tool) {
    case record::TakeTool::retake: return record_view::RecordVerb::retake;
    case record::TakeTool::pause: return record_view::RecordVerb::pause_resume;
    case record::TakeTool::chapter: return record_view::RecordVerb::chapter;
    case record::TakeTool::marker: return record_view::RecordVerb::marker;
  }
  return record_view::RecordVerb::marker;
}

ui::Div countdown_toggle(Editor& e, const Weak& weak) {
  const record::CountdownSwitch shown = record::countdown_switch(e.settings.recordCountdown);
  ui::Div toggle = ui::div()
                       .id("rec-countdown-toggle")
                       .group(std::string(controls::kBezelGroup))
                       .relative()
                       .flex()
                       .flex_row()
                       .items_center()
                       .h(28)
                       .padding_x(10)
                       .gap(6)
                       .rounded(8)
                       .text_size(11.5f)
                       .border(1)
                       .border_colour(ui::rgba(0x00000000));
  if (shown.on) {
    toggle.child(controls::icon("icons/timer.svg", ui::rgb(0xE34611)).size(14));
    toggle.child(ui::text("3-2-1").text_colour(ui::rgb(0xEDEDED)));
  } else {
    toggle.child(controls::face_icon("icons/timer.svg", kSwitch, std::nullopt).size(14));
    toggle.child(ui::text("3-2-1"));
  }
  toggle = controls::face(std::move(toggle), kSwitch);
  toggle.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
    // A take under way keeps the setting it started with.
    if (ed.record.phase != Phase::idle) return;
    ed.settings.recordCountdown = record::countdown_flipped(ed.settings.recordCountdown);
    ed.save_settings();
    cx.notify();
  }));
  return controls::tip(marked(std::move(toggle), "rec-countdown-toggle", e), shown.tip);
}

ui::Div take_clock_of(const Editor& e) {
  const bool rolling = e.record.phase == Phase::rolling;
  const std::optional<double> elapsed = rolling && e.record.recorder ? e.record.recorder->elapsed() : std::nullopt;
  return marked(ui::div()
                    .id("rec-clock")
                    .relative()
                    .min_w(58)
                    .font_family(std::string(fonts::kMonospaceFamily))
                    .text_size(13)
                    .text_colour(ui::rgb(rolling ? 0xEDEDED : 0x4D4D4D))
                    .child(ui::text(record::bar_clock(e.record.phase, elapsed))),
                "rec-clock", e);
}

record::PlayFacts play_facts(const Editor& e) {
  record::PlayFacts facts;
  facts.state = e.prompter.room.state;
  facts.script = e.prompter_script().has_value();
  facts.link = e.prompter.room.running();
  facts.voice = e.prompter.voice.state();
  return facts;
}

ui::Div speed_step(Editor& e, const Weak& weak, bool faster) {
  const double speed = e.prompter.settings.speed;
  const bool enabled = faster ? record::faster_enabled(speed) : record::slower_enabled(speed);
  const std::string id = faster ? "prompter-speed-up" : "prompter-speed-down";
  ui::Div button = controls::stepper_button(id, faster, enabled, 28);
  if (enabled) {
    button.on_click(on_editor<ui::ClickEvent>(weak, [faster](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
      ed.prompter_tweak(prompter::Tweak{prompter::Tweak::Speed{faster ? 1 : -1}}, cx);
      cx.notify();
    }));
  }
  return controls::tip(marked(std::move(button.relative()), id, e), faster ? "Faster" : "Slower");
}

ui::Div prompter_strip(Editor& e, const Weak& weak) {
  const record::PlayButton play = record::play_button(play_facts(e));
  const std::optional<ControlState> pinned = pinned_unless(play.enabled);
  ui::Div button =
      ui::div()
          .id("prompter-play")
          .group(std::string(controls::kBezelGroup))
          .relative()
          .flex()
          .items_center()
          .justify_center()
          .size(30)
          .rounded(7)
          .child(controls::face_icon(play.pause_icon ? "icons/pause.svg" : "icons/play.svg", kPlay, pinned).size(14));
  button = controls::dressed(std::move(button), kPlay, pinned);
  if (play.enabled) {
    button.on_click(on_editor<ui::ClickEvent>(weak, [](Editor& ed, ui::Window&, ui::Context<Editor>& cx) {
      ed.prompter.room.send(record::play_click(ed.prompter.room.state));
      cx.notify();
    }));
  }
  ui::Div strip =
      ui::div().flex().flex_row().flex_none().items_center().h(34).padding_x(2).gap(2).rounded(10).border(1);
  strip = controls::live(kStrip, ControlState::rest).paint(std::move(strip));
  strip.child(controls::tip(marked(std::move(button), "prompter-play", e), play.tip));
  strip.child(speed_step(e, weak, false));
  strip.child(ui::div()
                  .min_w(52)
                  .text_center()
                  .font_family(std::string(fonts::kMonospaceFamily))
                  .text_size(12.5f)
                  .text_colour(ui::rgb(0xEDEDED))
                  .child(ui::text(::corvelin::prompter::speed_text(e.prompter.settings.speed))));
  strip.child(speed_step(e, weak, true));
  return strip;
}

}  // namespace

namespace rec_room_view {

ui::Div record_pill(std::string id, std::string label, bool square, std::optional<ControlState> pinned) {
  ui::Div pill = ui::div()
                     .id(std::move(id))
                     .relative()
                     .flex()
                     .flex_row()
                     .flex_none()
                     .items_center()
                     .justify_center()
                     .content_center()
                     .min_w(136)
                     .h(54)
                     .padding_x(22)
                     .gap(12)
                     .rounded(17)
                     .font_weight(700)
                     .text_size(17)
                     .text_colour(ui::rgb(0xFFFFFF))
                     .child(ui::div().size(12).flex_none().rounded(square ? 3 : 9999).bg(ui::rgb(0xFFFFFF)))
                     .child(ui::text(std::move(label)));
  return controls::dressed(std::move(pill), kPill, pinned);
}

ui::Div knob_divider() { return ui::div().w(1).h(28).flex_none().bg(ui::rgb(0x181818)); }

}  // namespace rec_room_view

namespace {

// The Record/Stop button for the take's phase.
ui::AnyElement record_button(Editor& e, ui::Context<Editor>& cx) {
  const record::RecordFace face = record::record_face(e.record.phase, record::recording_allowed(e.record_warnings()));
  ui::Div pill = rec_room_view::record_pill(face.id, face.label, face.square, pinned_unless(face.live));
  if (face.action != record::BarAction::none) {
    const bool stop = face.action == record::BarAction::stop;
    pill.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [stop](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
      if (stop) {
        ed.record_stop(c);
      } else {
        ed.record_request(true, c);
      }
      c.notify();
    }));
  }
  pill = marked(std::move(pill), face.id, e);
  if (!face.tip.empty()) pill = controls::tip(std::move(pill), face.tip);
  if (!face.pulsing) return ui::AnyElement(std::move(pill));
  return controls::pulsing(std::move(pill), ui::ElementId("rec-stop-pulse"), true);
}

// One rolling tool; `index`, its place among the tools shown, staggers their entrance.
ui::AnyElement rolling_tool(Editor& e, const record::ToolView& tool, unsigned index, ui::Context<Editor>& cx) {
  const std::optional<ControlState> pinned = pinned_unless(tool.enabled);
  ui::Div button = ui::div()
                       .id(tool.id)
                       .group(std::string(controls::kBezelGroup))
                       .relative()
                       .flex()
                       .items_center()
                       .justify_center()
                       .size(40)
                       .rounded(12)
                       .child(controls::face_icon(tool.icon, kTool, pinned).size(18));
  button = controls::dressed(std::move(button), kTool, pinned);
  if (tool.enabled) {
    const record_view::RecordVerb verb = verb_of(tool.tool);
    button.on_click(
        on_editor<ui::ClickEvent>(cx.weak_entity(), [verb](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
          ed.record_verb(verb, c);
          c.notify();
        }));
  }
  ui::Div column = ui::div()
                       .relative()
                       .flex()
                       .flex_col()
                       .items_center()
                       .w(56)
                       .gap(5)
                       .child(controls::tip(marked(std::move(button), tool.id, e), tool.hint))
                       .child(ui::text(tool.label).text_size(10.5f).text_colour(ui::rgb(0xA1A1A1)));
  const bool reduced = motion::reduce_motion();
  ui::Animation entrance(reduced ? 0.12 : 0.32);
  if (!reduced) entrance = std::move(entrance).with_easing(motion::ease_out_cubic);
  return ui::AnyElement(ui::with_animation(ui::ElementId(fmt::format("rec-tool-in-{}", tool.id)), std::move(column),
                                           std::move(entrance), [index, reduced](ui::Div&& d, float t) {
                                             const record::ToolEntrance at = record::tool_entrance(index, t, reduced);
                                             return std::move(d).opacity(at.opacity).top(at.below);
                                           }));
}

}  // namespace

ui::AnyElement Editor::rec_bar(bool folded, ui::Context<Editor>& cx) {
  rec_room.bar_folded = folded;
  const Weak weak = cx.weak_entity();

  ui::Div left = ui::div().flex().flex_row().flex_grow().flex_shrink().flex_basis(0).min_w(0).items_center().gap(6);
  left.child(rec_knob(record::Knob::screen, folded, cx));
  left.child(rec_room_view::knob_divider());
  left.child(rec_knob(record::Knob::camera, folded, cx));
  left.child(rec_room_view::knob_divider());
  left.child(rec_knob(record::Knob::mic, folded, cx));

  std::vector<record::ToolView> tools;
  if (record.phase == Phase::rolling && record.recorder) {
    tools = record::rolling_tools(record.recorder->state(), record.recorder->elapsed().has_value());
  }
  ui::Div centre = ui::div().flex().flex_row().flex_none().items_center().gap(14).padding_x(24);
  if (record.phase == Phase::idle) centre.child(countdown_toggle(*this, weak));
  unsigned index = 0;
  for (const record::ToolView& tool : tools) {
    if (tool.first_group) centre.child(rolling_tool(*this, tool, index++, cx));
  }
  centre.child(record_button(*this, cx));
  centre.child(take_clock_of(*this));
  for (const record::ToolView& tool : tools) {
    if (!tool.first_group) centre.child(rolling_tool(*this, tool, index++, cx));
  }

  ui::Div right = ui::div()
                      .flex()
                      .flex_row()
                      .flex_grow()
                      .flex_shrink()
                      .flex_basis(0)
                      .min_w(0)
                      .items_center()
                      .justify_end()
                      .gap(4)
                      .child(rec_knob(record::Knob::script, folded, cx))
                      .child(rec_knob(record::Knob::prompter, folded, cx))
                      .child(ui::div().margin_left(6).child(prompter_strip(*this, weak)));

  return ui::AnyElement(marked(ui::div()
                                   .id("rec-bar")
                                   .relative()
                                   .flex()
                                   .flex_row()
                                   .flex_none()
                                   .items_center()
                                   .w_full()
                                   .h(100)
                                   .padding_x(18)
                                   .bg(ui::rgb(0x111111))
                                   .border_top(1)
                                   .border_colour(ui::rgb(0x181818))
                                   .child(std::move(left))
                                   .child(std::move(centre))
                                   .child(std::move(right)),
                               "rec-bar", *this));
}

}  // namespace corvelin::app::editor
