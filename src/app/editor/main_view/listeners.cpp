#include "app/editor/main_view/listeners.h"
#include "app/editor/auto_zoom_host_of.h"
#include "app/editor/export_sheet_host_of.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <typeindex>
#include <utility>

#include <fmt/format.h>

#include "app/editor/actions/actions.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/main_view/kit_editor_host.h"
#include "app/editor/main_view/transport_keys.h"
#include "app/editor/menus/set_menus.h"
#include "app/editor/open_project.h"
#include "app/editor/overlays/recovery_first_run.h"
#include "app/host/engine_host.h"
#include "app/player/player.h"
#include "app/shell/model/motion.h"
#include "app/shell/model/product_name.h"
#include "ui/core/app.h"
#include "ui/core/context.h"
#include "ui/desktop/window_calls.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using Cx = ui::Context<Editor>;
using Instant = std::chrono::steady_clock::time_point;

Instant now_of(Cx& cx) { return cx.app().dispatcher().now(); }

void redraw(Cx& cx) { cx.notify(); }

// The body each action's listener runs; the primary template does nothing, for an action no listener takes.
template <class A>
void on(Editor&, ui::Window*, Cx&) {}

// The transport keys act on the open project's player from the frame it shows; without one they do nothing.
void transport_key(Editor& e, TransportKey key, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open || !open->player || !open->player->composition()) return;
  player::Player& player = *open->player;
  const Time shown = player::Player::current_time(player.transport());
  *open->playhead_cell = shown;
  const FrameRate rate = open->snapshot ? open->snapshot->settings.frameRate : FrameRate{};
  const Time frame = rate.positive() ? rate.frame_duration() : Time{};
  press(key, PlayerKeys{player.transport(), shown, frame, player.composition()->duration, *player.playhead()});
  cx.notify();
}

using namespace actions;

// Rooms.
template <>
void on<ShowRecordRoom>(Editor& e, ui::Window*, Cx& cx) {
  e.set_room(Room::recording, cx);
}

template <>
void on<ShowEditRoom>(Editor& e, ui::Window*, Cx& cx) {
  e.set_room(Room::editing, cx);
}

template <>
void on<CancelCountdown>(Editor& e, ui::Window*, Cx& cx) {
  // An open dropdown takes the Escape first; the count goes on.
  if (e.rec_room.menu) {
    e.rec_room.menu.reset();
    redraw(cx);
    return;
  }
  if (e.record.phase == record::Phase::counting) e.record_stop(cx);
}

// The take: Record now starts at once (no count-down) in the Recording room, or stops what counts or rolls;
// the rolling verbs go to the take.
template <>
void on<RecordNow>(Editor& e, ui::Window*, Cx& cx) {
  if (e.room != Room::recording) return;
  if (e.record.phase == record::Phase::idle) {
    if (std::optional<std::string> reason = e.record_check()) {
      e.record.problem = std::move(reason);
      redraw(cx);
      return;
    }
    e.record_begin(cx);
  } else if (e.record.phase == record::Phase::counting || e.record.phase == record::Phase::rolling) {
    e.record_stop(cx);
  }
}
template <>
void on<RecordPauseResume>(Editor& e, ui::Window*, Cx& cx) {
  e.record_verb(record_view::RecordVerb::pause_resume, cx);
}
template <>
void on<RecordChapter>(Editor& e, ui::Window*, Cx& cx) {
  e.record_verb(record_view::RecordVerb::chapter, cx);
}
template <>
void on<RecordRetake>(Editor& e, ui::Window*, Cx& cx) {
  e.record_verb(record_view::RecordVerb::retake, cx);
}
template <>
void on<RecordMarker>(Editor& e, ui::Window*, Cx& cx) {
  e.record_verb(record_view::RecordVerb::marker, cx);
}

// Panels and the application.
template <>
void on<ToggleAgent>(Editor& e, ui::Window*, Cx& cx) {
  const Instant now = now_of(cx);
  const float from = agent_width_at(e.agent, now, motion::reduce_motion());
  e.agent.open = !e.agent.open;
  e.agent.animation_from = from;
  e.agent.animation_start = now;
  e.settings.agentPanel = e.agent.open;
  e.save_settings();
  e.ensure_agent(cx);
  redraw(cx);
}

