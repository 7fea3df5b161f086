/*
 * Keeps the room's picked sources open and its previews, meter and disk check moving, with the
 * slow work in background jobs and the editor's state changed only in the steps that land
 * afterwards. A sync copies what it needs out of the editor, updates the live capture under its
 * lock and hands back a Shown, which becomes live_state.shown. The pump works from that Shown
 * without taking the lock, and stops and restarts with the room's needs. Keeping our own windows
 * out is a separate job that shares the same lock. The flags syncing, pumping and keep_out_running
 * hold each kind of work to one run at a time.
 */
#include "app/editor/record_view/live_capture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/capture_out/capture_out.h"
#include "app/editor/app_event_task.h"
#include "app/editor/editor.h"
#include "app/editor/record_view/access.h"
#include "app/editor/record_view/take_destination.h"
#include "app/record/preflight_facts.h"
#include "app/record/room_choice.h"
#include "core/log/log.h"
#include "core/overloaded.h"
#include "core/params/debug_text.h"
#include "core/text/controls_escaped.h"
#include "record/session/plan.h"
#include "ui/core/app.h"
#include "ui/desktop/window_calls.h"
#include "ui/image/image.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace session = ::corvelin::record::session;
namespace feedback = ::corvelin::record::feedback;
using record::Device;
using record::Permission;

constexpr std::chrono::milliseconds kPumpPeriod{8};
// With steps at least 8 ms apart, a new reading follows the last one on the seventh step at the
// earliest: six steps may give 48 ms, seven give 56.
constexpr std::chrono::milliseconds kMeterPeriod{50};
constexpr std::chrono::seconds kPickCheckPeriod{10};
// The room's previews: at most this wide, at most this many pictures a second.
constexpr std::uint32_t kPreviewSide = 1280;
constexpr double kPreviewRate = 30;

// Only the variable's presence counts, so setting it to an empty text or to 0 turns this on as
// well.
bool own_windows_only() { return std::getenv("CORVELIN_RECORD_OWN_WINDOWS") != nullptr; }

// The capture knows its previews only as PreviewSink, so the cast finds the PreviewFeed that
// make_live_capture put there. A null sink or one of another kind gives null, which the pump and
// the dump take as no preview.
std::shared_ptr<feedback::Preview> room_preview_of(const std::shared_ptr<::corvelin::record::PreviewSink>& sink) {
  const auto feed = std::dynamic_pointer_cast<PreviewFeed>(sink);
  return feed ? feed->preview() : nullptr;
}

// Text goes through debug_quoted and other values are formatted directly. The choice is made at
// compile time, so a T other than std::string needs a formatter but no conversion to text.
template <class T>
std::string optional_debug(const std::optional<T>& value) {
  if (!value) return "None";
  if constexpr (std::is_same_v<T, std::string>) {
    return fmt::format("Some({})", debug_quoted(*value));
  } else {
    return fmt::format("Some({})", *value);
  }
}

std::string problems_debug(const std::vector<std::pair<Device, std::string>>& problems) {
  std::string out = "[";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("({}, {})", record::debug_name(problems[i].first), debug_quoted(problems[i].second));
  }
  return out + "]";
}

// A copy of all that a sync decides from the editor, so that the background job never reads the
// Editor itself. The flags start false: a source opens only where what_opens says so.
struct SyncAsk {
  record::Choice choice;
  bool screen = false;
  bool camera = false;
  bool mic = false;
};

SyncAsk what_opens(const Editor& e) {
  SyncAsk ask;
  ask.choice = e.record.choice.resolve_noting(e.room_devices.lists).choice;
  const record::Permissions& p = e.room_devices.permissions;
  // The choice is resolved against the device lists, so being in the room opens nothing until a
  // listing has landed. Outside it, only the microphone can open, for a running prompter that
  // follows the voice; otherwise the three flags stay false and the sync goes ahead with nothing
  // allowed.
  const bool in_room = e.rec_room.listed && e.room == Room::recording;
  if (in_room) {
    ask.screen = p.screen == Permission::allowed;
    ask.camera = device_opens(ask.choice.camera, p.camera, p.checks_made_up);
    ask.mic = device_opens(ask.choice.mic, p.mic, p.checks_made_up);
  } else if (e.prompter.voice.on && e.prompter.room.running()) {
    ask.mic = device_opens(ask.choice.mic, p.mic, p.checks_made_up);
  }
  return ask;
}

