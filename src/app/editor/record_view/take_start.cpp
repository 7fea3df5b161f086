// The first half of the road of a take: the Record press, its checks, the 3-2-1 count-down, where the take
// goes, and its start on the background executor, which opens the sources (lending the room's live feeds),
// asks for missing permissions and starts the take engine's recorder. The room shows the take recording once
// the engine says it rolls.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/capture_out/capture_out.h"
#include "app/editor/app_event_task.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/record_view/access.h"
#include "app/editor/record_view/device_lists.h"
#include "app/editor/record_view/live_capture.h"
#include "app/editor/record_view/take_destination.h"
#include "app/editor/record_view/take_verbs.h"
#include "app/host/engine_host.h"
#include "app/library/package_name.h"
#include "app/library/settings.h"
#include "app/record/choice_text.h"
#include "core/files/disk.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "core/overloaded.h"
#include "record/screen/screen_plan.h"
#include "record/session/devices.h"
#include "record/session/live.h"
#include "record/session/opener.h"
#include "ui/core/app.h"
#include "ui/desktop/window_calls.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

namespace session = ::corvelin::record::session;
using ::corvelin::record::Recorder;
using record::Device;
using record::Permission;
using record::Phase;

constexpr double kCountSeconds = 3.0;
// How often the count is looked at. count_down_step redraws on a digit change, so a short tick
// keeps the end sharp without costing a redraw per tick.
constexpr std::chrono::milliseconds kCountTick{20};
// The wait handed to each camera or microphone request. It is spent on the background executor, so
// an unanswered question doesn't hold up the room.
constexpr std::chrono::seconds kAskWait{60};
// What the id of a made-up device starts with; made_up_device goes by this prefix alone.
constexpr std::string_view kMadeUpPrefix = "corvelin-made-up-";

bool nothing_picked(const session::Choice& choice) {
  return !session::chosen(choice.screen) && !session::chosen(choice.camera) && !session::chosen(choice.mic);
}

bool records_screen(const session::Choice& choice) { return session::chosen(choice.screen); }

// A pick that isn't a named device, such as no pick at all, counts as not made up, so callers that
// care also ask session::chosen.
bool made_up_device(const session::DeviceChoice& pick) {
  const auto* device = std::get_if<session::device_choice::Device>(&pick);
  return device && device->id.starts_with(kMadeUpPrefix);
}

// Seconds of the count-down left at `now`, never below 0.
double count_left(Instant started, Instant now) {
  // A `now` earlier than `started` counts as no time gone, so the result stays within 0 to 3: 0.5
  // s gone leaves 2.5, and 3.4 s gone leaves 0.
  const double gone = std::max(0.0, std::chrono::duration<double>(now - started).count());
  return std::max(0.0, kCountSeconds - gone);
}

// What the start hands back: the recorder or the refusal, the permissions as the start found them, and the
// windows a display recording was told to keep out.
struct Started {
  // Begins as a refusal without words, because a Result has to hold one side or the other; each
  // way out of start_in_background writes over it.
  Result<std::unique_ptr<Recorder>, std::string> outcome = unexpected(std::string());
  record::Permissions permissions;
  // Set for a display recording that opens its own recorder, and cleared again when the live feed
  // couldn't apply the list, so the room doesn't note windows that weren't kept out.
  std::optional<std::vector<std::uint32_t>> kept_out;
};

// What the start is given on top of the take's own job.
struct StartInputs {
  record::StartJob job;
  std::vector<std::uint32_t> kept_out;  // the windows record_begin knows
  std::vector<std::uint32_t> known;     // the numbers a display recording may list afresh with
  // True has start_in_background read the window list at the moment of the start; false leaves a
  // display recording with the prompter's window as the one window listed.
  bool list_afresh = false;
  std::optional<std::int32_t> prompter_pid;
  std::optional<std::uint32_t> prompter_window;
  bool screen_asked = false;
  // Picks the platform opener's own_only form. It matters when there are no live feeds, since the
  // live opener is used before this is looked at.
  bool own_windows_only = false;
  std::vector<std::int32_t> kept_out_processes;  // whose every window a display recording keeps out
  // The room's running feeds, guarded by their own lock. Null sends the start to a platform opener
  // instead.
  std::shared_ptr<LiveCapture> live;
  std::shared_ptr<record::Access> access;
  // When set, it stands in for the recorder's start, but the permission checks before it still
  // run.
  record::TakeStarter starter;
};

