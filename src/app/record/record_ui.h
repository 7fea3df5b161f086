#pragma once
// The recording state the editor holds: the room's picks, the take being recorded, the keep-awake hold that
// goes with it, the notices of the running take and of the last one, an offer to recover interrupted recordings
// and the room's phase. Until recording is part of the application nothing is ever recording or held.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/record/recovery_offer.h"
#include "app/record/room_choice.h"
#include "app/record/warnings.h"
#include "format/script/script.h"
#include "record/running/recorder.h"

namespace corvelin::app::record {

// A take being recorded.
struct Recorder {
  // Sends the stop and waits at most `limit` for the take's end, which is discarded.
  void stop(std::chrono::seconds limit);
  // The engine's events since the last call, in order.
  std::vector<corvelin::record::TakeEvent> events();
  // Seconds recorded; none before the take rolled.
  std::optional<double> elapsed() const;
  // How the take ended, once it has.
  std::optional<corvelin::record::TakeEnd> try_end();
  const corvelin::record::TakeState& state() const;
  // The prompter reached the chapter.
  void chapter(std::int64_t index);
  // What the prompter reads now, for the take's prompter log.
  void prompter(const corvelin::record::PrompterReading& reading);
  // The script the take records with.
  void script(std::optional<format::Script> script);
};

// The hold that keeps the computer awake during a take.
struct TakeActivity {
  void end();
};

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
};

struct RecordUi {
  RoomChoice choice;
  std::optional<Recorder> recorder;
  std::optional<TakeActivity> keep_awake;
  std::optional<RecoveryUi> recovery;
  TakeNotices take_notices;
  Notices notices;                    // what the running take told the person so far
  std::optional<std::uint8_t> phase;  // a Phase: 0 idle ... 5 landing; none counts as idle
};

// Holds or lets go of the keep-awake hold as the take needs it.
void stay_awake(RecordUi& record);

}  // namespace corvelin::app::record
