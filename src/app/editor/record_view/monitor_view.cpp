// The hear-yourself monitor: started, fed and stopped as the room's state asks, with the speakers guard and the
// Before hold, and its rows for the microphone menu and the inputs column.

#include <cmath>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "app/controls/buttons.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/editor/record_view/live_capture.h"
#include "app/editor/record_view/monitor_view.h"
#include "app/editor/rooms/view_parts.h"
#include "app/record/monitor.h"
#include "core/log/log.h"
#include "core/params/debug_text.h"
#include "ui/core/app.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor {
namespace {

namespace feedback = ::corvelin::record::feedback;

// Each handler below changes MonitorState, saves what belongs in the settings, then calls
// monitor_tick, which compares what the state asks for with what runs and stops, starts or feeds
// the feedback::Monitor to match. Microphone samples take another path: a forwarder left in the
// live capture passes them to whatever tap the shared MonitorTapSlot holds, so monitors come and
// go without touching the capture. The slot's lock guards each change of that tap. The rows and
// the dump read the state through room_monitor_of and change nothing.
std::optional<record::KitChain> room_kit_chain(const Editor& e) {
  const std::optional<record::Shown>& shown = e.room_kit.shown;
  if (!shown) return std::nullopt;
  if (const auto* chosen = std::get_if<record::shown::Chosen>(&shown->value))
    return record::KitChain::of(chosen->version);
  // A project without a pinned version falls through to nullopt, and the monitor then runs without
  // a kit chain.
  if (const auto* project = std::get_if<record::shown::Project>(&shown->value); project && project->pinned) {
    return record::KitChain::of(*project->pinned);
  }
  return std::nullopt;
}

// Nullopt means that no kit chain is to be heard: none is known, or its switch is off.
// monitor_tick then uses the default plan and lets no Before hold through.
std::optional<feedback::MonitorPlan> monitor_plan(const Editor& e, const std::optional<record::KitChain>& kit) {
  if (!kit || !e.monitor_state.through_kit) return std::nullopt;
  return feedback::MonitorPlan::through(kit->chain, e.monitor_state.denoise);
}

// True while the monitor is switched on but the last output read was speakers nobody has accepted
// yet. An output that couldn't be read doesn't hold it back. With {"Built-in Speakers", true},
// hear_yourself on and speakers_allowed off, this is true until a click accepts them.
bool speakers_hold_back(const MonitorState& m) {
  return m.hear_yourself && m.output && m.output->second && !m.speakers_allowed;
}

// What the rows show of a report: its kind, its two flags and a running chain's delay in whole milliseconds.
std::tuple<feedback::MonitorMode, bool, bool, long long> shown_of_report(
    const std::optional<feedback::MonitorReport>& r) {
  // A missing report compares equal to a raw one with no flags and no delay, so going from one to
  // the other redraws nothing.
  if (!r) return {feedback::MonitorMode::raw, false, false, -1};
  // Rounding keeps small jitter from redrawing the rows: 40.2 and 40.4 both give 40. A chain
  // without a delay gives -1, which stays distinct from a delay of 0.
  const long long delay = r->delay ? std::llround(r->delay->first) : -1;
  return {r->mode, r->before, r->denoise_skipped, delay};
}

// Installs the forwarder on its own short-lived thread, which is the one that waits for the capture's lock.
void install_forwarder(const std::shared_ptr<LiveCapture>& live, const std::shared_ptr<MonitorTapSlot>& slot) {
  // The function owns a share of the slot, so the slot outlives any capture that still holds the
  // forwarder.
  auto forward = std::make_shared<const std::function<void(std::span<const float>, Time)>>(
      [slot](std::span<const float> samples, Time time) {
        // The lock is held for the whole call into the tap. Whoever takes it to clear the slot
        // therefore knows that no sample is still being handed over.
        std::lock_guard hold(slot->lock);
        if (slot->tap) (*slot->tap)(samples, time);
      });
  try {
    // The detached thread keeps its own shares of the capture and the forwarder, because the
    // caller doesn't wait for it and may let go of both first.
    std::thread([live, forward]() mutable {
      std::lock_guard hold(live->lock);
      live->live.set_monitor_tap(std::move(forward));
    }).detach();
  } catch (const std::system_error& error) {
    // Failing to create the thread is logged and goes no further; the rest of the tick still runs.
    log::diagnostic(fmt::format("the monitor's forwarder couldn't be installed: {}", error.what()));
  }
}

void switch_said(const char* what, bool value) { log::diagnostic(fmt::format("monitor {} {}", what, value)); }

// Builds one switch line: label, optional detail, then a knob whose colour is the sign of on or
// off. The click handler holds the editor weakly, so a row left in an old frame doesn't keep it
// alive.
ui::Div switch_row(Editor& e, const std::string& id, const std::string& label, std::optional<std::string> detail,
                   bool on, void (Editor::*click)(ui::Context<Editor>&), ui::Context<Editor>& cx) {
  ui::Div knob = ui::div().w(26).h(14).rounded(9999).flex_none().bg(ui::rgb(on ? 0x2FD17A : 0x262626));
  ui::Div row = ui::div()
                    .id(id)
                    .relative()
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(8)
                    .padding_y(6)
                    .padding_x(10)
                    .text_size(12)
                    .child(ui::div().flex_1().min_w(0).text_colour(ui::rgb(0xD4D4D4)).child(ui::text(label)));
  if (detail) row.child(ui::text(*detail).text_size(11).text_colour(ui::rgb(0x8A8A8A)));
  row.child(std::move(knob));
  row.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(),
                                         [click](Editor& ed, ui::Window&, ui::Context<Editor>& c) { (ed.*click)(c); }));
  return marked(std::move(row), id, e);
}

}  // namespace