// The camera rate the take's plan asks of a live camera: the running feed's own when it is the chosen one.
double camera_rate(const session::Live& live, const session::Choice& choice) {
  // The caller holds the lock of the LiveCapture this belongs to. The feed's rate is a fraction,
  // so 30000/1001 gives about 29.97; a denominator of 0 or below is passed over rather than
  // divided by, and the plan then asks for 30.
  if (const auto& camera = live.camera(); camera && camera->choice == choice.camera && camera->rate.denominator > 0) {
    return static_cast<double>(camera->rate.numerator) / static_cast<double>(camera->rate.denominator);
  }
  return 30.0;
}

// Runs on the background executor and so works from its inputs alone, without touching the Editor.
// It settles the kept-out windows, asks for and reads permissions, then starts a recorder by one
// of three ways: the given starter, the live feeds, or a platform opener. A refusal comes back as
// a sentence in `outcome`, which start_landed shows.
Started start_in_background(StartInputs in) {
  Started started;
  const session::Choice& choice = in.job.choice;
  // 1. The windows a display recording keeps out.
  std::vector<std::uint32_t> kept_out = in.kept_out;
  // Other screen picks keep the list record_begin made; for a display that list is replaced in
  // either branch.
  if (std::holds_alternative<session::screen_choice::Display>(choice.screen)) {
    if (in.list_afresh) {
      kept_out = capture_out::read_now(in.prompter_pid, in.prompter_window, std::nullopt);
    } else {
      // The main window and the take panel drop out of the list here. A prompter window number of
      // 0 means no window and is not listed.
      kept_out.clear();
      if (in.prompter_window && *in.prompter_window != 0) kept_out.push_back(*in.prompter_window);
    }
  }
  // 2 and 3. Made-up answers only answer for the made-up devices.
  const bool made_up = in.access->checks_made_up();
  const auto real_pick = [](const session::DeviceChoice& pick) {
    return session::chosen(pick) && !made_up_device(pick);
  };
  // Refused before anything is asked: with made-up answers on, a real camera or microphone would
  // otherwise be opened on the strength of an answer that wasn't about it.
  if (made_up && (real_pick(choice.camera) || real_pick(choice.mic))) {
    started.outcome = unexpected(std::string("A check's made-up answers are on: pick the made-up camera and mics."));
    started.permissions = {false, true, Permission::allowed, Permission::allowed, Permission::allowed};
    return started;
  }
  // 4 to 7. Ask what was never asked, then read the answers.
  const std::vector<Device> asked = session::platform::ask(records_screen(choice), false, false);
  for (const auto& [pick, device] :
       {std::pair{choice.camera, Device::camera}, std::pair{choice.mic, Device::microphone}}) {
    // A made-up device is asked about only under made-up answers and a real one only without them.
    // A permission already decided isn't asked again. The request's own answer is dropped because
    // the status is read afresh below.
    if (session::chosen(pick) && made_up_device(pick) == made_up && in.access->status(device) == Permission::notAsked) {
      (void)in.access->request(device, kAskWait);
    }
  }
  record::Permissions& p = started.permissions;
  // Once asked, the screen stays asked: the flag joins what the room knew with what happened just
  // now. It has to be settled before the screen permission is read, which takes it as an argument.
  p.screen_asked = in.screen_asked || std::find(asked.begin(), asked.end(), Device::screen) != asked.end();
  p.checks_made_up = made_up;
  p.screen = made_up ? in.access->status(Device::screen) : session::platform::permissions(p.screen_asked).screen;
  p.camera = in.access->status(Device::camera);
  p.mic = in.access->status(Device::microphone);
  // 8. After asking, a permission still undecided counts as refused.
  for (const auto& [device, permission] : p.needed(choice)) {
    if (permission == Permission::allowed) continue;
    // record_check lets an undecided permission through because this start would ask for it. Here
    // the asking is over, so undecided is worded as denied.
    const Permission said = permission == Permission::notAsked ? Permission::denied : permission;
    started.outcome = unexpected(session::permission_sentence(device, said, p.screen_asked).value_or(""));
    return started;
  }
  // 9 to 11. The recorder, on the room's live feeds when there are some.
  if (in.starter) {
    // `choice` refers into in.job, so it must not be read after this move. started.kept_out stays
    // empty on this road, and the room's noted windows are left as they were.
    started.outcome = in.starter(std::move(in.job));
    return started;
  }
  const bool display = std::holds_alternative<session::screen_choice::Display>(choice.screen);
  // A copy, since the list itself is still needed by the live feed or moved into the platform
  // opener below.
  if (display) started.kept_out = kept_out;
  if (in.live) {
    std::optional<session::LiveOpener> opener;
    double rate = 30.0;
    {
      // The lock covers reading the rate, setting the kept-out windows and taking the opener, so
      // the three belong to the same state of the feeds. It is let go before the recorder starts,
      // which may take far longer.
      std::lock_guard hold(in.live->lock);
      rate = camera_rate(in.live->live, choice);
      // A live display the take borrows keeps our windows out from now on, and so does one opened afresh.
      if (display) {
        // A failure here doesn't stop the take: it is logged, and the kept-out list is withdrawn
        // from the report.
        if (Result<void, std::string> kept = in.live->live.keep_out(kept_out); !kept) {
          log::diagnostic(fmt::format("our windows couldn't be kept out of the take's screen: {}", kept.error()));
          started.kept_out.reset();
        }
      }
      opener.emplace(in.live->live.opener());
    }
    // Worked out for the log line alone; the recorder is handed the opener, not these shares.
    const session::Shares shares = opener->shares(choice, rate);
    log::diagnostic(fmt::format("Record shares the room's camera, screen, mic: ({}, {}, {})", shares.camera,
                                shares.screen, shares.mic));
    // Options and script are moved out of the job one by one, while `choice` and the destination
    // are still read from it; moving the whole job here would empty them under the call.
    started.outcome = Recorder::start_prompted(choice, in.job.destination, *opener, std::move(in.job.options),
                                               in.job.chapter, std::move(in.job.script));
    return started;
  }
  session::PlatformOpener opener =
      in.own_windows_only ? session::PlatformOpener::own_only() : session::PlatformOpener::defaults();
  // Set before the start, since the opener is what opens the screen. For a pick that isn't a
  // display this is still record_begin's own list.
  opener.kept_out->replace(std::move(kept_out));
  opener.kept_out_processes = std::move(in.kept_out_processes);
  started.outcome = Recorder::start_prompted(choice, in.job.destination, opener, std::move(in.job.options),
                                             in.job.chapter, std::move(in.job.script));
  return started;
}

