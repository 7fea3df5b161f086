/*
 * Carries pictures between DecodedFrame, which owns its bytes, and libav frames, and rescales
 * 4:2:0 pictures. In one direction existing planes are wrapped without copying, and the frame's
 * buffers keep their owner alive; in the other the planes are copied out. Scaling builds on the
 * wrapping: it reads the source in place while the scaler writes straight into the vectors of the
 * result. Colour tags go through paired tables in which several libav values share one tag, so a
 * round trip keeps the tag but not always the exact value.
 */
#include "media/io/frames/pixel_buffer.h"

#include <limits>

#include "media/io/libav/scaler.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace corvelin::av::platform {
namespace {

std::optional<PixelLayout> layout_of(const AVFrame& frame) {
  switch (frame.format) {
    case AV_PIX_FMT_NV12:
      // Only an explicit JPEG range counts as full. An unspecified range is read as video range.
      return frame.color_range == AVCOL_RANGE_JPEG ? PixelLayout::full_range_420 : PixelLayout::video_range_420;
    case AV_PIX_FMT_BGRA: return PixelLayout::bgra;
    default: return std::nullopt;
  }
}

// Several values fold into one tag: SMPTE 240M becomes 1, and space_of turns 1 into BT470BG, which
// maps to 1 again.
std::uint8_t matrix_tag(AVColorSpace space) {
  switch (space) {
    case AVCOL_SPC_BT709: return 0;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M: return 1;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return 2;
    default: return kUnknownColourTag;
  }
}

std::uint8_t primaries_tag(AVColorPrimaries primaries) {
  switch (primaries) {
    case AVCOL_PRI_BT709: return 0;
    case AVCOL_PRI_SMPTE432:  // P3 D65
    case AVCOL_PRI_SMPTE431:  // DCI-P3
      return 1;
    case AVCOL_PRI_BT2020: return 2;
    case AVCOL_PRI_JEDEC_P22:  // EBU 3213
    case AVCOL_PRI_SMPTE170M:  // SMPTE-C
      return 3;
    default: return kUnknownColourTag;
  }
}

std::uint8_t transfer_tag(AVColorTransferCharacteristic transfer) {
  switch (transfer) {
    case AVCOL_TRC_BT709:
    case AVCOL_TRC_BT2020_10:
    case AVCOL_TRC_BT2020_12:
    case AVCOL_TRC_SMPTE240M: return 0;
    case AVCOL_TRC_IEC61966_2_1: return 1;
    case AVCOL_TRC_LINEAR: return 2;
    case AVCOL_TRC_SMPTE2084: return 3;
    case AVCOL_TRC_ARIB_STD_B67: return 4;
    default: return kUnknownColourTag;
  }
}

// The libavutil values the tags above stand for, each the first of the values that read as it.
AVColorSpace space_of(std::uint8_t tag) {
  switch (tag) {
    case 0: return AVCOL_SPC_BT709;
    case 1: return AVCOL_SPC_BT470BG;
    case 2: return AVCOL_SPC_BT2020_NCL;
    default: return AVCOL_SPC_UNSPECIFIED;
  }
}

AVColorPrimaries primaries_of(std::uint8_t tag) {
  switch (tag) {
    case 0: return AVCOL_PRI_BT709;
    case 1: return AVCOL_PRI_SMPTE432;
    case 2: return AVCOL_PRI_BT2020;
    case 3: return AVCOL_PRI_JEDEC_P22;
    default: return AVCOL_PRI_UNSPECIFIED;
  }
}

AVColorTransferCharacteristic transfer_of(std::uint8_t tag) {
  switch (tag) {
    case 0: return AVCOL_TRC_BT709;
    case 1: return AVCOL_TRC_IEC61966_2_1;
    case 2: return AVCOL_TRC_LINEAR;
    case 3: return AVCOL_TRC_SMPTE2084;
    case 4: return AVCOL_TRC_ARIB_STD_B67;
    default: return AVCOL_TRC_UNSPECIFIED;
  }
}

// Runs when the last reference to a wrapped buffer goes. It deletes that buffer's own heap-held
// shared_ptr, not the bytes, which belong to whatever the shared_ptr keeps alive.
void release_owner(void* opaque, std::uint8_t*) { delete static_cast<std::shared_ptr<const void>*>(opaque); }

}  // namespace