// The lock is held from the update through shown_of, so the result describes this update and not a
// later one. Opening devices may take long, and all that time capture_out_tick finds the lock
// taken and puts its work off.
Shown sync_in_background(const std::shared_ptr<LiveCapture>& live, const SyncAsk& ask, session::DisplayNames names) {
  std::lock_guard hold(live->lock);
  live->live.set_display_names(std::move(names));
  // The clock starts after the lock is won, so the logged time is that of the update alone,
  // without the wait.
  const auto began = std::chrono::steady_clock::now();
  live->live.update(ask.choice, ask.screen, ask.camera, ask.mic);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  Shown shown = shown_of(live->live, ask.choice);
  std::optional<std::string> size;
  if (shown.screen_size) size = fmt::format("{}x{}", shown.screen_size->first, shown.screen_size->second);
  std::string sources =
      fmt::format("screen {} ({}, hardware {}), camera {}, mic {}, errors {}", optional_debug(size),
                  optional_debug(shown.screen_note),
                  shown.screen_hardware ? fmt::format("Some({})", *shown.screen_hardware) : "None",
                  optional_debug(shown.camera_name),
                  optional_debug(shown.mic ? std::optional<std::string>(shown.mic->first) : std::nullopt),
                  problems_debug(shown.problems));
  // Entering the room syncs once at the switch and again when the listing lands, and a pick or an answer may ask
  // for what is open already: the line is said when what runs changed, not for every sync.
  if (sources != live->said) {
    // The time is left out of the compared text. With it, two syncs to the same sources would
    // nearly always differ and both be logged.
    log::diagnostic(fmt::format("live sources in {:.2f} s: {}", took, sources));
    live->said = std::move(sources);
  }
  return shown;
}

void sync_landed(Editor& e, Shown shown, ui::Context<Editor>& cx) {
  LiveState& live = e.live_state;
  // Cleared before anything else, because the record_live_sync call below would otherwise see a
  // sync still running, set sync_again and start nothing.
  live.syncing = false;
  live.shown = std::move(shown);
  // A slot is emptied only when its source has no preview any more. If another preview took its
  // place, the old picture stays until take_picture gets the first new frame.
  if (!live.shown.screen_preview && live.screen_picture) {
    e.retired_images.push_back(std::move(live.screen_picture->image));
    live.screen_picture.reset();
  }
  if (!live.shown.camera_preview && live.camera_picture) {
    e.retired_images.push_back(std::move(live.camera_picture->image));
    live.camera_picture.reset();
  }
  // The facts and the screen's size may have changed, so the next pump step checks the picks at
  // once instead of waiting out the 10 s.
  live.picks_checked_at.reset();
  // However many requests came in during the sync, one more run answers them, since it reads the
  // picks and permissions afresh.
  if (live.sync_again) {
    live.sync_again = false;
    e.record_live_sync(cx);
  }
  // The pump may have stopped since the last sync; if it still runs, this call does nothing.
  e.record_pump(cx);
  cx.notify();
}

// The job owns its copies and the editor is reached only through the weak handle. If the editor is
// gone when the job ends, the result is dropped.
ui::Task<void> run_sync(ui::WeakEntity<Editor> weak, ui::App& app, std::shared_ptr<LiveCapture> live, SyncAsk ask,
                        session::DisplayNames names) {
  auto job = app.background().spawn([live = std::move(live), ask = std::move(ask), names = std::move(names)]() mutable {
    return sync_in_background(live, ask, std::move(names));
  });
  Shown shown = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) { sync_landed(e, std::move(shown), cx); });
}

// Leaving the room doesn't stop the pump while the recorder is busy; both conditions must hold.
bool pump_stops(const Editor& e) { return e.room != Room::recording && !e.record.busy(); }