// Back in the editor, takes in what the background start found. Permissions are stored even after
// a refusal, so the next record_check judges by the newest answers.
void start_landed(Editor& e, Started started, ui::Context<Editor>& cx) {
  e.room_devices.permissions = started.permissions;
  // Both are needed: a refused start leaves the live state's noted windows alone.
  if (started.kept_out && started.outcome) {
    log::diagnostic(fmt::format("our windows kept out of the take's screen: [{}]", fmt::join(*started.kept_out, ", ")));
    e.live_state.kept_out_windows = std::move(*started.kept_out);
  }
  // Written once, the first time the screen has been asked for, so later takes don't save the
  // settings again for it.
  if (started.permissions.screen_asked && !e.settings.screenRecordingAsked.value_or(false)) {
    e.settings.screenRecordingAsked = true;
    e.save_settings();
  }
  // The portal's newest token, so the next run's preview and takes don't ask again.
  if (const std::string token = session::process_portal_memory()->token();
      !token.empty() && token != e.settings.screenShareToken) {
    // Reached for a token that is neither empty nor the one already stored, so an unchanged token
    // costs no save.
    e.settings.screenShareToken = token;
    e.save_settings();
  }
  if (started.outcome) {
    log::diagnostic(fmt::format("the take started: {}",
                                record::choice_text(e.record.choice.resolve_noting(e.room_devices.lists).choice)));
    // The room goes on saying it is starting until the take reports that it rolls (`record_hear`): until
    // then its sources are opening and waiting for their first pictures, and nothing they deliver is kept.
    e.record.recorder = std::move(*started.outcome);
  } else {
    // Logged before the next line moves the sentence out of the outcome.
    log::diagnostic(fmt::format("the take didn't start: {}", started.outcome.error()));
    e.record.problem = std::move(started.outcome.error());
    // Undoes the `starting` that record_begin set, so Record can be pressed again; the live feeds
    // are synced after that, with the phase already idle.
    e.record.phase = Phase::idle;
    e.record.destination.reset();
    e.record_live_sync(cx);
  }
  e.record_pump(cx);
  cx.notify();
}

