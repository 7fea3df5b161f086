// The editor's side of the floating take panel: showing and hiding its window (opened on the first show at
// the place it was left), its model for the take's state, what its buttons do, and its refresh on every tick
// of the window task, which also remembers where the person dragged it.

#include <cmath>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/take_panel_view/take_panel_view.h"
#include "app/shell/model/menu_bar_model.h"
#include "core/log/log.h"
#include "ui/core/app.h"
#include "ui/desktop/window_calls.h"
#include "ui/platform/displays.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using record::Phase;
using take_panel::PanelButton;

// Gives nothing unless the setting holds exactly two finite numbers, so [12] or [12, NaN] counts
// as no saved place. The tick compares against this result too, so a malformed value is replaced
// once the panel has settled somewhere.
std::optional<std::pair<double, double>> saved_origin(const Settings& settings) {
  const auto& origin = settings.takePanelOrigin;
  if (!origin || origin->size() != 2 || !std::isfinite((*origin)[0]) || !std::isfinite((*origin)[1])) {
    return std::nullopt;
  }
  return std::pair{(*origin)[0], (*origin)[1]};
}

// Asked afresh at each opening, so the panel is placed by the displays connected now and not by
// those present when its origin was saved.
std::vector<take_panel::Frame> display_frames() {
  std::vector<take_panel::Frame> frames;
  for (const ui::ConnectedDisplay& display : ui::displays()) {
    frames.push_back(
        {display.bounds.origin.x, display.bounds.origin.y, display.bounds.size.width, display.bounds.size.height});
  }
  return frames;
}

// Called when there is no live window, with shown already true. If opening fails it sets shown
// back to false, so a later request to show tries again.
void open_panel(Editor& e, ui::Context<Editor>& cx) {
  const auto [x, y] = take_panel::place(saved_origin(e.settings), display_frames());
  ui::WindowOptions options;
  options.title = "Take controls";
  options.kind = ui::WindowKind::popup;
  options.size = {static_cast<float>(take_panel::kPanelWidth), static_cast<float>(take_panel::kPanelHeight)};
  options.origin = ui::Point{static_cast<float>(x), static_cast<float>(y)};
  options.on_top = true;
  // The keyboard focus stays where the person is working when the panel appears.
  options.focus = false;
  options.show = true;
  options.resizable = false;
  options.minimizable = false;
  // It floats with the person across virtual desktops: a take goes on when they switch desktop mid-take.
  options.every_desktop = true;
  // 33.333 ms between frames, or about 30 frames a second.
  options.min_frame_interval = ui::Delay::from_nanoseconds(33'333'000);
  ui::App& app = cx.app();
  ui::Entity<TakePanel> view = app.new_entity<TakePanel>([&](ui::Context<TakePanel>&) {
    return TakePanel(e.take_panel_model(app.dispatcher().now()), cx.weak_entity(), e.take_panel.marks);
  });
  auto opened = ui::open_window(app, std::move(options), view);
  if (!opened) {
    log::diagnostic(fmt::format("the take panel couldn't open: {}", opened.error()));
    e.take_panel.shown = false;
  } else {
    e.take_panel.window = *opened;
    // A weak handle, as is the panel's own handle to the editor, so neither keeps the other alive.
    e.take_panel.view.emplace(view.downgrade());
    log::diagnostic(fmt::format("take panel shown at {:.0f},{:.0f}", x, y));
  }
  cx.notify();
}

}  // namespace

void Editor::take_panel_set(bool show, ui::Context<Editor>& cx) {
  ui::Window* panel = take_panel.window.get();
  // The state can match while the window is gone; asking to show then opens a new one.
  if (show == take_panel.shown) {
    if (show && !panel) open_panel(*this, cx);
    return;
  }
  // Set before open_panel runs, because that resets it to false on failure; setting it afterwards
  // would hide the failure.
  take_panel.shown = show;
  if (!panel) {
    if (show) open_panel(*this, cx);
    cx.notify();
    return;
  }
  if (show) {
    ui::show_window(*panel, false);
  } else {
    // Hidden, not closed, so the next show reuses the same window and view.
    panel->hide();
  }
  log::diagnostic(fmt::format("take panel {}", show ? "shown" : "hidden"));
  cx.notify();
}

