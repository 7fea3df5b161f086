// The second half of the road of a take: Stop hands the recorder to a background task that waits for the
// take to finish on the disk, the take's events become the room's notices and log lines, and the ended take
// is counted in this sitting and brought into the open project through its engine session or opened as the
// new package it made.

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/seams/media_jobs.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/record_view/take_verbs.h"
#include "app/host/engine_host.h"
#include "app/host/package_probe.h"
#include "app/host/take_in.h"
#include "app/library/package_name.h"
#include "core/files/project_folder.h"
#include "core/log/log.h"
#include "format/package/package_layout.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace {

using ::corvelin::record::Recorder;
using ::corvelin::record::TakeEnd;
using ::corvelin::record::TakeEvent;
using record::Phase;
using namespace std::chrono_literals;

// The two waits run one after the other, so a stop may wait up to 90 + 600 = 690 seconds before it
// reports that the take is still finishing.
constexpr auto kStopWait = 90s;
constexpr auto kFinishWait = 600s;

// What the stop task brings back.
struct Stopped {
  // Starts as an error, so a result that was never filled in can't pass for an ended take.
  Result<TakeEnd, std::string> end = unexpected(std::string());
  std::vector<TakeEvent> events;
  std::optional<double> elapsed;
};

// Blocks for as long as the waits last, so it belongs on a background task. It owns the recorder,
// which is destroyed once the results are copied out.
Stopped stop_in_background(std::unique_ptr<Recorder> recorder) {
  Stopped out;
  std::optional<TakeEnd> end = recorder->stop(kStopWait);
  if (!end) end = recorder->wait_for_end(kFinishWait);
  if (end) {
    out.end = std::move(*end);
  } else {
    out.end = unexpected(std::string("The take is still finishing on the disk."));
  }
  // Read after the waits, so that what happened while the take was finishing can be included.
  out.events = recorder->events();
  out.elapsed = recorder->elapsed();
  return out;
}

ui::Task<void> run_stop(ui::WeakEntity<Editor> weak, ui::App& app, std::unique_ptr<Recorder> recorder) {
  auto job = app.background().spawn(
      [recorder = std::move(recorder)]() mutable { return stop_in_background(std::move(recorder)); });
  Stopped stopped = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    // Events go first: record_ended copies the notice list for the finished take, and notices
    // heard after that would miss the copy.
    e.record_hear(std::move(stopped.events), stopped.elapsed);
    e.record_ended(std::move(stopped.end), cx);
  });
}

// Delivers an end that is already known, so there is no recorder to wait for. It hears no events
// itself; record_ended uses the notices as they stand.
ui::Task<void> run_tick(ui::WeakEntity<Editor> weak, TakeEnd end) {
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) { e.record_ended(std::move(end), cx); });
  // Nothing is awaited here, so this statement is what makes the function a coroutine.
  co_return;
}

// The end of a landing: the Edit room, with the live feeds following it.
void landed(Editor& e, ui::Context<Editor>& cx) {
  // Phase and room change first, so the calls below find the editor already in its landed state.
  e.record.phase = Phase::idle;
  e.room = Room::editing;
  e.record_stay_awake();
  e.record_live_sync(cx);
  cx.notify();
}

using TakenIn = Result<std::optional<BroughtIn>, std::string>;

// Holds a shared session, which keeps it alive through the background work even if the editor lets
// go of it. The result has three cases: an error, an empty optional for nothing new, or the
// segments that came in.
ui::Task<void> run_take_in(ui::WeakEntity<Editor> weak, ui::App& app, std::filesystem::path package,
                           std::shared_ptr<ProjectSession> session) {
  auto job = app.background().spawn([package = std::move(package), session = std::move(session)]() -> TakenIn {
    if (!session) return unexpected(std::string("the project isn't open for editing."));
    const PackageProbe probe(seams::media_jobs());
    return take_in(package, *session, probe);
  });
  TakenIn taken = co_await std::move(job);
  (void)weak.update([&](Editor& e, ui::Context<Editor>& cx) {
    if (!taken) {
      log::diagnostic(fmt::format("the recording didn't come in: {}", taken.error()));
      e.record.problem = fmt::format("The recording didn't come into the project: {}", taken.error());
    } else if (!*taken) {
      log::diagnostic("the open project had nothing new to take in");
    } else {
      const Intake& intake = (*taken)->intake;
      log::diagnostic(fmt::format("the recording came into the open project: segments [{}], playing [{}]",
                                  fmt::join(intake.segments, ", "), fmt::join(intake.playing, ", ")));
    }
    // Runs in all three cases, since a failed intake must also leave the landing phase.
    landed(e, cx);
  });
}

// Two warnings a and b give ["a", "b"]; an empty list gives [].
std::string warnings_text(const std::vector<std::string>& warnings) {
  std::string out = "[";
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("\"{}\"", warnings[i]);
  }
  return out + "]";
}

}  // namespace

// During the count there is no take to end, so Stop only cancels it. Otherwise the recorder moves
// to a background task and the phase stays at stopping until record_ended runs.
void Editor::record_stop(ui::Context<Editor>& cx) {
  if (record.phase == Phase::counting) {
    record.count_started.reset();
    record.phase = Phase::idle;
    log::diagnostic("the count was cancelled; nothing started");
    cx.notify();
    return;
  }
  // A Stop while the start is on its way finds no recorder and does nothing.
  std::unique_ptr<Recorder> recorder = std::move(record.recorder);
  // The move above empties the editor's pointer, so a second Stop also returns here.
  if (!recorder) return;
  record.phase = Phase::stopping;
  const std::optional<double> elapsed = recorder->elapsed();
  log::diagnostic(fmt::format("Stop at {}", elapsed ? record::take_clock(*elapsed) : std::string()));
  cx.spawn([recorder = std::move(recorder)](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
      return run_stop(std::move(weak), app, std::move(recorder));
    }).detach();
  cx.notify();
}