// The inputs are taken by value because the coroutine goes on after record_begin has returned.
// They are moved on into the background job, and the result is applied through the weak handle
// once the job is done.
ui::Task<void> run_start(ui::WeakEntity<Editor> weak, ui::App& app, StartInputs inputs) {
  auto job =
      app.background().spawn([inputs = std::move(inputs)]() mutable { return start_in_background(std::move(inputs)); });
  Started started = co_await std::move(job);
  // With the editor gone the recorder is dropped here, which ends its take.
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) { start_landed(e, std::move(started), cx); });
}

// One tick of the count-down; false once it is over.
bool count_down_step(Editor& e, std::optional<std::uint32_t>& shown, ui::Context<Editor>& cx) {
  // Whatever clears the start time or changes the phase ends the count: the next tick sees it here
  // and the loop stops without starting a take.
  if (!e.record.count_started || e.record.phase != Phase::counting) return false;
  const double left = count_left(*e.record.count_started, cx.app().dispatcher().now());
  if (left > 0) {
    // Rounding up makes 2.98 show as 3, 2.0 as 2 and 0.01 as 1; 0 isn't shown, as nothing left is
    // handled below.
    const auto digit = static_cast<std::uint32_t>(std::ceil(left));
    // Redraws when the digit changes, not at each 20 ms tick.
    if (shown != digit) {
      shown = digit;
      cx.notify();
    }
    return true;
  }
  e.record.count_started.reset();
  e.record.count_ended_at = std::chrono::system_clock::now();
  // Idle has to come before record_begin, which turns back while record.busy().
  e.record.phase = Phase::idle;
  log::diagnostic("the count ended: the take starts");
  // Checked a second time, because a device or a permission may have gone during the count.
  if (std::optional<std::string> reason = e.record_check()) {
    e.record.problem = std::move(reason);
  } else {
    e.record_begin(cx);
  }
  cx.notify();
  return false;
}

// Sleeps one tick, then steps the count through the weak handle. `shown` lives in the coroutine,
// so the last drawn digit carries over from tick to tick.
ui::Task<void> run_count_down(ui::WeakEntity<Editor> weak, ui::App& app) {
  std::optional<std::uint32_t> shown;
  for (;;) {
    co_await app.background().timer(ui::Delay::from_milliseconds(kCountTick.count()));
    auto more = weak.update([&shown](Editor& e, ui::Context<Editor>& cx) { return count_down_step(e, shown, cx); });
    // An empty answer means the editor is gone, a false one that the count is over; either ends
    // the loop.
    if (!more || !*more) co_return;
  }
}

