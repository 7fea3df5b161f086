/*
 * Works out what the record bar shows and does from the take's phase, the settings and the
 * prompter's last known state. Apart from `play_click`, which updates the state it is given, the
 * functions only compute values from their arguments. That update feeds the next `play_button`, so
 * icon and tip follow the click.
 */
#include "app/record/record_bar.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace corvelin::app::record {
namespace {

namespace msg = ::corvelin::prompter;

constexpr double kSlowest = 0.25;
constexpr double kFastest = 10.0;

// The editor's Record-or-Stop key, in the words Linux keyboards use.
constexpr const char* kRecordKey = "Ctrl+Shift+R";

// Tests that a countdown is present, not its value, so a count standing at 0 still counts.
bool counting(const std::optional<msg::PrompterState>& state) { return state && state->countdown.has_value(); }

bool voice_drives(msg::VoiceSyncState voice) {
  return voice == msg::VoiceSyncState::listening || voice == msg::VoiceSyncState::tracking ||
         voice == msg::VoiceSyncState::holding;
}

}  // namespace

// Only error-level rows block recording; an empty list allows it.
bool recording_allowed(const std::vector<std::pair<Level, std::string>>& warnings) {
  return std::none_of(warnings.begin(), warnings.end(), [](const auto& row) { return row.first == Level::error; });
}

// `allowed` matters only when idle, so a warning that turns up mid-take can't take Stop away.
RecordFace record_face(Phase phase, bool allowed) {
  switch (phase) {
    case Phase::idle:
      if (!allowed) return {"rec-record", "Record", "Record can't start: see the line over the stage", false, false};
      return {"rec-record", "Record", fmt::format("Record  {}", kRecordKey), false, true, false, BarAction::record};
    case Phase::counting: return {"rec-stop", "Stop", "Cancel the count  Esc", true, true, false, BarAction::stop};
    case Phase::starting: return {"rec-busy", "Starting…", "", true, false};
    case Phase::rolling:
      return {"rec-stop", "Stop", fmt::format("Stop  {}", kRecordKey), true, true, true, BarAction::stop};
    case Phase::stopping: return {"rec-busy", "Finishing…", "", true, false};
    case Phase::landing: return {"rec-busy", "Opening…", "", true, false};
  }
  // Reached only by a value outside the enum, which its byte type can hold; it is shown as
  // landing.
  return {"rec-busy", "Opening…", "", true, false};
}

CountdownSwitch countdown_switch(std::optional<bool> setting) {
  const bool on = setting.value_or(true);
  return {on, fmt::format("Count down 3-2-1 before recording: {}", on ? "on" : "off")};
}

// Unset has to mean on here as in `countdown_switch`, or the first flip would change nothing on
// screen.
bool countdown_flipped(std::optional<bool> setting) { return !setting.value_or(true); }

std::string bar_clock(Phase phase, std::optional<double> elapsed) {
  if (phase != Phase::rolling || !elapsed) return "0:00";
  return take_clock(*elapsed);
}

float tool_delay(unsigned index) { return static_cast<float>(index) * 0.05f; }

// Tool 2 waits until 0.1, so at t = 0.55 it is 0.45 / 0.9 = 0.5 of the way in and still offset by
// 4.
ToolEntrance tool_entrance(unsigned index, float t, bool reduced) {
  // A delay at or past the whole entrance would divide by nothing: such a tool simply appears at the end.
  const float d = tool_delay(index);
  float p = d < 1 ? (t - d) / (1 - d) : (t >= 1 ? 1.0f : 0.0f);
  // Must come before the clamp, which would let not-a-number through.
  if (!std::isfinite(p)) p = 1;
  p = std::clamp(p, 0.0f, 1.0f);
  return {p, reduced ? 0.0f : (1 - p) * 8};
}

bool slower_enabled(double speed) { return speed > kSlowest; }
bool faster_enabled(double speed) { return speed < kFastest; }

PlayButton play_button(const PlayFacts& facts) {
  const bool counts = counting(facts.state);
  const bool playing = facts.state && facts.state->is_playing;
  const bool driving = voice_drives(facts.voice);
  const bool playable = facts.script && facts.link;
  PlayButton button;
  button.pause_icon = playing || counts;
  // A running count can be cancelled even while voice drives the scroll.
  button.enabled = playable && (!driving || counts);
  if (counts) {
    button.tip = fmt::format("Cancel the prompter's count ({})", *facts.state->countdown);
  } else if (driving) {
    button.tip = "Voice Follow is driving the scroll";
  } else if (playing) {
    button.tip = "Pause the prompter";
  } else if (!playable) {
    button.tip = "Turn the prompter on and choose a script to play it";
  } else {
    button.tip = "Play the prompter";
  }
  return button;
}

msg::ToPrompter play_click(std::optional<msg::PrompterState>& state) {
  if (!state) return {msg::ToPrompter::Play{}};
  if (state->is_playing || state->countdown) {
    state->is_playing = false;
    // Without this reset the next click would send Pause again instead of Play.
    state->countdown.reset();
    return {msg::ToPrompter::Pause{}};
  }
  state->is_playing = true;
  return {msg::ToPrompter::Play{}};
}

}  // namespace corvelin::app::record