// Safe to call again with nothing changed: it then only passes the plan and the hold on and reads
// the report. The order matters: the output is read before the speakers guard is judged, and
// stopping comes before starting.
void Editor::monitor_tick(ui::Context<Editor>& cx) {
  MonitorState& m = monitor_state;
  const bool in_room = room == Room::recording;
  if (!in_room) {
    // Leaving the room forgets that the output was read, so the next visit reads it anew.
    m.output_read = false;
  } else if (!m.output_read) {
    // Set before reading, so one visit reads the output once here even when the answer is nullopt.
    m.output_read = true;
    m.output = m.read_output ? m.read_output() : feedback::default_output();
    log::diagnostic(fmt::format("monitor output {} (speakers {})",
                                debug_optional(m.output ? std::optional<std::string>(m.output->first) : std::nullopt),
                                m.output && m.output->second));
    cx.notify();
  }
  const std::optional<record::KitChain> kit = room_kit_chain(*this);
  const std::optional<feedback::MonitorPlan> plan = monitor_plan(*this, kit);
  // A failed start keeps this false until monitor_click_hear clears the flag; otherwise each tick
  // would try the device again.
  const bool should_run = in_room && live_state.shown.mic && m.hear_yourself && !speakers_hold_back(m) && !m.failed;
  // The forwarder goes in once for each new capture object; tap_live remembers which one has it.
  if (live && live != m.tap_live) {
    m.tap_live = live;
    install_forwarder(live, m.tap_slot);
  }
  if (!should_run && m.monitor) {
    // Moved out first, so the state already says that nothing runs while the old monitor is still
    // being halted.
    feedback::Monitor running = std::move(*m.monitor);
    m.monitor.reset();
    {
      // The tap is cleared before the halt. Once this lock is released, later samples find an
      // empty slot and none reaches the halting monitor.
      std::lock_guard hold(m.tap_slot->lock);
      m.tap_slot->tap.reset();
    }
    m.report.reset();
    m.message.reset();
    log::diagnostic("monitor stops");
    // Halting happens in the background so that the interface doesn't wait for it; the task owns
    // the monitor until then.
    auto stopping = cx.app().background().spawn(
        [running = std::make_shared<feedback::Monitor>(std::move(running))]() mutable { running->halt(); });
    (void)stopping;
    cx.notify();
  }
  // A changed plan doesn't come through here: the running monitor is given it by set_plan below.
  if (should_run && !m.monitor) {
    const feedback::MonitorOutput output = feedback::MonitorOutput::from_environment();
    log::diagnostic(fmt::format("monitor starts to {}", output.describe()));
    const feedback::MonitorPlan start_plan = plan.value_or(feedback::MonitorPlan{});
    Result<feedback::Monitor, std::string> started =
        m.start ? m.start(output, start_plan)
                : feedback::Monitor::start(output, start_plan, feedback::voice_chain_factory());
    if (!started) {
      log::diagnostic(fmt::format("the monitor couldn't start: {}", started.error()));
      m.error = started.error();
      // The error stays for the rows and the flag blocks further attempts.
      m.failed = true;
    } else {
      {
        std::lock_guard hold(m.tap_slot->lock);
        // The tap is taken here because the next step moves the monitor out of started.
        m.tap_slot->tap = started->tap();
      }
      m.monitor.emplace(std::move(*started));
      ++m.starts;
      m.error.reset();
      m.message.reset();
    }
    cx.notify();
  }
  if (m.monitor) {
    m.monitor->set_plan(plan.value_or(feedback::MonitorPlan{}));
    // Before is passed on only with a plan: without a kit chain there is nothing to compare the
    // raw microphone with, even while the key is held.
    m.monitor->set_before(plan ? m.before_held : false);
    feedback::MonitorReport report = m.monitor->report();
    // A fallback is told in preference to an error when the report has both.
    const std::optional<std::string> message = report.fell_back ? report.fell_back : report.error;
    // Remembering the last message logs it once, however many ticks repeat it. Clearing it below
    // lets the same text be said again if it comes back.
    if (message && message != m.message) {
      log::diagnostic(fmt::format("monitor: {}", *message));
      m.message = message;
      cx.notify();
    } else if (!message) {
      m.message.reset();
    }
    // Compared before the old report is overwritten on the next step.
    if (shown_of_report(m.report) != shown_of_report(report)) cx.notify();
    m.report = std::move(report);
  }
}