// Works out the disk check in the background, where asking for free space can't hold up the room,
// then stores it if it differs from the last one.
ui::Task<void> run_preflight(ui::WeakEntity<Editor> weak, ui::App& app, session::PlanFacts facts,
                             ::corvelin::record::TakeDestination destination, disk::AvailableBytes free_space) {
  auto job = app.background().spawn(
      [facts = std::move(facts), destination = std::move(destination), free_space = std::move(free_space)]() {
        return session::preflight_for(facts, destination, free_space);
      });
  session::Preflight found = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    // Cleared before the comparison below, whose early return would otherwise leave the check
    // marked as running.
    e.record.preflight_running = false;
    // The same finding again is neither logged nor redrawn, so repeated checks stay quiet.
    if (e.record.preflight == found) return;
    if (found.issue) {
      log::diagnostic(fmt::format("the disk: {} ({} free, {} needed)", session::preflight_sentence(found.issue),
                                  found.available, found.minimum));
    }
    e.record.preflight = std::move(found);
    cx.notify();
  });
}

}  // namespace

// Gives the first reason a take can't start, or nothing when it can: no source picked, then a
// refused permission, then a warning of level error. Both record_request and the end of the
// count-down ask it.
std::optional<std::string> Editor::record_check() const {
  const record::Resolved resolved = record.choice.resolve_noting(room_devices.lists);
  if (nothing_picked(resolved.choice)) return "Choose something to record: a screen, a camera or a microphone.";
  const record::Permissions& p = room_devices.permissions;
  for (const auto& [device, permission] : p.needed(resolved.choice)) {
    // notAsked is let through on purpose, since start_in_background asks for it once the take
    // begins.
    if (permission == Permission::denied || permission == Permission::restricted ||
        permission == Permission::unavailable) {
      return session::permission_sentence(device, permission, p.screen_asked);
    }
  }
  for (const auto& [level, text] : record_warnings()) {
    if (level == record::Level::error) return text;
  }
  return std::nullopt;
}

// Collects the room's rows: first those Warnings::gather makes from disk, encoder and meter, then
// source problems, the sound note and the portal's words. The rows appended here are plain
// warnings, so they can't make record_check refuse a take.
std::vector<std::pair<record::Level, std::string>> Editor::record_warnings() const {
  const record::Resolved resolved = record.choice.resolve_noting(room_devices.lists);
  // The note on the resolved choice is shown once the devices have been listed and the screen is
  // allowed; until then it is left out.
  const bool keep_note = rec_room.listed && room_devices.permissions.screen == Permission::allowed;
  const Shown& shown = live_state.shown;
  std::optional<record::EncoderFacts> encoder;
  // A screen in software for want of any hardware encoder has no better size to be told of.
  if (shown.screen_size && shown.screen_hardware) {
    // The last fact is false in one case: the screen is encoded in software and
    // screen_beyond_hardware is set. Hardware encoding, or software without that flag, gives true.
    encoder = record::EncoderFacts{shown.screen_size->first, shown.screen_size->second,
                                   *shown.screen_hardware || !shown.screen_beyond_hardware};
  }
  std::optional<record::MeterFacts> meter;
  if (shown.mic && live_state.meter_reading)
    meter = record::MeterFacts{shown.mic->first, live_state.meter_reading->signal};
  std::vector<std::pair<record::Level, std::string>> rows =
      record::Warnings::gather(record.preflight, encoder, meter, keep_note ? resolved.note : std::nullopt).list;
  for (const auto& [device, problem] : shown.problems) rows.emplace_back(record::Level::warning, problem);
  if (resolved.sound_note) rows.emplace_back(record::Level::warning, *resolved.sound_note);
  for (std::string& said : record::portal_warnings(room_devices.lists.portal, resolved.choice.screen))
    rows.emplace_back(record::Level::warning, std::move(said));
  return rows;
}

