#pragma once
// The Recording room's segment of the editor's dump: one line of the room's view state and what the room
// shows, for driver scripts to wait on. The editor gathers the facts; this writes them in their fixed order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/record/room_ui.h"

namespace corvelin::app::record {

struct RoomDumpFacts {
  bool locked = false;             // the take's phase is not idle
  std::vector<std::string> items;  // the open source dropdown's rows as "id=label", "*" when ticked
  std::string screen_knob;
  std::string camera_knob;
  std::string mic_knob;
  std::string script;            // the open script's name, or nothing
  std::string prompter;          // "floating", "external" or "off"
  std::optional<double> mic_db;  // the live microphone meter's level; none while no meter runs
  std::string arrangement;       // "screen+bubble", "screen", "camera" or "empty"
  std::uint64_t take = 1;
  ReadyLine ready;
  std::optional<std::string> toast;
  std::size_t sitting = 0;
  bool count321 = true;
  bool rolling = false;
  bool paused = false;
  std::optional<double> elapsed;  // the take's seconds, while rolling
  bool band = false;
  std::vector<std::string> tools;  // the rolling tools as written, while a take runs
  bool into = false;               // the take goes into the open project
};

// "ready", "warn", "error", "rolling", "busy".
std::string_view ready_kind(Tone tone);
// "REC 1:02:05", or "PAUSED 1:05": the stage's chip with the take's clock ("0:00" without one).
std::string rec_chip_text(bool paused, std::optional<double> elapsed);
// ["a", "b"], each text quoted with escapes.
std::string quoted_list(const std::vector<std::string>& texts);

std::string room_dump(const RecRoomUi& room, const RoomDumpFacts& facts);

}  // namespace corvelin::app::record