// The Library's tab shortcuts: each is a click on its rail button.
template <>
void on<LibraryMedia>(Editor& e, ui::Window*, Cx& cx) {
  rail_click(e, library_tabs::Tab::Media, cx);
}
template <>
void on<LibraryScript>(Editor& e, ui::Window*, Cx& cx) {
  rail_click(e, library_tabs::Tab::Script, cx);
}
template <>
void on<LibraryText>(Editor& e, ui::Window*, Cx& cx) {
  rail_click(e, library_tabs::Tab::Text, cx);
}
template <>
void on<LibraryEffects>(Editor& e, ui::Window*, Cx& cx) {
  rail_click(e, library_tabs::Tab::Effects, cx);
}
template <>
void on<LibraryGraphics>(Editor& e, ui::Window*, Cx& cx) {
  rail_click(e, library_tabs::Tab::Graphics, cx);
}
template <>
void on<LibraryAudio>(Editor& e, ui::Window*, Cx& cx) {
  rail_click(e, library_tabs::Tab::Audio, cx);
}
template <>
void on<LibraryBrands>(Editor& e, ui::Window*, Cx& cx) {
  rail_click(e, library_tabs::Tab::Brands, cx);
}
template <>
void on<ImportKit>(Editor& e, ui::Window*, Cx& cx) {
  KitEditorHostOf host(e, cx);
  e.kit_editor.brands_import_choose(host);
}

// Ctrl+E, File › Export… and the top bar's Export button.
template <>
void on<ToggleExport>(Editor& e, ui::Window* window, Cx& cx) {
  ExportSheetHostOf host(e, cx);
  e.export_sheet.toggle(window, host);
}

template <>
void on<ToggleSettings>(Editor& e, ui::Window* window, Cx& cx) {
  e.toggle_settings(window, cx);
}

template <>
void on<CheckForUpdates>(Editor& e, ui::Window*, Cx& cx) {
  e.check_for_updates(cx);
}

template <>
void on<SettingsSearch>(Editor& e, ui::Window*, Cx& cx) {
  if (!e.settings_ui.dialog.open) return;
  e.settings_ui.focus_search = true;
  redraw(cx);
}

template <>
void on<Open>(Editor& e, ui::Window*, Cx& cx) {
  e.open_dialog(cx);
}

template <>
void on<CloseProject>(Editor& e, ui::Window* window, Cx& cx) {
  // The menus lose their steps only when a project was open: with none they already have none.
  if (e.close_project()) set_menus(std::nullopt, std::nullopt, cx.app());
  e.refresh_library();
  if (ui::Window* titled = window ? window : e.window.get()) ui::set_window_title(*titled, kProductName);
  redraw(cx);
}

// The library rail's keys; before the rail's first draw it has no handles and only redraws.
template <>
void on<FocusLibraryRail>(Editor& e, ui::Window* window, Cx& cx) {
  const std::size_t index = static_cast<std::size_t>(e.library_view.library.group);
  if (window && index < e.library_view.library.rail_focus.size())
    e.library_view.library.rail_focus[index].focus(*window);
  redraw(cx);
}
template <>
void on<RailNext>(Editor& e, ui::Window* window, Cx& cx) {
  with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
    view.step_rail(1, window, host);
  });
}
template <>
void on<RailPrevious>(Editor& e, ui::Window* window, Cx& cx) {
  with_library(e, cx, [&](library_view::LibraryView& view, library_view::LibraryHost& host) {
    view.step_rail(-1, window, host);
  });
}
// Enter or space on a rail button is its click; elsewhere nothing.
template <>
void on<RailActivate>(Editor& e, ui::Window* window, Cx& cx) {
  if (!window) return;
  if (const std::optional<library_tabs::Tab> tab = e.library_view.library.focused_rail(*window))
    rail_click(e, *tab, cx);
}

template <>
void on<RailLeave>(Editor& e, ui::Window* window, Cx& cx) {
  if (window) e.focus.focus(*window);
  redraw(cx);
}

// Editing.
template <>
void on<SelectTool>(Editor& e, ui::Window*, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  open->timeline.tool = timeline::Tool::Select;
  redraw(cx);
}

template <>
void on<BladeTool>(Editor& e, ui::Window*, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  open->timeline.tool = timeline::Tool::Blade;
  redraw(cx);
}

template <>
void on<ToggleSnap>(Editor& e, ui::Window*, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  open->timeline.snap = !open->timeline.snap;
  e.settings.timelineSnap = open->timeline.snap;
  e.save_settings();
  redraw(cx);
}

template <>
void on<DeleteSelection>(Editor& e, ui::Window*, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  // Selected transcript words go first; without any, the timeline's selection.
  if (e.cut_words(cx)) return;
  e.perform(open->timeline.delete_selection(now_of(cx)), cx);
  redraw(cx);
}

template <>
void on<SplitAtPlayhead>(Editor& e, ui::Window*, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  e.perform(open->timeline.split_at_playhead(*open->playhead_cell, now_of(cx)), cx);
  redraw(cx);
}

template <>
void on<AddZoom>(Editor& e, ui::Window*, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  e.perform(open->timeline.add_at_playhead(timeline::BlockKind::Zoom, now_of(cx)), cx);
  redraw(cx);
}

