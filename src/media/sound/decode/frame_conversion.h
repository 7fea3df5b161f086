#pragma once
// Times of a movie's tables brought to sample frames at the sound's rate. Table values come from files, so the
// products are taken in 128 bits and the results clamped to 64 bits.

#include <cstdint>

namespace corvelin::av::audio::portable {

// `time` in `timescale` as frames at `rate`: the time itself when the timescale is not positive or equals the
// rate, else rate x time / timescale rounded half away from zero.
std::int64_t frames_at_rate(std::int64_t time, std::int64_t timescale, double rate);

// floor and ceil of rate x flicks / 705,600,000: the frames at a whole rate where a time begins and ends.
std::int64_t first_frame_at(std::int64_t rate, std::int64_t flicks);
std::int64_t end_frame_at(std::int64_t rate, std::int64_t flicks);

}  // namespace corvelin::av::audio::portable
