#pragma once
// The recording state the editor holds: the room's picks, the take's phase and the recorder of the take that
// rolls, the keep-awake hold that goes with it, the count-down's instants, why the last attempt failed and
// where the take goes, the notices of the running take and of the last one, the takes of this sitting, the
// last disk check, an offer to recover interrupted recordings, and the seam the take's start goes through.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/record/kit.h"
#include "app/record/permissions.h"
#include "app/record/rec_room.h"
#include "app/record/recovery_offer.h"
#include "app/record/room_choice.h"
#include "app/record/warnings.h"
#include "core/log/repeated_lines.h"
#include "core/result.h"
#include "format/script/script.h"
#include "record/running/recorder.h"
#include "record/session/preflight.h"
#include "record/session/take_activity.h"

namespace corvelin::app::record {

// The notices the last take (or a recovery) left, shown above the Editing room until dismissed.
struct TakeNotices {
  std::string heading;  // empty: "THE LAST TAKE"
  std::vector<Notice> notices;
};

// Interrupted recordings of a package waiting for a decision; the first offer is the one on screen.
struct RecoveryUi {
  std::filesystem::path package;
  std::vector<RecoveryOffer> offers;
  std::optional<std::string> error;
  std::optional<std::string> busy;  // "Finishing…" while a finish runs
  bool confirming = false;

  // One offer per sitting in the order found, each with its place in the list and the zone at its start.
  static RecoveryUi of(std::filesystem::path package, const std::vector<::corvelin::record::InterruptedSitting>& found);
};

// What a take's start is handed on the background executor.
struct StartJob {
  ::corvelin::record::session::Choice choice;
  ::corvelin::record::TakeDestination destination;
  ::corvelin::record::RecorderOptions options;
  std::optional<std::int64_t> chapter;
  std::optional<format::Script> script;
};

// Opens the sources and starts the take: the recorder, or the sentence of why it didn't start.
using TakeStarter = std::function<Result<std::unique_ptr<::corvelin::record::Recorder>, std::string>(StartJob job)>;

// A library kit a take rolled on, waiting for the new package it made to open.
struct LandingKit {
  std::filesystem::path package;
  RolledKit kit;
  bool applied = false;
};

struct RecordUi {
  RoomChoice choice;
  Phase phase = Phase::idle;
  std::unique_ptr<::corvelin::record::Recorder> recorder;  // from the moment a start came back
  std::optional<::corvelin::record::session::TakeActivity> keep_awake;
  std::optional<std::chrono::steady_clock::time_point> count_started;  // the running count-down's start
  std::optional<std::chrono::system_clock::time_point> count_ended_at;
  std::optional<std::string> problem;      // why the last attempt to record was refused or failed
  std::optional<std::string> destination;  // where the starting or rolling take goes, in words
  std::uint64_t events_heard = 0;
  std::optional<std::string> last_event;  // the kind of the take's last event heard
  log::RepeatedLines event_lines;         // the take's figure reports, counted rather than said each time
  Notices notices;                        // what the running take told the person so far
  TakeNotices take_notices;               // the last take's
  std::optional<std::string> last_summary;
  std::vector<SittingTake> sitting;  // the takes that ended since the application started
  std::optional<LandingKit> landing_kit;
  std::optional<::corvelin::record::session::Preflight> preflight;
  bool preflight_running = false;
  // How the disk check reads a folder's free bytes; empty: from its volume. Tests fix it.
  ::corvelin::disk::AvailableBytes free_space;
  std::optional<RecoveryUi> recovery;
  std::optional<Toast> toast;  // the stage's answer to the last verb, until it is taken away
  std::uint64_t toast_serial = 0;
  // How a take starts; empty: the live hub's lending opener, else the platform's, and the engine's recorder.
  TakeStarter starter;

  // Any phase after idle.
  bool busy() const { return phase != Phase::idle; }
};

// The recorder's options every take of the room gets.
::corvelin::record::RecorderOptions recorder_options();

}  // namespace corvelin::app::record