// Checks the picture's sizes first, then describes the existing planes to libav. The bytes must
// stay in place and unchanged for as long as the result or another reference to its buffers lives;
// a non-null owner is what keeps them alive, and with a null one the caller must do so.
std::optional<PixelBuffer> planes_in_place(const DecodedFrame& frame, std::shared_ptr<const void> owner) {
  // With this cap, sizes fit libav's int fields and four bytes per pixel still fit an int: 4 *
  // 268435455 is 1073741820.
  constexpr std::uint32_t kLargest = std::numeric_limits<int>::max() / 8;
  if (frame.width == 0 || frame.height == 0 || frame.width > kLargest || frame.height > kLargest) return std::nullopt;
  const bool bgra = frame.layout == PixelLayout::bgra;
  const std::size_t plane_count = bgra ? 1 : 2;
  // Rows and bytes of each plane: the chroma plane of 4:2:0 has half the rows and pairs, rounded up.
  const std::size_t rows[2] = {frame.height, (std::size_t{frame.height} + 1) / 2};
  // Widened to size_t before the arithmetic. A 5 by 3 picture in 4:2:0 has 3 luma rows of 5 bytes
  // and 2 chroma rows of 6, because the odd column and row still need a chroma sample.
  const std::size_t row_bytes[2] = {bgra ? 4 * std::size_t{frame.width} : frame.width,
                                    2 * ((std::size_t{frame.width} + 1) / 2)};
  if (frame.planes.size() < plane_count) return std::nullopt;
  for (std::size_t i = 0; i < plane_count; ++i) {
    const Plane& plane = frame.planes[i];
    // The last row may lack its padding. For that 5 by 3 picture with 8 bytes per row, luma needs
    // 2 * 8 + 5 = 21 bytes and chroma 8 + 6 = 14. Height is at least 1 here, so rows - 1 can't
    // wrap, and the upper bound keeps the later cast to linesize in range.
    if (plane.bytes_per_row < row_bytes[i] || plane.bytes_per_row > std::size_t{std::numeric_limits<int>::max()} ||
        plane.data.size() < (rows[i] - 1) * plane.bytes_per_row + row_bytes[i])
      return std::nullopt;
  }
  libav::Frame out = libav::make_frame();
  if (!out) return std::nullopt;
  out->format = bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_NV12;
  out->width = static_cast<int>(frame.width);
  out->height = static_cast<int>(frame.height);
  if (!bgra) out->color_range = frame.layout == PixelLayout::full_range_420 ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  out->colorspace = space_of(frame.matrix);
  out->color_primaries = primaries_of(frame.primaries);
  out->color_trc = transfer_of(frame.transfer);
  for (std::size_t i = 0; i < plane_count; ++i) {
    const Plane& plane = frame.planes[i];
    // One shared_ptr for each plane, since libav frees the buffers separately and each release
    // deletes its own.
    auto* held = new std::shared_ptr<const void>(owner);
    // The buffer is marked read-only, so nothing writes through the pointer made mutable here.
    auto* data = const_cast<std::uint8_t*>(plane.data.data());
    out->buf[i] = av_buffer_create(data, plane.data.size(), release_owner, held, AV_BUFFER_FLAG_READONLY);
    if (out->buf[i] == nullptr) {
      // When av_buffer_create fails it doesn't call the release function, so the shared_ptr has to
      // be deleted here.
      delete held;
      return std::nullopt;
    }
    out->data[i] = data;
    out->linesize[i] = static_cast<int>(plane.bytes_per_row);
  }
  return PixelBuffer(std::move(out), frame.time);
}

// Fills in everything but the planes, which stay empty for the caller to add. Formats other than
// NV12 and BGRA, and sizes that aren't positive, give nothing; the sign test also has to precede
// the casts to unsigned.
std::optional<DecodedFrame> unfilled_frame(const AVFrame& f, double seconds) {
  const std::optional<PixelLayout> layout = layout_of(f);
  if (!layout || f.width <= 0 || f.height <= 0) return std::nullopt;
  DecodedFrame out;
  out.time = seconds;
  out.width = static_cast<std::uint32_t>(f.width);
  out.height = static_cast<std::uint32_t>(f.height);
  out.layout = *layout;
  out.matrix = matrix_tag(f.colorspace);
  out.primaries = primaries_tag(f.color_primaries);
  out.transfer = transfer_tag(f.color_trc);
  return out;
}