// Replaces the slot's picture with the preview's newest frame; true when it did.
bool take_picture(const std::shared_ptr<feedback::Preview>& preview, std::optional<Picture>& slot,
                  std::vector<std::shared_ptr<const ui::Image>>& retired) {
  if (!preview) return false;
  std::optional<feedback::PreviewFrame> frame = preview->take();
  if (!frame) return false;
  std::optional<Picture> picture = drawn(std::move(*frame));
  // A frame that drawn turns down leaves the slot's old picture showing.
  if (!picture) return false;
  // The old image is moved out first, because the assignment below would drop it before it reached
  // the retired list.
  if (slot) retired.push_back(std::move(slot->image));
  slot = std::move(picture);
  return true;
}

// Every 10 s while the room is idle: the disk check of the take the picks would make, against where it would go.
void pick_check(Editor& e, Instant now, ui::Context<Editor>& cx) {
  LiveState& live = e.live_state;
  // These returns come before the time is stamped, so a check put off here is still due on a later
  // step.
  if (e.record.busy() || e.room != Room::recording || e.record.preflight_running) return;
  if (live.picks_checked_at && now - *live.picks_checked_at < kPickCheckPeriod) return;
  // Stamped before the facts are known, so picks that yield none are also tried once in 10 s and
  // not on every 8 ms step.
  live.picks_checked_at = now;
  const session::Choice picks = e.record.choice.resolve_noting(e.room_devices.lists).choice;
  std::optional<session::Size> screen_size;
  if (live.shown.screen_size)
    screen_size = session::Size{live.shown.screen_size->first, live.shown.screen_size->second};
  std::optional<session::PlanFacts> facts = record::preflight_facts(picks, live.shown.facts, screen_size);
  if (!facts) {
    // A result for earlier picks must not stay on show. The redraw is asked for only if there was
    // one to remove.
    if (e.record.preflight) {
      e.record.preflight.reset();
      cx.notify();
    }
    return;
  }
  e.record_preflight(std::move(*facts), record_view::take_destination(e), cx);
}

}  // namespace

bool record_pump_step(Editor& e, ui::Context<Editor>& cx) {
  LiveState& live = e.live_state;
  if (pump_stops(e)) {
    // Cleared here, where the loop is told to end, so that a later record_pump can start a new
    // one.
    live.pumping = false;
    return false;
  }
  const Instant now = cx.app().dispatcher().now();
  bool changed = take_picture(live.shown.screen_preview, live.screen_picture, e.retired_images);
  // The call stands to the left of the || on purpose: the other way round, a new screen picture
  // would skip the camera's for that step.
  changed = take_picture(live.shown.camera_preview, live.camera_picture, e.retired_images) || changed;
  // The time moves only when the reading changes. After a steady stretch longer than 50 ms the
  // next change is therefore shown on the first step that sees it.
  if (live.shown.mic && live.shown.mic->second && (!live.meter_read_at || now - *live.meter_read_at >= kMeterPeriod)) {
    const std::optional<::corvelin::record::sound::MicReading> reading = live.shown.mic->second->reading();
    if (reading != live.meter_reading) {
      live.meter_reading = reading;
      live.meter_read_at = now;
      changed = true;
    }
  }
  pick_check(e, now, cx);
  if (changed) cx.notify();
  return true;
}

