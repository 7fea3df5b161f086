#pragma once
// A small blurred colour picture of one decoded source frame, used only to measure where the scene moves
// between frames when steadying a stream of person mattes.

#include <cstdint>
#include <span>
#include <vector>

namespace corvelin {

namespace av::platform {
class PixelBuffer;
}

struct MotionPicture {
  std::vector<std::uint8_t> luma;  // full-range luma, 0 black, 255 white
  std::vector<std::uint8_t> cb;    // blue-difference chroma, 128 neutral
  std::vector<std::uint8_t> cr;    // red-difference chroma, 128 neutral
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // The frame scaled to width × height and blurred; every plane has width × height bytes. A frame that is not
  // bi-planar 4:2:0 8-bit (video or full range) gives black luma and neutral chroma: a picture that never
  // changes. Never fails.
  static MotionPicture of(const av::platform::PixelBuffer& buffer, std::uint32_t width, std::uint32_t height);

  // A copy of the plane smoothed by a 3 × 3 box filter, edges repeated.
  static std::vector<std::uint8_t> blurred(std::span<const std::uint8_t> plane, std::uint32_t width,
                                           std::uint32_t height);

  friend bool operator==(const MotionPicture&, const MotionPicture&) = default;
};

}  // namespace corvelin
