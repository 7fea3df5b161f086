#pragma once
// Where a stream's buffers begin, in frames at the stream's rate. Device layers and sound servers hand sound over
// in bursts, so the times they let us measure for consecutive buffers scatter by milliseconds; taken as they
// are, they would open holes and overlaps between buffers that in truth follow each other (and make the converter
// flush its filter at every scatter). Each buffer is laid where the one before ended, unless its measured start
// strays further than the tolerance from there: then the stream is measured afresh, as after a real jump or a
// clock that drifted that far.

#include <cstdint>
#include <optional>

namespace corvelin::record::sound {

class SteadyStamps {
 public:
  explicit SteadyStamps(std::int64_t tolerance_frames) : tolerance_(tolerance_frames) {}

  // Where a buffer of `frames` frames measured to begin at `measured` is laid.
  std::int64_t place(std::int64_t measured, std::int64_t frames);

 private:
  std::int64_t tolerance_;
  std::optional<std::int64_t> next_;
};

}  // namespace corvelin::record::sound
