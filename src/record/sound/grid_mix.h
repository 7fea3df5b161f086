#pragma once
// Several streams of 48 kHz stereo mixed on the 48 kHz grid, for recording a few applications' sound at once.
// A stream's fragments are laid one after the other from where the stream began, so its own timing jitter never
// opens holes or overlaps in it; only when a fragment's measured time strays more than 20 ms from where it would
// go (a server hands sound over in bursts of its own blocks) does the stream start again at the measured time. Mixed
// frames go out once every stream has had its chance at them: `hold` frames behind the newest frame added, or at once
// while there is a single stream. Stretches no stream covered stay out, and frames arriving after their stretch went
// out are dropped.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "record/sound/sound_convert.h"
#include "record/sound/steady_stamps.h"

namespace corvelin::record::sound {

class GridMix {
 public:
  explicit GridMix(std::int64_t hold_frames) : hold_(hold_frames) {}

  // One fragment of interleaved stereo whose first frame was measured at `seconds` on the host clock.
  void add(std::uint64_t stream, std::span<const float> stereo, double seconds);
  // The stream is gone; a later fragment with its number starts it afresh.
  void remove(std::uint64_t stream);
  // The mixed chunks that are due.
  std::vector<SoundChunk> take();
  // Everything still held.
  std::vector<SoundChunk> drain();

 private:
  void emit_until(std::int64_t end, std::vector<SoundChunk>& out);

  std::int64_t hold_;
  std::map<std::uint64_t, SteadyStamps> stamps_;  // where each stream's fragments are laid on the grid
  bool started_ = false;
  std::int64_t base_ = 0;              // the grid frame of the first pending frame
  std::vector<float> pending_;         // stereo frames from base_ on
  std::vector<std::uint8_t> covered_;  // whether a stream put sound in each pending frame
  std::int64_t newest_ = 0;            // the end of the newest frame added
  std::vector<SoundChunk> ready_;      // stretches that went out before a jump
};

}  // namespace corvelin::record::sound
