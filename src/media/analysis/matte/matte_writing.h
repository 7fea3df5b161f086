#pragma once
// The writing side of the matte pipeline, on the job's thread: matted frames taken back in frame order, a
// frame the segmenter gave nothing for filled with the matte before it, the mattes steadied when asked, and
// each one encoded into the matte movie at its frame's time.

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "core/result.h"
#include "core/time/time.h"
#include "media/analysis/matte/matte_smoother.h"
#include "media/io/facts/media_error.h"

namespace corvelin::av {
class EncodedMovieWriter;
}

namespace corvelin::matte_job {

class MattePipeline;

class MatteWriting {
 public:
  // Writing for the pipeline's frames, steadied when its settings ask for it.
  explicit MatteWriting(MattePipeline& pipeline);

  // Takes frames in order and appends their mattes until `max_frames` were appended in this call (true: more
  // remain) or the frames ended (false, the smoother's last mattes appended). A decode error is returned as
  // soon as it is seen, even with the next frame ready; a stopped pipeline is the cancellation error.
  Result<bool, MediaError> write(std::uint32_t max_frames, av::EncodedMovieWriter& writer);
  // Encodes one matte at the oldest time not yet encoded. "Out of memory for matte frames" when the pool
  // gives no frame.
  Result<void, MediaError> append(const Matte& matte, av::EncodedMovieWriter& writer);

  std::uint64_t written() const { return written_; }
  std::uint64_t held() const { return held_; }

 private:
  std::deque<Time> times_;  // of frames taken and not yet encoded, oldest first
  std::optional<MatteSmoother> smoother_;
  std::optional<Matte> last_;
  MattePipeline& pipeline_;
  std::uint64_t written_ = 0;
  std::uint64_t held_ = 0;
};

}  // namespace corvelin::matte_job
