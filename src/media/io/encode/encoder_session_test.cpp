/*
 * Pins the codec tables and the conversion of times to and from libavcodec's timestamps.
 */
#include "media/io/encode/encoder_session.h"

#include <limits>

#include <gtest/gtest.h>

#include "media/io/facts/four_character_code.h"

namespace corvelin::av {
namespace {

TEST(EncoderSession, CodecNamesAndTypes) {
  // One row for each codec, so a new codec needs a row here as well as in codec_type and
  // EnumWords.
  struct Case {
    VideoCodec codec;
    std::string_view name, type;
    bool inter_frame;
  } cases[] = {
      {VideoCodec::h264, "H264", "avc1", true},
      {VideoCodec::hevc, "Hevc", "hvc1", true},
      {VideoCodec::hevc_with_alpha, "HevcWithAlpha", "muxa", true},
      {VideoCodec::pro_res422, "ProRes422", "apcn", false},
      {VideoCodec::pro_res422_hq, "ProRes422Hq", "apch", false},
      {VideoCodec::pro_res4444, "ProRes4444", "ap4h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(word_of(c.codec), c.name);
    EXPECT_EQ(media_probe::four_character_code(codec_type(c.codec)), c.type) << c.name;
    EXPECT_EQ(is_inter_frame(c.codec), c.inter_frame) << c.name;
  }
}

TEST(EncoderSession, CodecTimesAreFlicks) {
  EXPECT_EQ(kCodecTimeBaseDenominator, 705'600'000);
  // 23,520,000 flicks is one frame at 30 frames per second (705,600,000 / 30). The largest value
  // must come back unchanged too, as only the smallest one stands for "no time".
  for (const std::int64_t flicks :
       {std::int64_t{0}, std::int64_t{-1}, std::int64_t{23'520'000}, std::numeric_limits<std::int64_t>::max()})
    EXPECT_EQ(time_of_codec_timestamp(codec_timestamp(Time{flicks})), Time{flicks});
  // libavcodec's "no time" value.
  EXPECT_EQ(time_of_codec_timestamp(std::numeric_limits<std::int64_t>::min()), Time{});
}

}  // namespace
}  // namespace corvelin::av
