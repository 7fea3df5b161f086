#pragma once
// What the Editing room's transport keys do to the open project's player: shuttle either way (the
// transport plays only at normal speed, so a second press keeps the speed), stop, step one frame and
// jump to either end; play and pause is the play button's own step (Editor::play_pause). Every step
// first stores the playhead in the render-ahead cell, from which the graphics render-ahead thread
// learns where to render next.

#include <atomic>
#include <cstdint>
#include <optional>

#include "core/time/time.h"

namespace corvelin::playback {
class Transport;
}

namespace corvelin::app::editor {

enum class TransportKey { shuttle_back, stop, shuttle_forward, frame_back, frame_forward, go_to_start, go_to_end };

// The open project's player, as the keys see it.
struct PlayerKeys {
  playback::Transport& transport;
  std::optional<Time> shown;  // the time of the frame the player shows, when it shows one
  Time frame_duration;        // the composition's; below 2 flicks it counts as 1
  Time duration;              // the composition's
  std::atomic<std::int64_t>& render_ahead;
};

// Where the keys step from: the frame shown, else the transport's position.
Time playhead(const PlayerKeys& player);
// The start of the composition's last frame.
Time last_frame_time(Time duration, Time frame_duration);

// Stores the playhead in the render-ahead cell, then acts.
void press(TransportKey key, PlayerKeys player);

}  // namespace corvelin::app::editor