take_panel::View Editor::take_panel_model(Instant now) const {
  switch (record.phase) {
    case Phase::idle: return take_panel::View::of(take_panel::Idle{});
    case Phase::counting: {
      std::uint32_t left = 3;
      if (record.count_started) {
        const double gone = std::chrono::duration<double>(now - *record.count_started).count();
        // The max keeps a clock reading before count_started from stretching the count: -0.2 s
        // gone would leave 3.2 and show 4.
        const double rest = 3.0 - std::max(0.0, gone);
        // Rounded up, so each number stands for a full second: 0.4 s gone leaves 2.6 and shows 3,
        // 2.1 s gone leaves 0.9 and shows 1.
        if (rest > 0) left = static_cast<std::uint32_t>(std::ceil(rest));
      }
      return take_panel::View::of(take_panel::Counting{left});
    }
    case Phase::rolling: {
      const double elapsed = record.recorder ? record.recorder->elapsed().value_or(0.0) : 0.0;
      const bool paused = record.recorder && record.recorder->state().paused;
      return take_panel::View::of(take_panel::Recording{paused, elapsed});
    }
    // While the panel shows Busy, its Record button does nothing: take_panel_press acts on it just
    // in the idle, counting and rolling phases.
    case Phase::starting:
    case Phase::stopping:
    case Phase::landing: return take_panel::View::of(take_panel::Busy{});
  }
  return take_panel::View::of(take_panel::Idle{});
}

void Editor::take_panel_press(PanelButton button, ui::Context<Editor>& cx) {
  log::diagnostic(fmt::format("take panel: {}", take_panel::identifier(button)));
  switch (button) {
    case PanelButton::Record:
      if (record.phase == Phase::idle) {
        if (room == Room::editing) set_room(Room::recording, cx);
        // A take is requested at once if the room's listing is complete; otherwise the press is
        // remembered in waiting_record.
        if (rec_room.listed && !rec_room.listing) {
          record_request(true, cx);
        } else {
          waiting_record = true;
        }
      } else if (record.phase == Phase::counting || record.phase == Phase::rolling) {
        record_stop(cx);
      }
      break;
    case PanelButton::Pause: record_verb(record_view::RecordVerb::pause_resume, cx); break;
    case PanelButton::Marker: record_verb(record_view::RecordVerb::marker, cx); break;
    case PanelButton::Room:
      set_room(Room::recording, cx);
      menu_bar::push(menu_bar::Action::recording_room);
      break;
    // Closing hides the panel and leaves the recording state alone, so a running take goes on.
    case PanelButton::Close: take_panel_set(false, cx); break;
  }
  cx.notify();
}

void Editor::take_panel_tick(ui::Context<Editor>& cx) {
  ui::Window* panel = take_panel.window.get();
  if (!panel) return;
  take_panel::View view = take_panel_model(cx.app().dispatcher().now());
  if (!take_panel.view || !take_panel.view->update([&](TakePanel& shown, ui::Context<TakePanel>& pcx) {
        shown.take(std::move(view), pcx);
      })) {
    return;
  }
  const ui::Point at = ui::window_origin(*panel);
  const std::pair<double, double> origin{at.x, at.y};
  // Saved once two ticks in a row find the panel at the same place, so a drag doesn't write the
  // settings at each step. Seen at 100,40, then 180,60, then 180,60 again, it is saved on the
  // third tick. The last test avoids saving a place already stored.
  if (take_panel.seen_at == origin && ui::is_on_screen(*panel) && saved_origin(settings) != origin) {
    settings.takePanelOrigin = std::vector<double>{origin.first, origin.second};
    save_settings();
  }
  // Updated after the comparison; any earlier and each position would look settled at once.
  take_panel.seen_at = origin;
}

}  // namespace corvelin::app::editor
