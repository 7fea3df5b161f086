#pragma once
// Frames for the encoders: 8-bit video-range BT.709 4:2:0 in two planes, luma and interleaved CbCr at half
// size, rows top first (kernels/ycbcr_420.h). The conversion is part of the frame's last pass, which draws
// straight into a two-plane output, so no RGBA picture is made or read back. Submitting and finishing are
// separate so that an export can submit the next frame on one thread while another finishes this one; a
// finished frame's output goes back to the context for the next frame of its size.
//
// The planes' rows are packed: the luma plane has width bytes a row and the CbCr plane 2 × ceil(width / 2).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "media/image/frame_finish.h"
#include "media/image/render_error.h"
#include "media/io/frames/decoded_frame.h"

namespace corvelin::image {

// A frame submitted and not yet finished. Finished once: finishing takes its output.
struct Pending420v {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<Texture> planes;  // the two-plane output
  std::size_t errors_mark = 0;
  std::uint64_t submission = 0;
  std::optional<Canary> canary;
  std::chrono::steady_clock::time_point started;
};

}  // namespace corvelin::image
