/*
 * Reduces a decoded NV12 frame to three small full-size planes, so that two frames can be compared
 * pixel by pixel. of() first sets neutral planes of the asked size, fill_from() replaces what it
 * can read, and blurred() then smooths each plane. Luma and chroma are read independently: a frame
 * whose chroma can't be used still gives its luma.
 */
#include "media/analysis/matte/motion_picture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "media/image/planes/plane.h"
#include "media/io/frames/pixel_buffer.h"

namespace corvelin {
namespace {

// Video-range luma stretched to full range: 16 becomes 0, 235 and above 255.
constexpr std::array<std::uint8_t, 256> video_range_table() {
  std::array<std::uint8_t, 256> table{};
  for (int y = 0; y < 256; ++y) {
    // The 219 steps from 16 to 235 spread over 255, rounded down: 126 gives 110 * 255 / 219 = 128.
    // Values above 235 pass 255, as 250 gives 272, and are clamped below.
    const int v = y < 16 ? 0 : (y - 16) * 255 / 219;
    table[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> kVideoRange = video_range_table();

// The rows of one plane packed without their padding, or the plane itself when it has none.
std::span<const std::uint8_t> packed(const std::uint8_t* data, std::size_t bytes_per_row, std::size_t row_bytes,
                                     std::size_t rows, std::vector<std::uint8_t>& scratch) {
  // The span points into the frame here and into scratch otherwise, so both must stay alive and
  // unchanged while it is used.
  if (bytes_per_row == row_bytes) return {data, row_bytes * rows};
  scratch.resize(row_bytes * rows);
  for (std::size_t y = 0; y < rows; ++y)
    std::memcpy(scratch.data() + y * row_bytes, data + y * bytes_per_row, row_bytes);
  return scratch;
}

void fill_from(const AVFrame& f, MotionPicture& picture) {
  if (f.format != AV_PIX_FMT_NV12 || f.width <= 0 || f.height <= 0) return;
  // An unspecified range counts as video range; only frames marked as JPEG range skip the stretch.
  const bool video_range = f.color_range != AVCOL_RANGE_JPEG;
  const auto width = static_cast<std::uint32_t>(f.width);
  const auto height = static_cast<std::uint32_t>(f.height);
  std::vector<std::uint8_t> scratch;

  // Rows shorter than the picture are refused, and so is a negative stride, which also fails this
  // comparison; luma then stays black.
  if (f.data[0] != nullptr && f.linesize[0] >= f.width) {
    const auto source = packed(f.data[0], static_cast<std::size_t>(f.linesize[0]), width, height, scratch);
    planes::scale(source, width, height, picture.luma, picture.width, picture.height);
  }
  // Stretching after the scaling touches only the small picture's pixels. Luma that was never read
  // is 0 and stays 0.
  if (video_range) {
    for (std::uint8_t& y : picture.luma) y = kVideoRange[y];
  }

  // The interleaved chroma is split into its two planes, each scaled on its own; both stay neutral unless both
  // scales succeed.
  const std::uint32_t chroma_width = (width + 1) / 2;
  // Odd sizes round up, since the last column or row still has chroma: 13 luma rows go with 7
  // chroma rows.
  const std::uint32_t chroma_height = (height + 1) / 2;
  if (f.data[1] == nullptr || f.linesize[1] < static_cast<int>(2 * chroma_width)) return;
  const std::size_t pixels = std::size_t{chroma_width} * chroma_height;
  std::vector<std::uint8_t> cb(pixels), cr(pixels);
  for (std::size_t y = 0; y < chroma_height; ++y) {
    const std::uint8_t* row = f.data[1] + y * static_cast<std::size_t>(f.linesize[1]);
    for (std::size_t x = 0; x < chroma_width; ++x) {
      cb[y * chroma_width + x] = row[2 * x];
      cr[y * chroma_width + x] = row[2 * x + 1];
    }
  }
  std::vector<std::uint8_t> scaled_cb(picture.cb.size(), 128), scaled_cr(picture.cr.size(), 128);
  if (planes::scale(cb, chroma_width, chroma_height, scaled_cb, picture.width, picture.height) &&
      planes::scale(cr, chroma_width, chroma_height, scaled_cr, picture.width, picture.height)) {
    picture.cb = std::move(scaled_cb);
    picture.cr = std::move(scaled_cr);
  }
}

}  // namespace

MotionPicture MotionPicture::of(const av::platform::PixelBuffer& buffer, std::uint32_t width, std::uint32_t height) {
  MotionPicture picture;
  picture.width = width;
  picture.height = height;
  const std::size_t pixels = std::size_t{width} * height;
  // The planes need their final size before fill_from(), which scales into them and may return
  // early at several points.
  picture.luma.assign(pixels, 0);
  picture.cb.assign(pixels, 128);
  picture.cr.assign(pixels, 128);
  fill_from(buffer.frame(), picture);
  // The blur weakens changes confined to one pixel: a jump of 90 there becomes 10 in each of the
  // nine pixels around it, so noise looks less like motion.
  picture.luma = blurred(picture.luma, width, height);
  picture.cb = blurred(picture.cb, width, height);
  picture.cr = blurred(picture.cr, width, height);
  return picture;
}

std::vector<std::uint8_t> MotionPicture::blurred(std::span<const std::uint8_t> plane, std::uint32_t width,
                                                 std::uint32_t height) {
  // The copy gives the output its size, and is itself the answer when a side is zero.
  std::vector<std::uint8_t> out(plane.begin(), plane.end());
  if (width == 0 || height == 0) return out;
  planes::box_convolve(plane, out, width, height, 3);
  return out;
}

}  // namespace corvelin
