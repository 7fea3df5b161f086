#pragma once
// Whether HEVC video plays on this computer, asked once and remembered for every view; Look again forgets
// the answer so that the next check asks again (after the person installed a decoder, say).

#include <atomic>
#include <cstdint>

namespace corvelin::app::playable {

// 0: not asked yet; 1: HEVC doesn't play here; 2: it plays.
extern std::atomic<std::uint8_t> HEVC;

// The remembered answer, asking the video libraries for an HEVC decoder when there is none.
bool hevc_plays();

}  // namespace corvelin::app::playable
