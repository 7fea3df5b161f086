#pragma once
// Sound reaches a writer as interleaved stereo; a track of another channel count stores the two channels' sum,
// scaled by 1/√2, in each of its channels.

#include <cstddef>
#include <span>
#include <vector>

namespace corvelin::av::mux {

// The whole frames of `interleaved` (stereo) laid out for `channels` channels (2 is left to the caller).
std::vector<float> from_stereo(std::span<const float> interleaved, std::size_t channels);

}  // namespace corvelin::av::mux
