#pragma once
// For tests: encoded H.264 pictures decoded back with libavcodec from their sample description alone, as a
// player would, and the frame number the made-up camera painted into each.

#include <cstdint>
#include <vector>

#include "media/io/mux/encoded_sample.h"

namespace corvelin::record::camera {

struct LumaPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> luma;  // width bytes a row, rows top first
  std::vector<std::uint8_t> cb;    // 4:2:0: (width + 1) / 2 bytes a row, (height + 1) / 2 rows
  std::vector<std::uint8_t> cr;
};

// Every picture the samples decode to, in order; fewer when the stream is broken.
std::vector<LumaPicture> decode_luma(const std::vector<const av::EncodedSample*>& samples);

// The number whose bits the made-up camera lit in the picture's top cells (bits 0 to 31, bit 0 leftmost).
std::uint32_t painted_number(const LumaPicture& picture);

}  // namespace corvelin::record::camera