template <>
void on<AddLayout>(Editor& e, ui::Window*, Cx& cx) {
  OpenProject* open = e.state.open_project();
  if (!open) return;
  e.perform(open->timeline.add_at_playhead(timeline::BlockKind::Layout, now_of(cx)), cx);
  redraw(cx);
}

template <>
void on<AutoZoom>(Editor& e, ui::Window*, Cx& cx) {
  AutoZoomHostOf host(e, cx);
  e.auto_zoom.toggle(host);
  redraw(cx);
}

// The play button's step too.
template <>
void on<PlayPause>(Editor& e, ui::Window*, Cx& cx) {
  e.play_pause(cx);
}

#define CORVELIN_TRANSPORT(Action, key)               \
  template <>                                         \
  void on<Action>(Editor & e, ui::Window*, Cx & cx) { \
    transport_key(e, TransportKey::key, cx);          \
  }
CORVELIN_TRANSPORT(ShuttleBack, shuttle_back)
CORVELIN_TRANSPORT(Stop, stop)
CORVELIN_TRANSPORT(ShuttleForward, shuttle_forward)
CORVELIN_TRANSPORT(FrameBack, frame_back)
CORVELIN_TRANSPORT(FrameForward, frame_forward)
CORVELIN_TRANSPORT(GoToStart, go_to_start)
CORVELIN_TRANSPORT(GoToEnd, go_to_end)
#undef CORVELIN_TRANSPORT

template <>
void on<Undo>(Editor& e, ui::Window*, Cx& cx) {
  e.undo(cx);
}

template <>
void on<Redo>(Editor& e, ui::Window*, Cx& cx) {
  e.redo(cx);
}

template <>
void on<ModeEdit>(Editor& e, ui::Window*, Cx& cx) {
  e.set_mode(Mode::edit, cx);
}
template <>
void on<ModeColour>(Editor& e, ui::Window*, Cx& cx) {
  e.set_mode(Mode::colour, cx);
}
template <>
void on<ModeSound>(Editor& e, ui::Window*, Cx& cx) {
  e.set_mode(Mode::sound, cx);
}
template <>
void on<ModeGraphics>(Editor& e, ui::Window*, Cx& cx) {
  e.set_mode(Mode::graphics, cx);
}

// A repeating key finds its hold already in place, and the guards make it do nothing.
template <>
void on<HoldBefore>(Editor& e, ui::Window*, Cx& cx) {
  if (e.room == Room::recording) {
    e.monitor_before_press(true, cx);
    return;
  }
  const bool held = e.before_hold != BeforeHold::released;
  if (e.mode == Mode::sound && !held) {
    e.set_before_hold(BeforeHold::by_key, cx);
  } else if (e.mode != Mode::sound && held) {
    e.set_before_hold(BeforeHold::released, cx);
  }
}

// Only "h" is looked at, whatever the modifiers; a hold made with a hold button is not ended here.
void key_up(Editor& e, const ui::KeyUpEvent& event, Cx& cx) {
  if (event.keystroke.key != "h") return;
  e.monitor_before_release(true, cx);
  if (e.before_hold == BeforeHold::by_key) e.set_before_hold(BeforeHold::released, cx);
}

// Escape closes the sheet on top that answers it, and goes no further.
void key_down(Editor& e, const ui::KeyDownEvent& event, ui::Window& window, Cx& cx) {
  // The menu button's menu lies over everything while it is open.
  if (e.menu_button_key(event, window, cx)) return;
  if (first_run_key(e, event, window, cx)) return;
  if (e.settings_key(event, window, cx)) return;
  if (e.agent_key(event, window, cx)) return;
  const bool bare_escape = event.keystroke.key == "escape" && event.keystroke.modifiers.none();
  // The Export sheet takes its Escape before anything else sees it: naming ends first, then the sheet.
  if (bare_escape && e.export_sheet.ui.sheet.open && e.state.is_open()) {
    window.stop_propagation();
    ExportSheetHostOf host(e, cx);
    (void)e.export_sheet.escape(&window, host);
    return;
  }
  if (e.library_view.new_project.sheet.open && bare_escape) {
    window.stop_propagation();
    with_library(e, cx, [&](auto& v, auto& h) { v.new_project_close(&window, h); });
  }
}

// A click that no element took gives the keys back to the editor's bindings, first committing the
// inspector's inline edit (or closing its font pick). The transcript word and a graphic's words keep
// their own edits.
void mouse_down(Editor& e, ui::Window& window, Cx& cx) {
  e.finish_field_edit(true, &window, cx);
  e.focus.focus(window);
}

using Body = void (*)(Editor&, ui::Window*, Cx&);