// The Record press. A refusal sets the problem and leaves the phase alone; otherwise the take
// begins at once or after the count.
void Editor::record_request(bool count_down, ui::Context<Editor>& cx) {
  if (record.busy()) return;
  if (std::optional<std::string> reason = record_check()) {
    record.problem = std::move(reason);
    cx.notify();
    return;
  }
  // A setting never written counts as on. Skipping the count goes straight to record_begin with
  // the check just made.
  if (!count_down || !settings.recordCountdown.value_or(true)) {
    record_begin(cx);
    return;
  }
  // The same dispatcher clock that count_down_step reads. Start time and phase are both set before
  // the loop is spawned, because its first tick gives up if either is missing.
  record.count_started = cx.app().dispatcher().now();
  record.count_ended_at.reset();
  record.phase = Phase::counting;
  record_stay_awake();
  record.problem.reset();
  log::diagnostic(fmt::format("counting down {}", 3));
  cx.spawn([](ui::WeakEntity<Editor> weak, ui::App& app) { return run_count_down(std::move(weak), app); }).detach();
  cx.notify();
}

// Gathers on the editor's side all that the start needs, sets the phase to starting and hands the
// rest to run_start. The choice is resolved again here, so a take after a count-down follows the
// device lists as they are now.
void Editor::record_begin(ui::Context<Editor>& cx) {
  if (record.busy()) return;
  const session::Choice choice = record.choice.resolve_noting(room_devices.lists).choice;
  const std::optional<std::filesystem::path> into = record_view::take_into_package(*this);
  const std::filesystem::path folder = record_view::take_library_folder(*this);
  record::StartJob job;
  job.choice = choice;
  // With a package the take goes into that project; without one, a new project is made in the
  // library folder, which has to exist first.
  if (into) {
    job.destination = ::corvelin::record::take_destination::Package{*into};
    record.destination = library::package_name(into->string());
  } else {
    job.destination = session::new_project(folder, app::default_library_folder());
    record.destination = fmt::format("a new project in {}", project_folder::path_string(folder));
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that is already there is no error. On a real one the phase hasn't been changed yet,
    // so returning leaves the room ready for another press.
    if (error) {
      record.destination.reset();
      record.problem = fmt::format("The library folder can't be made: {}", error.message());
      cx.notify();
      return;
    }
  }
  // The phase comes before record_stay_awake, which decides by it. What the last take reported is
  // then cleared, so its events and notices aren't shown as this one's.
  record.phase = Phase::starting;
  record_stay_awake();
  record.problem.reset();
  record.events_heard = 0;
  record.last_event.reset();
  record.event_lines = {};
  record.notices = {};
  record.take_notices = {};
  log::diagnostic(fmt::format("Record: {} into {}", record::choice_text(choice), record_view::destination_text(into)));

  // The application's own windows stay out of a screen recording.
  StartInputs in;
  std::optional<std::uint32_t> panel_window;
  // The panel counts only while it is on the screen, unlike the main window, which is listed
  // whenever it exists.
  if (const ui::Window* panel = take_panel.window.get(); panel && ui::is_on_screen(*panel)) {
    panel_window = ui::window_number(*panel);
  }
  std::optional<std::uint32_t> main_window;
  if (const ui::Window* main = window.get()) main_window = ui::window_number(*main);
  // Window numbers are 32 bits here, so 0, negative values and those above 4294967295 are dropped
  // rather than cut down to some other window's number.
  if (const auto number = prompter.room.window(); number && *number >= 1 && *number <= 4294967295) {
    in.prompter_window = static_cast<std::uint32_t>(*number);
  }
  if (prompter.room.helper_pid) in.prompter_pid = static_cast<std::int32_t>(*prompter.room.helper_pid);
  ::corvelin::record::screen::OwnWindows own = ::corvelin::record::screen::OwnWindows::of(main_window, std::nullopt);
  if (panel_window) own.windows.insert(*panel_window);
  if (in.prompter_window) own.windows.insert(*in.prompter_window);
  in.kept_out = ::corvelin::record::screen::recording_kept_out(own);
  in.known.assign(own.windows.begin(), own.windows.end());
  // The variable being set is enough, whatever its value. It also turns off the fresh window list,
  // as launch.on_top does.
  in.own_windows_only = std::getenv("CORVELIN_RECORD_OWN_WINDOWS") != nullptr;
  in.list_afresh = !in.own_windows_only && !launch.on_top;
  in.kept_out_processes = kept_out_processes(*this);

  // The chapter, script and prompter snapshot the take starts with.
  std::optional<std::int64_t> chapter;
  const std::optional<prompter::PrompterScript> shown_script = prompter_script();
  // A prompter running with a script gives its own current chapter, which may be none. Otherwise a
  // script that would be shown starts the take at chapter 0, and without a script there is no
  // chapter.
  if (prompter.room.running() && prompter.room.last_script()) {
    chapter = prompter.room.state ? prompter.room.state->chapter : std::nullopt;
  } else if (shown_script) {
    chapter = 0;
  }
  prompter.take_chapter = chapter;
  job.chapter = chapter;
  // A script without chapters isn't handed to the recorder.
  if (std::optional<format::Script> script = scripts.chosen_script(); script && !script->chapters.empty()) {
    job.script = std::move(script);
  }
  prompter.take_script = shown_script;
  // The anchor of the take: the chapter and the place in it where the prompter stood. record_verb
  // moves it on at a new chapter or a resume.
  prompter.take_start_chapter = chapter;
  prompter.take_start_progress = prompter.room.state ? prompter.room.state->progress : 0.0;

  if (const std::optional<record::RolledKit> kit = room_kit.roll()) {
    log::diagnostic(fmt::format("the take rolls on kit {} v{} ({}){}", kit->name, kit->version, kit->id,
                                kit->from_project ? ", the project's own" : ""));
  } else {
    log::diagnostic("the take rolls plain");
  }

  job.options = record::recorder_options();
  // The job is moved in last, after destination, chapter, script and options have been filled in.
  in.job = std::move(job);
  in.screen_asked = room_devices.permissions.screen_asked;
  in.live = live;
  in.access = room_access_of(*this);
  in.starter = record.starter;
  cx.spawn([in = std::move(in)](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return run_start(std::move(weak), app, std::move(in));
    }).detach();
  cx.notify();
}

