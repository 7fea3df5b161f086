#pragma once
// Plane buffers of decoded pictures nothing reads any more, kept for the next pictures decoded at their size: a
// recording's pictures go to the encoder in their own planes (an export's frame drawn in parts over the screen),
// and as the encoder lets go of each one, the reader's next picture is made into its buffers instead of into new
// ones, which the system hands out zeroed page by page and the reader then clears again. A camera's pictures,
// drawn small into a frame, come back once the frame is done. A few buffers are kept (enough for a screen's and
// a camera's planes coming back in bursts), the least lately given back going first; the rest are freed as they
// would have been.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/io/frames/decoded_frame.h"

namespace corvelin::spare_planes {

inline constexpr std::size_t kKept = 12;

// Keeps the planes' buffers.
void give_back(std::vector<Plane> planes);

// A kept buffer of exactly `bytes` (its contents whatever they were), or an empty one when none is kept.
std::vector<std::uint8_t> take(std::size_t bytes);

// Lets go of every kept buffer; the bytes they held.
std::uint64_t let_go();

}  // namespace corvelin::spare_planes
