#pragma once
// What the record bar shows, as plain values: the Record/Stop button for the take's phase, the 3-2-1
// switch, the take clock, the rolling tools' staggered entrance and the prompter's transport (play or
// pause, slower, faster). The bar's view draws these and wires the clicks; nothing here holds state.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/record/rec_room.h"
#include "app/record/warnings.h"
#include "core/prompter/prompter_messages.h"

namespace corvelin::app::record {

// What a click on the Record/Stop button runs.
enum class BarAction : std::uint8_t { none, record, stop };

struct RecordFace {
  std::string id;  // "rec-record", "rec-stop" or "rec-busy"
  std::string label;
  std::string tip;      // empty: no tooltip
  bool square = false;  // the square mark, else the round dot
  bool live = false;    // follows the pointer; otherwise held in the disabled look
  bool pulsing = false;
  BarAction action = BarAction::none;

  friend bool operator==(const RecordFace&, const RecordFace&) = default;
};

// Recording may start only while no warning blocks it.
bool recording_allowed(const std::vector<std::pair<Level, std::string>>& warnings);

RecordFace record_face(Phase phase, bool allowed);

struct CountdownSwitch {
  bool on = true;
  std::string tip;

  friend bool operator==(const CountdownSwitch&, const CountdownSwitch&) = default;
};

// The switch for the "recordCountdown" setting; absent counts as on.
CountdownSwitch countdown_switch(std::optional<bool> setting);
// The value a click stores: off after on or absent, on after off.
bool countdown_flipped(std::optional<bool> setting);

// The bar's clock: the take's time while it rolls and reports one, "0:00" otherwise.
std::string bar_clock(Phase phase, std::optional<double> elapsed);

// A tool's share of the common entrance it waits out before it starts to rise: 5 % per place.
float tool_delay(unsigned index);

struct ToolEntrance {
  float opacity = 1;
  float below = 0;  // px under its place

  friend bool operator==(const ToolEntrance&, const ToolEntrance&) = default;
};

// The tool at `index` when the entrance has reached eased progress `t`; under reduced motion it only fades.
ToolEntrance tool_entrance(unsigned index, float t, bool reduced);

// The prompter speed's limits: Slower above the least speed, Faster below the most.
bool slower_enabled(double speed);
bool faster_enabled(double speed);

struct PlayFacts {
  std::optional<::corvelin::prompter::PrompterState> state;  // the helper's last report
  bool script = false;                                       // the prompter has a script to show
  bool link = false;                                         // the helper runs
  ::corvelin::prompter::VoiceSyncState voice = ::corvelin::prompter::VoiceSyncState::off;
};

struct PlayButton {
  bool pause_icon = false;
  bool enabled = false;
  std::string tip;

  friend bool operator==(const PlayButton&, const PlayButton&) = default;
};

PlayButton play_button(const PlayFacts& facts);

// A click on play: the message for the helper, and the reported state changed to match at once, so the
// button turns before the next report. Before any report it only asks to play.
::corvelin::prompter::ToPrompter play_click(std::optional<::corvelin::prompter::PrompterState>& state);

}  // namespace corvelin::app::record
