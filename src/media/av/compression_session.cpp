/*
 * Maps a video codec to the four-character code that names it in QuickTime data, with HEVC with
 * alpha getting a code of its own.
 */
#include "media/av/compression_session.h"

#include "media/av/quicktime/atoms.h"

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
  // Reached only by a value outside the enumerators above.
  return 0;
}

}  // namespace corvelin::av