// Reads the output afresh, since it may have changed since the room was entered, and then decides
// what the click means. The test's sequence of speakers and a monitor on from the settings goes
// through the first branch: the click accepts them and leaves it on.
void Editor::monitor_click_hear(ui::Context<Editor>& cx) {
  MonitorState& m = monitor_state;
  m.output = m.read_output ? m.read_output() : feedback::default_output();
  const bool speakers = m.output && m.output->second;
  if (m.hear_yourself && m.output) {
    // The row looks switched off while the guard holds it back, so this click means hear it
    // anyway, not turn it off.
    if (speakers && !m.speakers_allowed) {
      m.speakers_allowed = true;
    } else {
      m.hear_yourself = false;
      m.speakers_allowed = false;
      m.before_held = false;
    }
  } else {
    // Reached when it was off, or when the output is unknown and there is no guard to settle.
    m.hear_yourself = !m.hear_yourself;
    if (m.hear_yourself) {
      // Turning it on accepts the speakers in use now. On headphones this stays false, so speakers
      // found by a later read hold the monitor back.
      m.speakers_allowed = speakers;
    } else {
      m.speakers_allowed = false;
      m.before_held = false;
    }
  }
  // A click is a fresh request, so the tick below may try to start again after a failure.
  m.failed = false;
  m.error.reset();
  // The switch is saved but the acceptance of the speakers isn't.
  settings.recordMonitor = m.hear_yourself;
  save_settings();
  log::diagnostic(
      fmt::format("monitor {} (anyway {}, speakers {})", m.hear_yourself ? "on" : "off", m.speakers_allowed, speakers));
  monitor_tick(cx);
  cx.notify();
}

// A running monitor isn't restarted: the tick hands it the new plan, or the default one when the
// chain is off.
void Editor::monitor_click_chain(ui::Context<Editor>& cx) {
  monitor_state.through_kit = !monitor_state.through_kit;
  settings.recordMonitorChain = monitor_state.through_kit;
  save_settings();
  switch_said("through the chain", monitor_state.through_kit);
  monitor_tick(cx);
  cx.notify();
}

void Editor::monitor_click_denoise(ui::Context<Editor>& cx) {
  monitor_state.denoise = !monitor_state.denoise;
  settings.recordMonitorDenoise = monitor_state.denoise;
  save_settings();
  switch_said("denoise", monitor_state.denoise);
  monitor_tick(cx);
  cx.notify();
}

void Editor::monitor_before_press(bool by_key, ui::Context<Editor>& cx) {
  MonitorState& m = monitor_state;
  // The first press owns the hold. A repeating key, or a press of the other kind, must not change
  // before_by_key, or the wrong release would end it.
  if (m.before_held) return;
  m.before_held = true;
  m.before_by_key = by_key;
  log::diagnostic(fmt::format("monitor Before {}", by_key ? "held (key)" : "held (button)"));
  monitor_tick(cx);
  cx.notify();
}

void Editor::monitor_before_release(bool by_key, ui::Context<Editor>& cx) {
  MonitorState& m = monitor_state;
  // A hold is ended only by what made it: the key's by the key, the button's by the mouse.
  if (!m.before_held || m.before_by_key != by_key) return;
  m.before_held = false;
  m.before_by_key = false;
  log::diagnostic("monitor Before let go");
  monitor_tick(cx);
  cx.notify();
}

