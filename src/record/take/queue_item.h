#pragma once
// What a movie's capture sources leave in its queue for the writer thread: encoded pictures, sound chunks and
// the sources' notices.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/time/time.h"
#include "media/io/mux/encoded_sample.h"

namespace corvelin::record {

// A take's sound is interleaved stereo 32-bit float at 48 kHz: two values a frame, 14,700 flicks a frame.
inline constexpr std::int64_t kFrameFlicks = Time::per_sample_48k;

namespace queue_item {
struct Picture {
  av::EncodedSample sample;
  Time time;                      // its presentation time
  std::uint64_t shed_before = 0;  // pictures shed just before it
  Time arrival;
  bool key = false;
};
struct Sound {
  std::vector<float> samples;
  Time time;                      // the source's time of the first frame plus the delay
  std::uint64_t shed_before = 0;  // sound frames shed just before it
  Time arrival;
  Time delay;  // the delay that was added

  std::uint64_t frames() const { return samples.size() / 2; }
  // Where the chunk ends: time + frames × 14,700, saturating.
  Time end() const;
};
// The picture is unchanged up to `time`.
struct Still {
  Time time;
};
// The picture input (else the sound input) stopped delivering.
struct Ended {
  std::optional<std::string> reason;
  bool picture = false;
};
}  // namespace queue_item

using QueueItem = std::variant<queue_item::Picture, queue_item::Sound, queue_item::Still, queue_item::Ended>;

// The notices a source queues beside its material.
using SourceNotice = std::variant<queue_item::Still, queue_item::Ended>;

// The span of `frames` sound frames, saturating.
Time frames_span(std::uint64_t frames);

// The whole number of sound frames nearest to a span (halves away from zero).
std::int64_t nearest_frames(Time span);

}  // namespace corvelin::record
