#pragma once
// Operations on planes of one 8-bit channel, rows packed without padding (bytes per row = width), as the
// person matting works on its mattes: grey dilation and erosion, box blur and resampling.
//
// Sizes are a contract between our own callers: a plane shorter than width × height bytes stops the
// program with "a {w}x{h} plane needs {n} bytes". Callers that hold outside data check sizes first.
// Kernel sizes must be odd; an even size does nothing and reports PlaneStatus::invalid_kernel_size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvelin::planes {

enum class PlaneStatus { ok, invalid_kernel_size };

// A plane over a caller's bytes; the bytes beyond width × height are not touched.
template <class Byte>
struct BasicPlane {
  Byte* data = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t bytes_per_row = 0;
};
using Plane = BasicPlane<const std::uint8_t>;
using MutablePlane = BasicPlane<std::uint8_t>;

Plane plane(std::span<const std::uint8_t> data, std::uint32_t width, std::uint32_t height);
MutablePlane plane(std::span<std::uint8_t> data, std::uint32_t width, std::uint32_t height);

// The size × size maximum (`maximum`) or minimum of the source, as new bytes of the source's length; a
// size of 1 or less gives a copy. Beyond the edges only the pixels inside count. An even size leaves the
// result zero-filled, as the status is not reported here.
std::vector<std::uint8_t> morphology(std::span<const std::uint8_t> source, std::uint32_t width, std::uint32_t height,
                                     std::uint32_t size, bool maximum);

// The same into the destination. Source and destination may be the same bytes.
PlaneStatus morphology_into(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination,
                            std::uint32_t width, std::uint32_t height, std::uint32_t size, bool maximum);

// The size × size mean, pixels beyond the edges repeating the edge, rounded to the nearest level (halves
// up). Source and destination may be the same bytes.
PlaneStatus box_convolve(std::span<const std::uint8_t> source, std::span<std::uint8_t> destination, std::uint32_t width,
                         std::uint32_t height, std::uint32_t size);

// The source resampled to the destination's size with a Lanczos filter (three lobes, widened when
// shrinking, edges repeated). False when either plane has no pixels.
bool scale(std::span<const std::uint8_t> source, std::uint32_t source_width, std::uint32_t source_height,
           std::span<std::uint8_t> destination, std::uint32_t destination_width, std::uint32_t destination_height);

}  // namespace corvelin::planes