// The prefix keeps the ids of two copies of these rows apart: "in-" gives "in-rec-monitor" and
// "in-rec-monitor-chain".
std::vector<ui::AnyElement> Editor::monitor_rows(const std::string& prefix, ui::Context<Editor>& cx) {
  const MonitorState& m = monitor_state;
  const std::string first = fmt::format("{}rec-monitor", prefix);
  const bool held_back = speakers_hold_back(m);
  const std::optional<record::KitChain> kit = room_kit_chain(*this);
  std::vector<ui::AnyElement> rows;
  // Held back, the row shows an off knob and the word Speakers although hear_yourself is set,
  // which matches what a click then does.
  ui::Div hear =
      switch_row(*this, first, "Hear yourself", held_back ? std::optional<std::string>("Speakers") : std::nullopt,
                 m.hear_yourself && !held_back, &Editor::monitor_click_hear, cx);
  // The wider left padding makes room for the icon, which is placed absolutely inside the relative
  // row.
  hear.padding_left(18).child(
      ui::div().absolute().top(9).left(-2).child(controls::icon("icons/headphones.svg", ui::rgb(0x8A8A8A)).size(12)));
  rows.emplace_back(std::move(hear));
  const bool chain_row = m.hear_yourself && !held_back && kit;
  if (chain_row) {
    rows.emplace_back(switch_row(*this, first + "-chain", "Through the kit's voice", std::nullopt, m.through_kit,
                                 &Editor::monitor_click_chain, cx));
    // Offered only when the kit's chain has an active denoise step, since the switch would change
    // nothing otherwise.
    if (m.through_kit && kit->chain.active(VoiceStepKind::denoise)) {
      rows.emplace_back(switch_row(*this, first + "-denoise", "Denoise on the monitor", std::string("40 ms"), m.denoise,
                                   &Editor::monitor_click_denoise, cx));
    }
    if (m.through_kit) {
      const std::string id = first + "-before";
      const auto weak = cx.weak_entity();
      ui::Div before = ui::div()
                           .id(id)
                           .relative()
                           .margin_y(4)
                           .margin_x(10)
                           .padding_y(5)
                           .padding_x(10)
                           .rounded(8)
                           .border(1)
                           .border_colour(ui::rgb(0x262626))
                           .text_size(12)
                           .text_colour(ui::rgb(0xD4D4D4))
                           .child(ui::text(m.before_held ? "Before: raw mic" : "Hold for Before (H)"));
      // Passes false for by_key, so the mouse's release is what ends this hold. Stopping
      // propagation keeps the press from whatever lies beneath.
      before.on_mouse_down(ui::MouseButton::left, [weak](const ui::MouseDownEvent&, ui::Window& window) {
        window.stop_propagation();
        (void)weak.update([](Editor& ed, ui::Context<Editor>& c) { ed.monitor_before_press(false, c); });
      });
      before.on_mouse_up(ui::MouseButton::left, [weak](const ui::MouseUpEvent&, ui::Window&) {
        (void)weak.update([](Editor& ed, ui::Context<Editor>& c) { ed.monitor_before_release(false, c); });
      });
      rows.emplace_back(marked(std::move(before), id, *this));
    }
  }
  const record::RoomMonitor shown = room_monitor_of(m);
  const std::vector<std::string> lines = shown.lines(kit, live_state.shown.mic.has_value());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Numbered by position, as the lines have no ids of their own and their count varies.
    const std::string id = fmt::format("{}-line-{}", first, i);
    rows.emplace_back(marked(ui::div()
                                 .id(id)
                                 .padding_x(10)
                                 .padding_bottom(4)
                                 .text_size(11)
                                 .text_colour(ui::rgb(0x8A8A8A))
                                 .child(ui::text(lines[i])),
                             id, *this));
  }
  return rows;
}

// A plain copy that both the rows and the dump go through, so they can't disagree about the state.
// With no output read, the name and the speakers flag keep their defaults.
record::RoomMonitor room_monitor_of(const MonitorState& m) {
  record::RoomMonitor shown;
  shown.report = m.report;
  if (m.output) {
    shown.output = m.output->first;
    shown.speakers = m.output->second;
  }
  shown.note = m.message;
  shown.error = m.error;
  shown.starts = m.starts;
  shown.on = m.hear_yourself;
  shown.through_chain = m.through_kit;
  shown.denoise = m.denoise;
  shown.anyway = m.speakers_allowed;
  shown.before = m.before_held;
  return shown;
}

// The count of device opens comes from the feedback code's own counter, not from this editor's
// state.
std::string monitor_dump(const Editor& e) {
  return fmt::format("{} device-opens {}",
                     room_monitor_of(e.monitor_state).describe(room_kit_chain(e), e.live_state.shown.mic.has_value()),
                     feedback::device_opens().load());
}

}  // namespace corvelin::app::editor
