#pragma once
// Times of a movie's tables brought to sample frames at the sound's rate. Table values come from files, so the
// products are taken in 128 bits and the results clamped to 64 bits.

#include <cstdint>

namespace corvelin::av::audio::portable {

// `time` in `timescale` as frames at `rate`: the time itself when the timescale is not positive or equals the
// rate, else rate x time / timescale rounded half away from zero.
std::int64_t frames_at_rate(std::int64_t time, std::int64_t timescale, double rate);

}  // namespace corvelin::av::audio::portable
