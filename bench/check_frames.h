#pragma once
// Frame statistics of a talking-head timeline for the check benchmarks.

#include <cstdint>
#include <vector>

#include "core/checks/frame_stats.h"

namespace corvelin::bench {

inline constexpr std::int64_t kCheckFrame = 23'520'000;  // 1/30 s
inline constexpr std::size_t kCheckTiles = 32 * 18;

// `count` frames at 30 fps of 32 x 18 tiles: mostly still with small noise, a page change every 10 s, a one-frame
// flash every 7 s and a black second every minute; with four strips of `scanline_rows` rows when above 0.
std::vector<FrameStats> talking_head_frames(std::int64_t count, std::size_t scanline_rows = 0);

}  // namespace corvelin::bench
