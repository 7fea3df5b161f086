#pragma once
// The seam every encoder sits behind: pictures in, encoded samples out through an output callback that runs on
// the encoder's own thread. Sessions guard their state (buffer pool, child process) with their own locks.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/json/enum_words.h"
#include "core/result.h"
#include "core/time/time.h"
#include "media/io/frames/decoded_frame.h"
#include "media/io/mux/encoded_sample.h"
#include "media/io/mux/portable_format.h"

namespace corvelin::av {

namespace platform {
// A picture already in an encoder-ready buffer from a pool (defined with the platform's readers).
class PixelBuffer;
}  // namespace platform

enum class VideoCodec : std::uint8_t {
  h264 = 0,
  hevc = 1,
  hevc_with_alpha = 2,  // HEVC with a premultiplied alpha layer
  pro_res422 = 3,
  pro_res422_hq = 4,
  pro_res4444 = 5,
};

// The codec's four-character code: 'avc1', 'hvc1', 'muxa', 'apcn', 'apch', 'ap4h'.
std::uint32_t codec_type(VideoCodec codec);

// H.264 and both HEVCs: the only codecs with a profile level and a hardware encoder to ask for.
constexpr bool is_inter_frame(VideoCodec codec) { return codec <= VideoCodec::hevc_with_alpha; }

// What every session is created from; the session copies what it keeps.
struct EncoderSettings {
  std::optional<double> expected_frame_rate;           // frames per second
  std::optional<std::int64_t> average_bit_rate;        // bits per second
  std::optional<std::int64_t> max_key_frame_interval;  // frames
  std::optional<double> quality;                       // 0 to 1; also the alpha quality of HEVC with alpha
  ColourTagNames colour;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool require_hardware = false;
  bool prefer_hardware = false;  // weighed only when hardware is not required
  bool real_time = false;        // must keep up with capture
  bool auto_level_profile = false;
  std::optional<bool> prioritize_speed;
  std::optional<bool> allow_frame_reordering;  // B-frames
  VideoCodec codec = VideoCodec::h264;

  friend bool operator==(const EncoderSettings&, const EncoderSettings&) = default;
};

// Encoder status codes, kept as the numbers callers and messages know them by.
using EncodeStatus = std::int32_t;
inline constexpr EncodeStatus kInvalidParameter = -12902;
inline constexpr EncodeStatus kNoEncoder = -12908;
inline constexpr EncodeStatus kEncoderNotAvailableNow = -12915;
inline constexpr EncodeStatus kBufferAllocationFailed = -6662;

// One result of a session: a failure status, no picture for that frame, or a sample the callback now owns.
struct EncoderFailed {
  EncodeStatus status = 0;
  friend bool operator==(const EncoderFailed&, const EncoderFailed&) = default;
};
struct NoPicture {
  friend bool operator==(const NoPicture&, const NoPicture&) = default;
};
using EncoderOutput = std::variant<EncoderFailed, NoPicture, EncodedSample>;

// Shared and thread-safe: a session calls it from its encoder's thread for its whole life.
using OutputCallback = std::shared_ptr<const std::function<void(EncoderOutput)>>;

class EncoderSession {
 public:
  // Dropping a session invalidates it.
  virtual ~EncoderSession() = default;

  // Copies the picture into the encoder; its sample arrives later through the output callback.
  virtual Result<void, EncodeStatus> encode_frame(const DecodedFrame& frame, Time presentation, Time duration) = 0;
  // Blocks until every frame handed in so far has had its callback.
  virtual void complete_frames() = 0;
  // Stops the encoder for good; safe to call again.
  virtual void invalidate() = 0;
  // The next frame handed in becomes a key frame.
  virtual void force_key_frame() = 0;
  // Whether a hardware encoder is in use; none when unknown.
  virtual std::optional<bool> uses_hardware() = 0;
  virtual std::optional<std::string> encoder_name() = 0;
  // Encodes a picture already in a pooled buffer, without copying it.
  virtual Result<void, EncodeStatus> encode_pixel_buffer(const platform::PixelBuffer& buffer, Time presentation,
                                                         Time duration) = 0;
  // How many pictures the caller means to hand in, told before the first: a session that plans its work by it
  // takes it as a hint (more or fewer may come); the others need nothing of it.
  virtual void expect_frames(std::uint64_t) {}
};

// Whether a frame's planes are as long as its rows say, with the chroma plane of a 4:2:0 layout: sessions refuse
// any other frame with -12902 before reading it.
bool planes_complete(const DecodedFrame& frame);

// Towards libavcodec, times are flicks in the time base 1/705,600,000: no rounding either way.
inline constexpr int kCodecTimeBaseDenominator = static_cast<int>(Time::per_second);
constexpr std::int64_t codec_timestamp(Time t) { return t.flicks; }
// A timestamp back from libavcodec; one that is not a number (its "no time" value) reads 0.
constexpr Time time_of_codec_timestamp(std::int64_t timestamp) {
  return Time{timestamp == std::numeric_limits<std::int64_t>::min() ? 0 : timestamp};
}

}  // namespace corvelin::av

namespace corvelin {

// The codecs' names, which are also their text in diagnostics.
template <>
struct EnumWords<av::VideoCodec> {
  using C = av::VideoCodec;
  static constexpr std::string_view type_name = "VideoCodec";
  static constexpr std::array words = {
      EnumWord<C>{C::h264, "H264"},
      EnumWord<C>{C::hevc, "Hevc"},
      EnumWord<C>{C::hevc_with_alpha, "HevcWithAlpha"},
      EnumWord<C>{C::pro_res422, "ProRes422"},
      EnumWord<C>{C::pro_res422_hq, "ProRes422Hq"},
      EnumWord<C>{C::pro_res4444, "ProRes4444"},
  };
};

}  // namespace corvelin