// Makes the hold on the machine follow the phase, so it is called after the phase is set. Calling
// it twice in one phase changes nothing.
void Editor::record_stay_awake() {
  switch (record.phase) {
    case Phase::counting:
    case Phase::starting:
    case Phase::rolling:
    case Phase::stopping:
      // Going from counting to starting keeps the activity already begun instead of opening a
      // second one.
      if (!record.keep_awake) record.keep_awake.emplace(session::TakeActivity::begin());
      return;
    case Phase::idle:
    case Phase::landing:
      if (record.keep_awake) {
        // Read before the reset, after which there is nothing left to ask.
        const bool held = record.keep_awake->holding();
        record.keep_awake.reset();  // writes its own line when it held the machine
        if (!held) log::diagnostic("no longer holding the machine awake");
      }
      return;
  }
}

void Editor::record_preflight(session::PlanFacts facts, ::corvelin::record::TakeDestination destination,
                              ui::Context<Editor>& cx) {
  // Stays set until run_preflight brings its result back to the editor.
  record.preflight_running = true;
  // record.free_space, when set, answers in place of the real disk.
  disk::AvailableBytes free_space = record.free_space ? record.free_space : disk::available_bytes_function();
  cx.spawn([facts = std::move(facts), destination = std::move(destination), free_space = std::move(free_space)](
               ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return run_preflight(std::move(weak), app, std::move(facts), std::move(destination), std::move(free_space));
    }).detach();
}

}  // namespace corvelin::app::editor
