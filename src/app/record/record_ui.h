#pragma once
// The recording state the editor holds: the room's device and source choice, the take being recorded, the
// keep-awake hold that goes with it, an offer to recover interrupted recordings and the room's phase. Until
// recording is part of the application the choice is empty and nothing is ever recording or held.

#include <chrono>
#include <cstdint>
#include <optional>

namespace corvelin::app {
struct Settings;
}

namespace corvelin::app::record {

// The room's picks read from the settings' recording keys.
struct RoomChoice {
  static RoomChoice from_settings(const Settings& settings);
};

// A take being recorded.
struct Recorder {
  // Sends the stop and waits at most `limit` for the take's end, which is discarded.
  void stop(std::chrono::seconds limit);
};

// The hold that keeps the computer awake during a take.
struct TakeActivity {
  void end();
};

struct RecoveryOffer {};

struct RecordUi {
  RoomChoice choice;
  std::optional<Recorder> recorder;
  std::optional<TakeActivity> keep_awake;
  std::optional<RecoveryOffer> recovery;
  std::optional<std::uint8_t> phase;  // 0 idle ... 5 landing; none counts as idle
};

// Holds or lets go of the keep-awake hold as the take needs it.
void stay_awake(RecordUi& record);

}  // namespace corvelin::app::record