namespace {

// Each wait begins after the step before it has finished, so slow steps stretch the period and
// never overlap. The loop ends when the editor is gone, where update gives nothing, or when the
// step returns false.
ui::Task<void> run_pump(ui::WeakEntity<Editor> weak, ui::App& app) {
  for (;;) {
    co_await app.background().timer(ui::Delay::from_milliseconds(kPumpPeriod.count()));
    auto more = weak.update([](Editor& e, ui::Context<Editor>& cx) { return record_pump_step(e, cx); });
    if (!more || !*more) co_return;
  }
}

ui::Task<void> run_keep_out(ui::WeakEntity<Editor> weak, ui::App& app, std::shared_ptr<LiveCapture> live,
                            KeepOutRequest request, std::function<std::vector<std::uint32_t>()> own_windows) {
  auto job = app.background().spawn([live = std::move(live), own_windows = std::move(own_windows)]() {
    // The windows are listed before the lock is taken, so a sync isn't held up by the listing.
    std::vector<std::uint32_t> ids = own_windows();
    std::lock_guard hold(live->lock);
    Result<void, std::string> done = live->live.keep_out(ids);
    return std::make_pair(std::move(ids), std::move(done));
  });
  auto [ids, done] = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>&) {
    // Cleared on success and failure alike; left set, it would make capture_out_tick turn away
    // every later request. After a failure settled_keep_out is unchanged, so a later tick tries
    // again.
    e.live_state.keep_out_running = false;
    if (!done) {
      log::diagnostic(fmt::format("our windows couldn't be kept out: {}", done.error()));
      return;
    }
    log::diagnostic(fmt::format("our windows kept out of the screen's capture: [{}]", fmt::join(ids, ", ")));
    e.live_state.kept_out_windows = std::move(ids);
    e.settled_keep_out = std::move(request);
  });
}

}  // namespace

LiveCapture::LiveCapture(session::PlatformOpener opener, session::LiveSeams seams)
    : live(std::move(opener), std::move(seams)) {}

std::shared_ptr<LiveCapture> make_live_capture(std::string x_display, std::vector<std::int32_t> processes) {
  session::LiveSeams seams;
  // The smaller of the capture's limit and the room's wins: asked for 1920 at 60 a second it makes
  // 1280 at 30, while 640 at 15 stays as it is.
  seams.preview = [](std::uint32_t max_side, double max_rate) -> std::shared_ptr<::corvelin::record::PreviewSink> {
    return std::make_shared<PreviewFeed>(
        std::make_shared<feedback::Preview>(std::min(max_side, kPreviewSide), std::min(max_rate, kPreviewRate)));
  };
  session::PlatformOpener opener =
      own_windows_only() ? session::PlatformOpener::own_only() : session::PlatformOpener::defaults();
  opener.x_display = std::move(x_display);
  opener.kept_out_processes = std::move(processes);
  return std::make_shared<LiveCapture>(std::move(opener), std::move(seams));
}

// The editor is read now, in the caller's thread. The default reader holds only copies of the
// numbers, so it can run in the background without touching the Editor.
std::function<std::vector<std::uint32_t>()> own_window_reader(const Editor& e, std::optional<std::uint32_t> leave_in) {
  if (e.live_state.own_windows) return e.live_state.own_windows;
  std::optional<std::uint32_t> prompter_window;
  // Only numbers that fit a 32-bit window id pass, so the cast can't change one: 0 or 4294967296
  // counts as no prompter window.
  if (const auto number = e.prompter.room.window(); number && *number >= 1 && *number <= 4294967295) {
    prompter_window = static_cast<std::uint32_t>(*number);
  }
  std::optional<std::int32_t> pid;
  if (e.prompter.room.helper_pid) pid = static_cast<std::int32_t>(*e.prompter.room.helper_pid);
  return [pid, prompter_window, leave_in] { return capture_out::read_now(pid, prompter_window, leave_in); };
}

bool own_windows_kept_out(const Editor& e) { return !own_windows_only() && !e.launch.on_top; }

std::vector<std::int32_t> kept_out_processes(const Editor& e) {
  if (!own_windows_kept_out(e)) return {};
  return {static_cast<std::int32_t>(::getpid())};
}

bool device_opens(const record::DeviceChoice& pick, Permission permission, bool made_up) {
  // Answered before the permission is looked at, so an empty pick gives yes even when the
  // permission was never asked for.
  if (std::holds_alternative<session::device_choice::None>(pick)) return true;
  const bool made_up_device = record::is_made_up(pick);
  // With made-up answers a real camera stays shut even when allowed. Without them, a made-up
  // camera opens even while the permission is notAsked.
  if (made_up) return made_up_device && permission == Permission::allowed;
  return permission == Permission::allowed || made_up_device;
}

