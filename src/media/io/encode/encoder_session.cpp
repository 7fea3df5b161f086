/*
 * Maps codecs to their four-character codes and checks that a frame's planes hold all the bytes an
 * encoder will read.
 */
#include "media/io/encode/encoder_session.h"

#include "media/io/quicktime/atoms.h"

namespace corvelin::av {

std::uint32_t codec_type(VideoCodec codec) {
  using quicktime::fourcc;
  switch (codec) {
    case VideoCodec::h264: return fourcc("avc1");
    case VideoCodec::hevc: return fourcc("hvc1");
    case VideoCodec::hevc_with_alpha: return fourcc("muxa");
    case VideoCodec::pro_res422: return fourcc("apcn");
    case VideoCodec::pro_res422_hq: return fourcc("apch");
    case VideoCodec::pro_res4444: return fourcc("ap4h");
  }
  return 0;
}

bool planes_complete(const DecodedFrame& frame) {
  // The last row needs no padding: 3 rows of 10 bytes at a stride of 16 need 2 * 16 + 10 = 42
  // bytes, not 48.
  const auto holds = [](const Plane& plane, std::size_t rows, std::size_t row_bytes) {
    return plane.bytes_per_row >= row_bytes &&
           (rows == 0 || plane.data.size() >= (rows - 1) * plane.bytes_per_row + row_bytes);
  };
  const std::size_t width = frame.width, height = frame.height;
  if (frame.layout == PixelLayout::bgra) return !frame.planes.empty() && holds(frame.planes[0], height, width * 4);
  // Chroma rounds up for odd sizes: a 5x3 picture needs 2 chroma rows of 6 bytes.
  return frame.planes.size() >= 2 && holds(frame.planes[0], height, width) &&
         holds(frame.planes[1], (height + 1) / 2, 2 * ((width + 1) / 2));
}

}  // namespace corvelin::av
