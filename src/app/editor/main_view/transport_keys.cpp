/*
 * Turns one key press into calls on the transport. The playhead is read once, before anything
 * moves; shuttle and stop then set a signed rate, while the step and jump keys pause before they
 * seek. Stepping back is bounded by zero, stepping forward by the last frame's start.
 */
#include "app/editor/main_view/transport_keys.h"

#include <algorithm>

#include "media/playback/transport.h"

namespace corvelin::app::editor {
namespace {

Time usable(Time frame_duration) { return frame_duration.flicks < 2 ? Time{1} : frame_duration; }

}  // namespace

Time playhead(const PlayerKeys& player) { return player.shown.value_or(player.transport.position()); }

// One flick comes off first because the end itself lies outside the last frame: with frames of 4
// flicks, a duration of 12 gives 11 / 4 * 4 = 8, not 12.
Time last_frame_time(Time duration, Time frame_duration) {
  const std::int64_t frame = usable(frame_duration).flicks;
  const std::int64_t last = std::max<std::int64_t>(duration.flicks - 1, 0);
  return Time{last / frame * frame};
}

void press(TransportKey key, PlayerKeys player) {
  playback::Transport& transport = player.transport;
  const Time at = playhead(player);
  player.render_ahead.store(at.flicks, std::memory_order_release);
  const Time frame = usable(player.frame_duration);
  const Time last = last_frame_time(player.duration, player.frame_duration);
  // A paused transport counts as rate 0, so a shuttle key starts it at 1 or -1.
  const double rate = transport.playing() ? transport.rate() : 0.0;
  switch (key) {
    case TransportKey::shuttle_back: transport.play_at(rate < 0 ? std::max(2 * rate, -1.0) : -1.0); return;
    case TransportKey::stop: transport.play_at(0.0); return;
    case TransportKey::shuttle_forward: transport.play_at(rate > 0 ? std::min(2 * rate, 1.0) : 1.0); return;
    case TransportKey::frame_back:
      transport.pause();
      transport.seek(std::max(at - frame, Time{}));
      return;
    case TransportKey::frame_forward:
      transport.pause();
      transport.seek(std::min(last, at + frame));
      return;
    case TransportKey::go_to_start:
      transport.pause();
      transport.seek(Time{});
      return;
    case TransportKey::go_to_end:
      transport.pause();
      transport.seek(last);
      return;
  }
}

}  // namespace corvelin::app::editor