// The caller holds the capture's lock. The meter and the previews are handed out as shared
// pointers, so the pump can go on reading them after the lock is released and even after a source
// has been closed.
Shown shown_of(const session::Live& live, const record::Choice& choice) {
  Shown shown;
  shown.problems = live.failures();
  if (const auto& mic = live.mic()) shown.mic.emplace(controls_escaped(mic->name), mic->meter);
  if (const auto& screen = live.screen()) {
    shown.screen_note = controls_escaped(screen->facts.name);
    shown.screen_preview = room_preview_of(screen->preview);
    shown.screen_size.emplace(screen->facts.size.width, screen->facts.size.height);
    shown.screen_hardware = screen->encoder.hardware;
    shown.screen_beyond_hardware = screen->encoder.beyond_hardware;
  }
  if (const auto& camera = live.camera()) {
    shown.camera_name = controls_escaped(camera->name);
    shown.camera_preview = room_preview_of(camera->preview);
  }
  shown.facts = live.facts(choice);
  return shown;
}

std::optional<Picture> drawn(feedback::PreviewFrame frame) {
  // The product is taken before the sides are checked, so it is made in 64 bits, where two 32-bit
  // sides can't overflow: 65536 by 65536 gives 4294967296, which 32 bits would hold as 0.
  const std::uint64_t pixels = static_cast<std::uint64_t>(frame.width) * frame.height;
  // Too few words are refused, but spare ones are not: a 4 by 2 frame with 10 words passes and is
  // cut to its first 8 below.
  if (frame.width == 0 || frame.height == 0 || frame.width > static_cast<std::uint32_t>(ui::Image::kMaxSide) ||
      frame.height > static_cast<std::uint32_t>(ui::Image::kMaxSide) || frame.pixels.size() < pixels) {
    return std::nullopt;
  }
  // The frame's words are premultiplied 0xAARRGGBB already: the picture takes them over.
  frame.pixels.resize(static_cast<std::size_t>(pixels));
  auto image =
      ui::Image::from_pixels(static_cast<int>(frame.width), static_cast<int>(frame.height), std::move(frame.pixels));
  if (!image) return std::nullopt;
  return Picture{std::move(*image), frame.time.seconds(), frame.width, frame.height, Drawn::fresh};
}

std::string preview_text(const std::shared_ptr<feedback::Preview>& preview, const std::optional<Picture>& picture) {
  if (!preview) return "-";
  const feedback::PreviewStats stats = preview->stats();
  const std::string size = picture ? fmt::format("{}x{}", picture->width, picture->height) : std::string();
  std::string box = "-";
  if (const auto shown = preview->shown_in()) {
    box = fmt::format("{}x{}{}", shown->width, shown->height, shown->cover ? "cover" : "fit");
  }
  // The divisor is at least 1, so a preview that has made nothing yet shows 0.00 and not a
  // division by zero. For example, 0.06 s over 30 pictures reads as 2.00 ms.
  const double made = stats.produced < 2 ? 1.0 : static_cast<double>(stats.produced);
  const double copies = stats.offered < 2 ? 1.0 : static_cast<double>(stats.offered);
  return fmt::format("made {} taken {} {} from {}x{} box {} cost {:.2f} ms worst {:.2f} copy {:.3f} ms worst {:.3f}",
                     stats.produced, stats.taken, size, stats.source_width, stats.source_height, box,
                     stats.convert_seconds * 1000 / made, stats.convert_max_seconds * 1000,
                     stats.offer_seconds * 1000 / copies, stats.offer_max_seconds * 1000);
}

std::string meter_text(
    const std::optional<std::pair<std::string, std::shared_ptr<::corvelin::record::sound::MicMeter>>>& mic,
    const std::optional<::corvelin::record::sound::MicReading>& reading) {
  if (!mic) return "-";
  // Before the first reading the line keeps its shape and shows the values of a default
  // MicReading.
  const ::corvelin::record::sound::MicReading r = reading.value_or(::corvelin::record::sound::MicReading{});
  // The two exact types win over the generic lambda, which takes every other signal and writes it
  // as "none".
  const std::string_view mark = std::visit(
      Overloaded{[](const ::corvelin::record::sound::mic_signal::Silent&) { return std::string_view("silent"); },
                 [](const ::corvelin::record::sound::mic_signal::Quiet&) { return std::string_view("quiet"); },
                 [](const auto&) { return std::string_view("none"); }},
      r.signal);
  return fmt::format("\"{}\" level {:.1f} hold {:.1f} windows {} nosignal {}", mic->first, r.peak_db, r.held_db,
                     r.windows, mark);
}