// Every action but Quit and ModeGraphics, in the order they go on the root.
// The format packs an X list differently on each pass, so this one stays as written.
// clang-format off
#define CORVELIN_LISTENED(X)                                                                                       \
  X(ShowRecordRoom) X(ShowEditRoom) X(RecordNow) X(RecordPauseResume) X(RecordChapter) X(RecordRetake)             \
  X(RecordMarker) X(CancelCountdown) X(ToggleAgent) X(LibraryMedia) X(LibraryScript) X(LibraryText)                \
  X(LibraryEffects) X(LibraryGraphics) X(LibraryAudio) X(LibraryBrands) X(FocusLibraryRail) X(RailNext)             \
  X(RailPrevious) X(RailActivate) X(RailLeave) X(ToggleExport) X(ToggleSettings) X(CheckForUpdates) X(ImportKit)    \
  X(SettingsSearch) X(Open) X(CloseProject) X(PlayPause) X(ShuttleBack) X(Stop) X(ShuttleForward) X(FrameBack)      \
  X(FrameForward) X(GoToStart) X(GoToEnd) X(SelectTool) X(BladeTool) X(ToggleSnap) X(DeleteSelection)              \
  X(SplitAtPlayhead) X(AddZoom) X(AutoZoom) X(AddLayout) X(Undo) X(Redo) X(ModeEdit) X(ModeColour) X(ModeSound)    \
  X(HoldBefore)
// clang-format on

}  // namespace

#define CORVELIN_LISTENED_NAME(Type) actions::Type::kName,
const std::array<std::string_view, 51> kListenedActions = {CORVELIN_LISTENED(CORVELIN_LISTENED_NAME)
                                                               actions::ModeGraphics::kName};
#undef CORVELIN_LISTENED_NAME

bool perform_action(const ui::Action& action, Editor& editor, ui::Window* window, ui::Context<Editor>& cx) {
#define CORVELIN_BODY(Type) {std::type_index(typeid(actions::Type)), &on<actions::Type>},
  static const std::map<std::type_index, Body> bodies = {CORVELIN_LISTENED(CORVELIN_BODY) CORVELIN_BODY(ModeGraphics)};
#undef CORVELIN_BODY
  const auto found = bodies.find(action.type());
  if (found == bodies.end()) return false;
  found->second(editor, window, cx);
  return true;
}

void key_released(Editor& editor, const ui::KeyUpEvent& event, ui::Context<Editor>& cx) { key_up(editor, event, cx); }

float agent_width_at(const agent::AgentUi& agent, Instant now, bool reduce_motion) {
  const float target = agent.open ? agent.width : 0.0f;
  if (!agent.animation_start || reduce_motion) return target;
  const double seconds = std::chrono::duration<double>(now - *agent.animation_start).count();
  // A clock that went back counts as the animation's start; NaN cannot come from the steady clock.
  const float t = static_cast<float>(std::clamp(seconds / 0.32, 0.0, 1.0));
  return agent.animation_from + (target - agent.animation_from) * motion::ease_out_cubic(t);
}

ui::Div listen(ui::Div root, ui::WeakEntity<Editor> editor) {
  root.capture_key_down([editor](const ui::KeyDownEvent& event, ui::Window& window) {
    // The kit sheet lies over everything and hears its Esc first; the keyboard it hands back moves once the
    // update is over, since a kit field that loses it commits through the editor.
    std::optional<ui::FocusHandle> refocus;
    (void)editor.update([&](Editor& e, Cx& cx) {
      KitEditorHostOf host(e, cx);
      refocus = e.kit_editor.kit_key(event, window, host);
      if (!refocus) key_down(e, event, window, cx);
    });
    if (refocus) refocus->focus(window);
  });
  // One listener for every action the root hears: the root is built each frame, and a listener each
  // would be fifty-odd allocations a frame. Each action's body is looked up by its type.
#define CORVELIN_LISTENED_TYPE(Type) actions::Type,
  root.on_actions<CORVELIN_LISTENED(CORVELIN_LISTENED_TYPE) actions::ModeGraphics>(
      [editor](const ui::Action& action, ui::Window& window) {
        (void)editor.update([&](Editor& e, Cx& cx) { (void)perform_action(action, e, &window, cx); });
      });
#undef CORVELIN_LISTENED_TYPE
  root.on_key_up([editor](const ui::KeyUpEvent& event, ui::Window&) {
    (void)editor.update([&](Editor& e, Cx& cx) { key_up(e, event, cx); });
  });
  root.on_mouse_down(ui::MouseButton::left, [editor](const ui::MouseDownEvent&, ui::Window& window) {
    (void)editor.update([&](Editor& e, Cx& cx) { mouse_down(e, window, cx); });
  });
  return root;
}

}  // namespace corvelin::app::editor
