// The verbs of a rolling take (pause or resume, the next chapter, a retake, a marker) with the prompter and
// the room's chapters kept in step and a toast on the stage; the switch between the Record and Edit rooms;
// and the log's words for the take's choice, destination, events and state.

#include "app/editor/record_view/take_verbs.h"

#include "app/editor/record_verb.h"

#include <array>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "core/log/log.h"
#include "core/overloaded.h"
#include "media/playback/transport.h"
#include "ui/core/app.h"

namespace corvelin::app::editor {
namespace record_view {

namespace session = ::corvelin::record::session;

// The verb's name as the log writes it. The return after the switch covers a value outside the
// enum.
std::string_view debug_name(RecordVerb verb) {
  switch (verb) {
    case RecordVerb::pause_resume: return "PauseResume";
    case RecordVerb::chapter: return "Chapter";
    case RecordVerb::retake: return "Retake";
    case RecordVerb::marker: return "Marker";
  }
  return "PauseResume";
}

std::string destination_text(const std::optional<std::filesystem::path>& into) {
  return into ? fmt::format("Into(\"{}\")", into->string()) : std::string("NewProject");
}

// Looks the name up by the variant's index, so the table has to follow the order of TakeEvent's
// alternatives: index 0 is "Rolling", index 23 is "Ended".
std::string_view event_kind(const ::corvelin::record::TakeEvent& event) {
  static constexpr std::array<std::string_view, 24> kKinds = {
      "Rolling",      "SegmentOpened",     "SegmentClosed", "InputQuiet",
      "InputDied",    "InputBack",         "InputBackIn",   "InputStaysOut",
      "Dropped",      "SoundCorrected",    "SoundLate",     "OutputDelay",
      "InputLatency", "PointerDrawnAfter", "ClockDrift",    "WriterFailed",
      "WriterStuck",  "NewSitting",        "DiskLow",       "Paused",
      "Resumed",      "Refused",           "Warning",       "Ended"};
  // Catches an alternative added or removed without its name. It compares counts, so a change of
  // order has to be carried into the table by hand.
  static_assert(std::variant_size_v<::corvelin::record::TakeEvent> == kKinds.size());
  return kKinds[event.index()];
}

// A new event that carries a repeated figure has to be added here to be counted instead of logged
// one by one.
bool reports_a_figure(const ::corvelin::record::TakeEvent& event) {
  namespace te = ::corvelin::record::take_event;
  return std::holds_alternative<te::InputLatency>(event) || std::holds_alternative<te::OutputDelay>(event) ||
         std::holds_alternative<te::SoundLate>(event) || std::holds_alternative<te::PointerDrawnAfter>(event) ||
         std::holds_alternative<te::ClockDrift>(event);
}

std::string_view ending_name(::corvelin::record::TakeEnding ending) {
  switch (ending) {
    case ::corvelin::record::TakeEnding::stopped: return "Stopped";
    case ::corvelin::record::TakeEnding::all_sources_died: return "AllSourcesDied";
    case ::corvelin::record::TakeEnding::disk_low: return "DiskLow";
    case ::corvelin::record::TakeEnding::disk_full: return "DiskFull";
  }
  return "Stopped";
}

std::string optional_text(const std::optional<std::int64_t>& value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}

// The doubled braces are fmt's way to write a single one.
std::string state_text(const ::corvelin::record::TakeState& s) {
  return fmt::format("TakeState {{ paused: {}, chapter: {}, markers: {}, retakes: {}, retake_pending: {} }}", s.paused,
                     optional_text(s.chapter), s.markers, s.retakes, s.retake_pending);
}

}  // namespace record_view

namespace {

using record::Phase;
using record_view::RecordVerb;

// Maps the verb to the tool whose toast record_verb shows.
record::TakeTool tool_of(RecordVerb verb) {
  switch (verb) {
    case RecordVerb::pause_resume: return record::TakeTool::pause;
    case RecordVerb::chapter: return record::TakeTool::chapter;
    case RecordVerb::retake: return record::TakeTool::retake;
    case RecordVerb::marker: return record::TakeTool::marker;
  }
  return record::TakeTool::pause;
}

// How far the prompter has got, or 0 when it has reported no state yet.
double prompter_position(const Editor& e) { return e.prompter.room.state ? e.prompter.room.state->progress : 0.0; }

}  // namespace

// Settles the next chapter first, then passes the verb to the recorder, then moves the prompter's
// anchor if the recorder took it. Outside a rolling take it does nothing, without even a toast.
void Editor::record_verb(RecordVerb verb, ui::Context<Editor>& cx) {
  if (record.phase != Phase::rolling || !record.recorder) return;
  ::corvelin::record::Recorder& recorder = *record.recorder;
  const std::optional<double> elapsed = recorder.elapsed();
  // Read before the verb runs, because toggle_pause changes it and the anchor rules below need to
  // know whether this press was a resume.
  const bool was_paused = recorder.state().paused;

  // The next chapter, from the prompter when it runs with a script, else from the script it would show.
  enum class Next { recorder_decides, none, found };
  // `none` means a script is there but has no further chapter, so the press is not taken;
  // `recorder_decides` means no script has a say and the recorder counts on by itself.
  Next next = Next::recorder_decides;
  std::int64_t next_index = 0;
  if (verb == RecordVerb::chapter && elapsed) {
    const auto& room = prompter.room;
    if (room.running() && room.last_script() && room.state && room.state->chapter) {
      next_index = *room.state->chapter + 1;
      // With three chapters, standing in chapter 1 finds 2, while standing in chapter 2 gives 3,
      // which is past the end and so none.
      next = next_index < static_cast<std::int64_t>(room.last_script()->chapters.size()) ? Next::found : Next::none;
      if (next == Next::found) {
        prompter.room.chapter(static_cast<std::size_t>(next_index));
        prompter.take_chapter = next_index;
      }
    } else if (const std::optional<prompter::PrompterScript> script = prompter_script()) {
      // Chapters count from 0, so a take without a noted chapter goes on to 1, the second one.
      next_index = prompter.take_chapter ? *prompter.take_chapter + 1 : 1;
      next = next_index < static_cast<std::int64_t>(script->chapters.size()) ? Next::found : Next::none;
      // take_chapter moves only when a chapter was found, so pressing at the end of the script
      // doesn't run it past the last one.
      if (next == Next::found) prompter.take_chapter = next_index;
    }
  }

  bool taken = false;
  switch (verb) {
    case RecordVerb::pause_resume: taken = recorder.toggle_pause(); break;
    case RecordVerb::chapter:
      // A found chapter is set by its index and counts as taken. Without a script the recorder
      // picks the next one, provided the take has an elapsed time; `none` leaves `taken` false.
      if (next == Next::found) {
        recorder.chapter(next_index);
        taken = true;
      } else if (next == Next::recorder_decides && elapsed) {
        taken = recorder.next_chapter().has_value();
      }
      break;
    case RecordVerb::retake: taken = recorder.retake(); break;
    case RecordVerb::marker: taken = recorder.marker(); break;
  }
  log::diagnostic(fmt::format("{} {} at {}: {}", record_view::debug_name(verb), taken ? "pressed" : "not taken",
                              elapsed ? record::take_clock(*elapsed) : std::string(),
                              record_view::state_text(recorder.state())));

  if (taken) {
    const std::optional<std::int64_t> chapter = recorder.state().chapter;
    // A resume moves the anchor only if the chapter changed since it was set, as when Chapter was
    // pressed during the pause. Resuming in the same chapter keeps the old anchor, so a retake
    // still goes back to its start.
    if (verb == RecordVerb::pause_resume && was_paused && prompter.take_start_chapter != chapter) {
      prompter.take_start_chapter = chapter;
      prompter.take_start_progress = prompter_position(*this);
    } else if (verb == RecordVerb::chapter && !was_paused) {
      prompter.take_start_chapter = chapter;
      prompter.take_start_progress = prompter_position(*this);
    } else if (verb == RecordVerb::retake) {
      // Kept for the log line, since prompter_rewind moves the prompter.
      const double from = prompter_position(*this);
      const std::optional<std::int64_t> back = prompter_rewind();
      // The recorder follows the prompter back to its chapter; with no chapter to go back to, it
      // keeps its own.
      if (back) recorder.chapter(*back);
      log::diagnostic(fmt::format("the retake rewinds the prompter from {:.4f} to chapter {} (anchor {} {:.4f})", from,
                                  record_view::optional_text(back),
                                  record_view::optional_text(prompter.take_start_chapter),
                                  prompter.take_start_progress));
    }
  }
  // Said for a verb that wasn't taken as well. The state is read again here because a retake may
  // just have changed the chapter.
  record::Toast toast = record::verb_toast(tool_of(verb), taken, recorder.state(), recorder.elapsed());
  rec_say(std::move(toast.text), toast.tone, cx);
  cx.notify();
}

// Switches rooms; asking for the current one does nothing.
void Editor::set_room(Room next, ui::Context<Editor>& cx) {
  if (room == next) return;
  if (next == Room::editing) {
    // While a take is busy the room stays on recording. The return comes before anything is
    // changed.
    if (record.busy()) return;
    (void)scripts.flush();
    room = Room::editing;
  } else {
    room = Room::recording;
    // Displays come and go between visits: the prompter's and the overlays' screens are listed again.
    (void)prompter_read_screens();
    // Playback of the open project is paused on the way into the recording room.
    if (OpenProject* open = state.open_project(); open && open->player) open->player->transport().pause();
    record_list(cx);
    // The permissions walk comes up on entering until the setting says it has been shown; a
    // setting never written counts as not shown.
    if (!settings.permissionsWalkShown.value_or(false)) walk_show(cx);
  }
  // Comes after `room` has been changed, in either direction, so the live feeds are synced for the
  // new room.
  record_live_sync(cx);
  cx.notify();
}

}  // namespace corvelin::app::editor