void Editor::record_live_sync(ui::Context<Editor>& cx) {
  if (record.busy()) return;
  // A request during a sync is only noted: three calls while one runs lead to a single further
  // sync, started by sync_landed.
  if (live_state.syncing) {
    live_state.sync_again = true;
    return;
  }
  SyncAsk ask = what_opens(*this);
  // The capture is made by the first sync that finds none and is then reused. The processes to
  // keep out are read at that moment, not again on later syncs.
  if (!live) {
    // On Wayland the portal restores the person's last choice from this token without asking again.
    if (settings.screenShareToken) session::process_portal_memory()->seed(*settings.screenShareToken);
    live = live_state.make_live ? live_state.make_live(kept_out_processes(*this))
                                : make_live_capture("", kept_out_processes(*this));
  }
  // Set before the task is spawned, so a call made before the job has begun already finds it
  // running.
  live_state.syncing = true;
  ++live_state.syncs;
  // The task holds its own share of the capture, which therefore outlives an editor closed in the
  // middle of a sync.
  cx.spawn([live = live, ask = std::move(ask), names = room_devices.display_names](ui::WeakEntity<Editor> weak,
                                                                                   ui::App& app) mutable {
      return run_sync(std::move(weak), app, std::move(live), std::move(ask), std::move(names));
    }).detach();
}

// Tells what the last landed sync opened; one still running doesn't count yet.
bool Editor::room_mic_open() const { return live_state.shown.mic.has_value(); }

// Can be called freely: it does nothing while a pump runs or when the first step would stop it at
// once.
void Editor::record_pump(ui::Context<Editor>& cx) {
  if (live_state.pumping || pump_stops(*this)) return;
  live_state.pumping = true;
  cx.spawn([](ui::WeakEntity<Editor> weak, ui::App& app) { return run_pump(std::move(weak), app); }).detach();
}

void Editor::capture_out_tick(ui::Context<Editor>& cx) {
  KeepOutRequest request = keep_out_request(*this);
  // The usual way out: once a request is settled, ticks end here until the request changes.
  if (settled_keep_out == request) return;
  if (live_state.keep_out_running || prompter.keep_out_busy || !own_windows_kept_out(*this)) return;
  // The tick never waits for the live capture: a capture busy now is looked at again next tick.
  bool screen_runs = false;
  if (live) {
    // Held just for this look and released before the job is spawned, since the job takes the same
    // lock in another thread.
    std::unique_lock hold(live->lock, std::try_to_lock);
    if (!hold.owns_lock()) return;
    screen_runs = live->live.screen().has_value();
  }
  // A request is settled only once a running screen has it: one opened later from a knob gets it then. With
  // no window to keep out there is nothing to hand over.
  if (!screen_runs) {
    // Settling the empty request lets later ticks end at the first comparison. Any other stays
    // unsettled and is looked at again on each tick until a screen runs.
    if (request == KeepOutRequest{}) settled_keep_out = std::move(request);
    return;
  }
  live_state.keep_out_running = true;
  std::optional<std::uint32_t> leave_in;
  // The annotation overlay's window stays in the picture only when its flag is set; otherwise
  // nothing is left in.
  if (request.annotation_overlay && request.annotation_overlay->first) leave_in = request.annotation_overlay->second;
  // own_window_reader runs here, as the lambda is built, because it reads the editor; only the
  // function it returns goes to the background job.
  cx.spawn([live = live, request = std::move(request), own = own_window_reader(*this, leave_in)](
               ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return run_keep_out(std::move(weak), app, std::move(live), std::move(request), std::move(own));
    }).detach();
}

}  // namespace corvelin::app::editor