// Makes an independent copy that doesn't rely on the libav buffers afterwards. Rows keep their
// stride, padding included, so bytes_per_row may exceed the visible width.
std::optional<DecodedFrame> PixelBuffer::decoded() const {
  const AVFrame& f = *frame_;
  std::optional<DecodedFrame> unfilled = unfilled_frame(f, seconds_);
  if (!unfilled) return std::nullopt;
  DecodedFrame& out = *unfilled;
  const std::size_t plane_count = out.layout == PixelLayout::bgra ? 1 : 2;
  out.planes.reserve(plane_count);
  for (std::size_t i = 0; i < plane_count; ++i) {
    // A plane without data or with a zero or negative stride is left out, and the count check
    // after the loop then rejects the whole picture. Negative strides mean rows stored bottom up,
    // which this forward copy can't read.
    if (f.data[i] == nullptr || f.linesize[i] <= 0) continue;
    // The chroma plane of 4:2:0 has half the rows, rounded up.
    const std::size_t rows = i == 0 ? static_cast<std::size_t>(f.height) : (static_cast<std::size_t>(f.height) + 1) / 2;
    const auto bytes_per_row = static_cast<std::size_t>(f.linesize[i]);
    Plane plane;
    plane.bytes_per_row = bytes_per_row;
    plane.data.assign(f.data[i], f.data[i] + bytes_per_row * rows);
    out.planes.push_back(std::move(plane));
  }
  if (out.planes.size() != plane_count) return std::nullopt;
  return unfilled;
}

std::optional<DecodedFrame> scaled_frame(libav::Scaler& scaler, const DecodedFrame& frame, std::uint32_t width,
                                         std::uint32_t height) {
  constexpr std::uint32_t kLargest = std::numeric_limits<int>::max() / 8;
  // BGRA is refused because the target built below is always two-plane NV12.
  if (frame.layout == PixelLayout::bgra || width == 0 || height == 0 || width > kLargest || height > kLargest)
    return std::nullopt;
  // The source is only read while this runs, so it needs no owner.
  const std::optional<PixelBuffer> source = planes_in_place(frame, nullptr);
  libav::Frame target = libav::make_frame();
  if (!source || !target) return std::nullopt;
  DecodedFrame out;
  out.time = frame.time;
  out.width = width;
  out.height = height;
  out.layout = frame.layout;
  out.matrix = frame.matrix;
  out.primaries = frame.primaries;
  out.transfer = frame.transfer;
  // Both planes exist before their addresses are taken, and each vector gets its final size before
  // its pointer is handed over; a later resize would leave target pointing at freed memory.
  out.planes.resize(2);
  const std::size_t rows[2] = {height, (std::size_t{height} + 1) / 2};
  // Rows are packed without padding: a 5 by 3 result has 15 luma bytes and 12 chroma bytes.
  const std::size_t row_bytes[2] = {width, 2 * ((std::size_t{width} + 1) / 2)};
  target->format = AV_PIX_FMT_NV12;
  target->width = static_cast<int>(width);
  target->height = static_cast<int>(height);
  for (std::size_t i = 0; i < 2; ++i) {
    out.planes[i].bytes_per_row = row_bytes[i];
    out.planes[i].data.resize(rows[i] * row_bytes[i]);
    target->data[i] = out.planes[i].data.data();
    target->linesize[i] = static_cast<int>(row_bytes[i]);
    // A reference that frees nothing, so that a converter with threads of its own takes the planes too.
    target->buf[i] = av_buffer_create(
        target->data[i], out.planes[i].data.size(), [](void*, std::uint8_t*) {}, nullptr, 0);
    if (target->buf[i] == nullptr) return std::nullopt;
  }
  // The target frame carries no range or colour tags of its own, so the range goes to the scaler
  // as an argument, while the tags were copied to the result unchanged.
  const bool full = frame.layout == PixelLayout::full_range_420;
  if (scaler.convert(source->frame(), *target, full) != libav::Scaler::Outcome::done) return std::nullopt;
  return out;
}

}  // namespace corvelin::av::platform
