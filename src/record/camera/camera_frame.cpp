/*
 * Turns one captured picture into NV12 in planes that the caller owns. `to_nv12` checks the size
 * and the target, then picks a routine by pixel format; the routines rely on those checks and add
 * their own on the source bytes. The JPEG path uses libjpeg, whose fatal errors come back by a
 * long jump, so opening, beginning and reading a row sit in small functions with a jump point
 * each, called in that order. A JPEG can fail after part of the target has been written.
 */
#include "record/camera/camera_frame.h"

#include <array>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "media/io/stills/jpeg_errors.h"
#include "record/camera/v4l2_device.h"

#include <jerror.h>

namespace corvelin::record::camera {
namespace {

// Larger than any camera's picture; keeps every size product below in range.
constexpr std::uint32_t kLargestSide = 16384;

// Rounds up so that an odd last column or row still gets its chroma sample: 5 gives 3, 4 gives 2.
std::size_t half_up(std::size_t n) { return (n + 1) / 2; }

// The bytes of `rows` rows of `stride`, when the picture holds them from `offset` on.
bool holds(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t stride, std::size_t rows) {
  // The offset is tested first so the subtraction can't wrap, and dividing avoids a product that
  // could overflow. With 36 bytes, offset 24 and stride 6, 12 / 6 = 2 rows fit. The last row must
  // have its padding too.
  return offset <= bytes.size() && (bytes.size() - offset) / (stride == 0 ? 1 : stride) >= rows;
}

bool copy_nv12(const CapturedPicture& p, const Nv12Target& t) {
  const std::size_t width = p.width, height = p.height;
  // A chroma row holds two bytes for each pair of columns, so width 5 needs 6 bytes, one more than
  // its luma. The shared stride must cover this wider row.
  const std::size_t chroma_row = 2 * half_up(width);
  const std::size_t stride = p.bytes_per_line == 0 ? chroma_row : p.bytes_per_line;
  if (stride < chroma_row) return false;
  // Both planes use one stride, so a height of 3 means 3 + 2 = 5 rows to be present.
  if (!holds(p.bytes, 0, stride, height + half_up(height))) return false;
  for (std::size_t y = 0; y < height; ++y) std::memcpy(t.luma + y * t.luma_stride, p.bytes.data() + y * stride, width);
  const std::uint8_t* chroma = p.bytes.data() + stride * height;
  for (std::size_t y = 0; y < half_up(height); ++y)
    std::memcpy(t.chroma + y * t.chroma_stride, chroma + y * stride, chroma_row);
  return true;
}

bool copy_yu12(const CapturedPicture& p, const Nv12Target& t) {
  const std::size_t width = p.width, height = p.height;
  const std::size_t stride = p.bytes_per_line == 0 ? width : p.bytes_per_line;
  if (stride < width) return false;
  // The two chroma planes have half the luma plane's stride, as V4L2 lays out YU12.
  const std::size_t chroma_stride = half_up(stride);
  const std::size_t chroma_rows = half_up(height);
  const std::size_t u_at = stride * height;
  // The second test covers U and V together, as they lie back to back. For 4 x 3 with stride 4, U
  // starts at 12, V at 12 + 2 * 2 = 16, and the picture needs 20 bytes.
  if (!holds(p.bytes, 0, stride, height) || !holds(p.bytes, u_at, chroma_stride, 2 * chroma_rows)) return false;
  const std::size_t v_at = u_at + chroma_stride * chroma_rows;
  for (std::size_t y = 0; y < height; ++y) std::memcpy(t.luma + y * t.luma_stride, p.bytes.data() + y * stride, width);
  for (std::size_t y = 0; y < chroma_rows; ++y) {
    const std::uint8_t* u = p.bytes.data() + u_at + y * chroma_stride;
    const std::uint8_t* v = p.bytes.data() + v_at + y * chroma_stride;
    std::uint8_t* out = t.chroma + y * t.chroma_stride;
    for (std::size_t x = 0; x < half_up(width); ++x) {
      out[2 * x] = u[x];
      out[2 * x + 1] = v[x];
    }
  }
  return true;
}

bool copy_yuyv(const CapturedPicture& p, const Nv12Target& t) {
  const std::size_t width = p.width, height = p.height;
  // Two columns share four bytes, so an odd width still takes a whole last group: width 5 gives 3
  // groups, 12 bytes a row.
  const std::size_t pairs = half_up(width);
  const std::size_t stride = p.bytes_per_line == 0 ? 4 * pairs : p.bytes_per_line;
  if (stride < 4 * pairs || !holds(p.bytes, 0, stride, height)) return false;
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* in = p.bytes.data() + y * stride;
    std::uint8_t* out = t.luma + y * t.luma_stride;
    for (std::size_t x = 0; x < width; ++x) out[x] = in[2 * x];
  }
  // Each chroma row is the mean of the two picture rows it covers (the last alone when the height is odd).
  for (std::size_t y = 0; y < half_up(height); ++y) {
    const std::uint8_t* top = p.bytes.data() + 2 * y * stride;
    const std::uint8_t* bottom = 2 * y + 1 < height ? top + stride : top;
    std::uint8_t* out = t.chroma + y * t.chroma_stride;
    for (std::size_t x = 0; x < pairs; ++x) {
      // The sum is an int, so it can't overflow a byte, and the added 1 rounds halves up: 101 and
      // 110 give 106.
      out[2 * x] = static_cast<std::uint8_t>((top[4 * x + 1] + bottom[4 * x + 1] + 1) / 2);
      out[2 * x + 1] = static_cast<std::uint8_t>((top[4 * x + 3] + bottom[4 * x + 3] + 1) / 2);
    }
  }
  return true;
}

// JPEG holds full-range values; the encoder takes video range.
struct RangeTables {
  std::array<std::uint8_t, 256> luma{};
  std::array<std::uint8_t, 256> chroma{};
  RangeTables() {
    for (int v = 0; v < 256; ++v) {
      // Squeezes 0..255 into 16..235, with 127 added to round: 255 gives 16 + 55972 / 255 = 235.
      luma[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(16 + (v * 219 + 127) / 255);
      const int c = v - 128;
      // Integer division cuts toward zero, so a negative value is scaled by its magnitude to round
      // like a positive one. 0 becomes 128 - 112 = 16 and 255 becomes 128 + 112 = 240.
      const int scaled = c >= 0 ? (c * 224 + 127) / 255 : -((-c * 224 + 127) / 255);
      chroma[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(128 + scaled);
    }
  }
};
const RangeTables& range_tables() {
  static const RangeTables tables;
  return tables;
}

// Owns the libjpeg state across the calls below. It lives in the caller of the functions with jump
// points, so its destructor still runs after a jump; `made` keeps that destructor off a
// decompressor that was never created.
struct JpegDecoder {
  jpeg_decompress_struct info{};
  av::platform::JpegFailure failure{};
  bool made = false;
  bool damaged = false;
  ~JpegDecoder() {
    if (made) jpeg_destroy_decompress(&info);
  }
};

// Counts the warnings that mean damaged data. Extra bytes before a marker are common in cameras' frames and
// harmless.
void jpeg_note_warning(j_common_ptr info, int level) {
  // libjpeg reports warnings at level -1 and trace messages at 0 or above, so traces are not
  // counted.
  if (level < 0 && info->err->msg_code != JWRN_EXTRANEOUS_DATA) ++info->err->num_warnings;
}

// The functions holding a jump point keep no C++ objects, so a jump skips no destructor.
bool jpeg_open(JpegDecoder* decoder, const std::uint8_t* data, std::size_t size) {
  if (setjmp(decoder->failure.jump)) return false;
  jpeg_create_decompress(&decoder->info);
  decoder->made = true;
  jpeg_mem_src(&decoder->info, data, static_cast<unsigned long>(size));
  return jpeg_read_header(&decoder->info, TRUE) == JPEG_HEADER_OK;
}

bool jpeg_begin(JpegDecoder* decoder, bool grey) {
  // The jump point is set anew in each function, because one set in a function that has returned
  // is no longer valid.
  if (setjmp(decoder->failure.jump)) return false;
  // Must come after the header is read, which fills in a default, and before decompression starts.
  // Keeping YCbCr avoids a detour through RGB.
  decoder->info.out_color_space = grey ? JCS_GRAYSCALE : JCS_YCbCr;
  return jpeg_start_decompress(&decoder->info) != 0;
}

bool jpeg_row(JpegDecoder* decoder, std::uint8_t* row) {
  if (setjmp(decoder->failure.jump)) return false;
  JSAMPROW rows[1] = {row};
  return jpeg_read_scanlines(&decoder->info, rows, 1) == 1;
}

bool decode_jpeg(const CapturedPicture& p, const Nv12Target& t) {
  JpegDecoder decoder;
  // The error handler has to be in place before the decompressor is created, since creating it can
  // already fail.
  decoder.info.err = av::platform::jpeg_failure_handling(decoder.failure);
  decoder.info.err->emit_message = jpeg_note_warning;
  if (p.bytes.empty() || !jpeg_open(&decoder, p.bytes.data(), p.bytes.size())) return false;
  // The target was checked against the declared size, so a larger JPEG would write past its
  // planes.
  if (decoder.info.image_width != p.width || decoder.info.image_height != p.height) return false;
  const J_COLOR_SPACE space = decoder.info.jpeg_color_space;
  const bool grey = space == JCS_GRAYSCALE;
  if (!grey && space != JCS_YCbCr) return false;
  if (!jpeg_begin(&decoder, grey)) return false;
  const std::size_t components = grey ? 1 : 3;
  if (decoder.info.output_width != p.width || decoder.info.output_height != p.height ||
      static_cast<std::size_t>(decoder.info.output_components) != components)
    return false;

  const RangeTables& range = range_tables();
  const std::size_t width = p.width, height = p.height;
  // Holds two rows with chroma at full resolution, so each 2 x 2 block can be averaged.
  std::vector<std::uint8_t> rows(2 * width * components);
  for (std::size_t y = 0; y < height; y += 2) {
    std::uint8_t* top = rows.data();
    std::uint8_t* bottom = rows.data() + width * components;
    if (!jpeg_row(&decoder, top)) return false;
    const bool pair = y + 1 < height;
    if (pair && !jpeg_row(&decoder, bottom)) return false;
    // An odd last row stands in for its missing partner, so the mean below needs no special case.
    if (!pair) bottom = top;
    for (std::size_t row = 0; row < (pair ? 2u : 1u); ++row) {
      const std::uint8_t* in = row == 0 ? top : bottom;
      std::uint8_t* out = t.luma + (y + row) * t.luma_stride;
      for (std::size_t x = 0; x < width; ++x) out[x] = range.luma[in[x * components]];
    }
    std::uint8_t* chroma = t.chroma + (y / 2) * t.chroma_stride;
    if (grey) {
      std::memset(chroma, 128, 2 * half_up(width));
      continue;
    }
    for (std::size_t x = 0; x < half_up(width); ++x) {
      // The last column of an odd width pairs with itself: at width 5, x = 2 puts both offsets at
      // 12.
      const std::size_t left = 2 * x * 3, right = (2 * x + 1 < width ? 2 * x + 1 : 2 * x) * 3;
      for (std::size_t c = 1; c <= 2; ++c) {
        const int sum = top[left + c] + top[right + c] + bottom[left + c] + bottom[right + c];
        // Averages first, with 2 added to round, then maps the mean to video range: four samples
        // of 255 give 1022 / 4 = 255, then 240.
        chroma[2 * x + c - 1] = range.chroma[static_cast<std::size_t>((sum + 2) / 4)];
      }
    }
  }
  // libjpeg fills in for damaged data with a warning and carries on, so this can refuse a picture
  // whose rows were all written.
  return decoder.info.err->num_warnings == 0;
}

}  // namespace

// Must name the same formats as the switch in `to_nv12`, or the two disagree about what can be
// converted.
bool converts(std::uint32_t pixel_format) {
  return pixel_format == kNv12 || pixel_format == kYu12 || pixel_format == kYuyv || pixel_format == kMjpeg ||
         pixel_format == kJpeg;
}

bool to_nv12(const CapturedPicture& picture, const Nv12Target& target) {
  if (picture.width == 0 || picture.height == 0 || picture.width > kLargestSide || picture.height > kLargestSide)
    return false;
  if (target.width != picture.width || target.height != picture.height || target.luma == nullptr ||
      target.chroma == nullptr || target.luma_stride < picture.width ||
      target.chroma_stride < 2 * half_up(picture.width))
    return false;
  switch (picture.pixel_format) {
    case kNv12: return copy_nv12(picture, target);
    case kYu12: return copy_yu12(picture, target);
    case kYuyv: return copy_yuyv(picture, target);
    case kMjpeg:
    case kJpeg: return decode_jpeg(picture, target);
    default: return false;
  }
}

}  // namespace corvelin::record::camera
