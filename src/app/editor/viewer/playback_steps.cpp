/*
 * Works on its arguments alone; the caller stores the results. The test for n > 0 keeps the
 * unsigned countdown from wrapping round when it is already 0.
 */
#include "app/editor/viewer/playback_steps.h"

#include <algorithm>

namespace corvelin::app::editor {

CountdownStep countdown_step(std::uint32_t n, bool start_pending) {
  return {n > 0 ? n - 1 : 0, start_pending && n <= 1};
}

bool wants_frame(bool playing, std::uint32_t n, bool scrubbing) { return playing || n > 1 || scrubbing; }

Time skip_back(Time position) { return std::max(position - kSkip, Time{}); }

Time skip_forward(Time position, Time last_frame_start) {
  return std::min(position + kSkip, std::max(last_frame_start, Time{}));
}

}  // namespace corvelin::app::editor
