/*
 * Builds synthetic frames in order: the frame index alone picks the base brightness, and a
 * fixed-seed generator running on through all frames adds the noise, so equal arguments give equal
 * frames.
 */
#include "check_frames.h"

namespace corvelin::bench {

std::vector<FrameStats> talking_head_frames(std::int64_t count, std::size_t scanline_rows) {
  std::vector<FrameStats> frames;
  frames.reserve(static_cast<std::size_t>(count));
  std::uint32_t seed = 12345;
  for (std::int64_t i = 0; i < count; ++i) {
    const bool black = i % 1800 < 30;
    const bool flash = i % 210 == 105;
    // Black wins where it meets a flash. Pages step through 60, 90, 120, 150 and 180, so frame 900
    // has base 150.
    const int base = black ? 0 : flash ? 230 : 60 + static_cast<int>((i / 300) % 5) * 30;
    std::vector<std::uint8_t> luma(kCheckTiles);
    for (std::size_t k = 0; k < kCheckTiles; ++k) {
      seed = seed * 1664525u + 1013904223u;
      // At most 230 + 6 + 3 = 239, so the cast never wraps.
      luma[k] = static_cast<std::uint8_t>(black ? 0 : base + static_cast<int>(k % 7) + static_cast<int>(seed >> 30));
    }
    std::vector<std::uint8_t> scanlines(4 * scanline_rows);
    for (std::size_t r = 0; r < scanlines.size(); ++r)
      scanlines[r] = static_cast<std::uint8_t>((r * 37 + static_cast<std::size_t>(base)) % 251);
    const double mean = base / 255.0;
    frames.push_back(
        FrameStats::create(Time{i * kCheckFrame}, std::move(luma), 32, std::move(scanlines), mean, mean, 0, 0));
  }
  return frames;
}

}  // namespace corvelin::bench