void Editor::record_hear(std::vector<TakeEvent> events, std::optional<double> elapsed) {
  for (const TakeEvent& event : events) {
    ++record.events_heard;
    // What a person says from now on is in the take: the room says it records.
    if (std::holds_alternative<::corvelin::record::take_event::Rolling>(event) && record.phase == Phase::starting &&
        record.recorder) {
      // After Stop the phase is stopping and the recorder has moved away, so a Rolling event heard
      // late can't set the room back to recording.
      record.phase = Phase::rolling;
    }
    record.last_event = std::string(record_view::event_kind(event));
    // These two kinds get no "take:" line in the log, but they still count as heard and still
    // reach the notices.
    const bool bulk = std::holds_alternative<::corvelin::record::take_event::Dropped>(event) ||
                      std::holds_alternative<::corvelin::record::take_event::SoundCorrected>(event);
    if (!bulk) {
      std::string line = fmt::format("take: {}", record_view::event_kind(event));
      if (!record_view::reports_a_figure(event)) {
        // Lines without a figure are logged at once. Those with one pass through event_lines,
        // which may hold a line back; finish() gives up what is left when the take ends.
        log::diagnostic(line);
      } else if (std::optional<std::string> said = record.event_lines.hear(line)) {
        log::diagnostic(*said);
      }
    }
    if (std::holds_alternative<::corvelin::record::take_event::Ended>(event)) {
      for (const std::string& line : record.event_lines.finish()) log::diagnostic(line);
    }
    // One event may add no notice or several. If the list grows from 2 to 4, entries 2 and 3 are
    // logged.
    const std::size_t before = record.notices.list.size();
    record.notices.hear(event, elapsed);
    for (std::size_t i = before; i < record.notices.list.size(); ++i) {
      log::diagnostic(fmt::format("notice: {}", record.notices.list[i].line()));
    }
  }
}

void Editor::record_ended(Result<TakeEnd, std::string> ended, ui::Context<Editor>& cx) {
  // Without an end there is no folder to open, so no take is counted and the room doesn't change.
  if (!ended) {
    record.problem = std::move(ended.error());
    record.phase = Phase::idle;
    record_stay_awake();
    record_live_sync(cx);
    cx.notify();
    return;
  }
  const TakeEnd& end = *ended;
  double seconds = 0;
  // A segment with no known duration adds nothing: 12.5, unknown and 7.5 make 20.0 s.
  for (const auto& segment : end.segments) seconds += segment.duration.value_or(0.0);
  std::string summary = fmt::format("{}, {} segment(s), {:.1f} s, finished {}", record_view::ending_name(end.ending),
                                    end.segments.size(), seconds, end.finished ? "true" : "false");
  if (!end.warnings.empty()) summary += ", warnings " + warnings_text(end.warnings);
  log::diagnostic(fmt::format("the take ended: {} in {}", summary, project_folder::path_string(end.folder)));
  record.last_summary = summary;
  record.destination.reset();

  const OpenProject* open = state.open_project();
  const std::optional<std::filesystem::path> open_path =
      open && open->host ? std::optional<std::filesystem::path>(open->host->package()) : std::nullopt;
  const std::filesystem::path package = format::standardized(end.folder);
  record::SittingTake take;
  take.number = rec_take_number();
  take.package = package;
  take.project = library::package_name(package.string());
  take.seconds = seconds;
  record.sitting.push_back(std::move(take));
  record.take_notices = {"THE LAST TAKE", record.notices.list};

  // Both paths are standardized before comparing, so two spellings of one folder can match.
  const bool into = open_path && format::standardized(*open_path) == package;
  // Taking the kit out leaves none behind for the next take to inherit.
  const std::optional<record::RolledKit> rolled = std::exchange(room_kit.rolled, std::nullopt);
  // A kit is kept for landing only when it didn't come from the project and the take made its own
  // package. The other cases just record a line saying nothing was applied.
  if (rolled && !rolled->from_project && !into) {
    record.landing_kit = record::LandingKit{package, *rolled, false};
  } else if (rolled) {
    room_kit.landed = fmt::format("into the project on {} v{}: nothing applied", rolled->name, rolled->version);
  } else {
    room_kit.landed = into ? "into the project, no kit: nothing applied" : "plain: no kit";
  }

  if (into) {
    record.phase = Phase::landing;
    record_stay_awake();
    // This branch needs open_path, which is set only for a project with a host, so neither pointer
    // is null here. The room changes later, in landed().
    cx.spawn([package, session = open->host->shared_session()](ui::WeakEntity<Editor> weak, ui::App& app) mutable {
        return run_take_in(std::move(weak), app, std::move(package), std::move(session));
      }).detach();
    cx.notify();
    return;
  }
  record.phase = Phase::idle;
  room = Room::editing;
  record_stay_awake();
  record_live_sync(cx);
  // Any landing kit for this package has been stored by now, before the package opens.
  open_package(package, cx);
  cx.notify();
}

void Editor::record_tick(TakeEnd end, ui::Context<Editor>& cx) {
  cx.spawn([end = std::move(end)](ui::WeakEntity<Editor> weak, ui::App&) mutable {
      return run_tick(std::move(weak), std::move(end));
    }).detach();
}

}  // namespace corvelin::app::editor
