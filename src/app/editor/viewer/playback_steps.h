#pragma once
// What one viewer frame does to playback: the countdown to a pending start, whether the window is asked
// for another frame, and where the transport row's skips land.

#include <cstdint>

#include "core/time/time.h"

namespace corvelin::app::editor {

// 5 s.
inline constexpr Time kSkip{3'528'000'000};

struct CountdownStep {
  std::uint32_t next = 0;  // the countdown after this frame
  bool start = false;      // carry out the pending start now
};

// With `n` frames still to count before this one: one fewer, never below 0; a pending start is carried out
// on the frame that found 0 or 1.
CountdownStep countdown_step(std::uint32_t n, bool start_pending);

// Another frame is asked for while playing, while the countdown still had more than one frame to go, and
// while the timeline's playhead is scrubbed; a still viewer draws nothing more.
bool wants_frame(bool playing, std::uint32_t n, bool scrubbing);

// Back 5 s, never below 0; forward 5 s, never past the start of the last frame (itself at least 0).
Time skip_back(Time position);
Time skip_forward(Time position, Time last_frame_start);

}  // namespace corvelin::app::editor
