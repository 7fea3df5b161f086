#pragma once
// A camera's picture as its driver hands it over, turned into the encoder's 4:2:0 bi-planar layout (NV12, video
// range): NV12 is copied row by row, YU12 and YUYV are rearranged, MJPEG is decoded. The bytes come from a
// driver, so nothing about them is trusted: a picture shorter than its declared size and format, or a JPEG that
// is damaged or of another size, is refused.

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvelin::record::camera {

struct CapturedPicture {
  std::uint32_t pixel_format = 0;  // the driver's fourcc
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bytes_per_line = 0;  // of the first plane; 0 for the format's least
  std::span<const std::uint8_t> bytes;
};

// Where the converted picture goes: two planes of at least width and (width + 1) / 2 pairs a row.
struct Nv12Target {
  std::uint8_t* luma = nullptr;
  std::size_t luma_stride = 0;
  std::uint8_t* chroma = nullptr;
  std::size_t chroma_stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Pixel formats that `to_nv12` converts: NV12, YU12, YUYV, MJPG and JPEG.
bool converts(std::uint32_t pixel_format);

// Writes the picture into a target of the same size. False, with the target holding anything, when the size,
// format or bytes can't make a whole picture.
bool to_nv12(const CapturedPicture& picture, const Nv12Target& target);

}  // namespace corvelin::record::camera
