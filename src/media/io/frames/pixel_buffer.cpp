#include "media/io/frames/pixel_buffer.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace corvelin::av::platform {
namespace {

std::optional<PixelLayout> layout_of(const AVFrame& frame) {
  switch (frame.format) {
    case AV_PIX_FMT_NV12:
      return frame.color_range == AVCOL_RANGE_JPEG ? PixelLayout::full_range_420 : PixelLayout::video_range_420;
    case AV_PIX_FMT_BGRA: return PixelLayout::bgra;
    default: return std::nullopt;
  }
}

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

}  // namespace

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

std::optional<DecodedFrame> PixelBuffer::decoded() const {
  const AVFrame& f = *frame_;
  std::optional<DecodedFrame> unfilled = unfilled_frame(f, seconds_);
  if (!unfilled) return std::nullopt;
  DecodedFrame& out = *unfilled;
  const std::size_t plane_count = out.layout == PixelLayout::bgra ? 1 : 2;
  out.planes.reserve(plane_count);
  for (std::size_t i = 0; i < plane_count; ++i) {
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

}  // namespace corvelin::av::platform
