/*
 * Checks the tuning and encoder choice for capture settings on any machine, then encodes on a real
 * card where one is usable. Both tests start from the same 320x240 settings. The encoding test
 * skips when the node, the driver or the encoder is absent, unless CORVELIN_REQUIRE_VAAPI is set,
 * which turns those skips into failures.
 */
#include "media/io/encode/vaapi_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "media/io/encode/avcodec_session.h"
#include "media/io/encode/choosers.h"

namespace corvelin::av {
namespace {

// The key frame interval of 30 and the ban on reordering let the encoding test expect key pictures
// at fixed positions.
EncoderSettings vaapi_capture_settings() {
  EncoderSettings settings;
  settings.codec = VideoCodec::h264;
  settings.width = 320;
  settings.height = 240;
  settings.expected_frame_rate = 30;
  settings.average_bit_rate = 2'000'000;
  settings.max_key_frame_interval = 30;
  settings.real_time = true;
  settings.prefer_hardware = true;
  settings.allow_frame_reordering = false;
  settings.auto_level_profile = true;
  settings.colour = ColourTagNames::bt709();
  return settings;
}

TEST(VaapiSession, TunedByTheSoftwareTableWhereTheEncoderHasTheSetting) {
  const auto tuning = encoder_tuning(vaapi_capture_settings(), true);
  EXPECT_EQ(tuning.encoder, "h264_vaapi");
  EXPECT_EQ(tuning.profile, "high");
  EXPECT_EQ(tuning.max_b_frames, 0);
  EXPECT_EQ(tuning.bit_rate, 2'000'000);
  EXPECT_EQ(tuning.gop_size, 30);
  EXPECT_FALSE(tuning.preset || tuning.tune || tuning.crf);

  // Capture's settings get the card's encoder where there is one, else libx264 in real time.
  auto output = std::make_shared<const std::function<void(EncoderOutput)>>([](EncoderOutput) {});
  auto chosen = encoder_session(vaapi_capture_settings(), output);
  ASSERT_TRUE(chosen);
  // With a device the choice also depends on its driver, so only the existence of a session is
  // checked; without one, the software fallback and kNoEncoder are checked too.
  if (!vaapi_device()) {
    EXPECT_EQ((*chosen)->encoder_name(), "libx264");
    EXPECT_EQ((*chosen)->uses_hardware(), false);
    EXPECT_EQ(vaapi_session(vaapi_capture_settings(), output).error(), kNoEncoder);
  }
}

// An NV12 picture: full-size luma, then half-height interleaved chroma, where 128 is neutral. Luma
// is 40 + index, so sixty pictures run from 40 to 99 and no two are alike.
DecodedFrame vaapi_grey_picture(int index) {
  DecodedFrame frame;
  frame.width = 320;
  frame.height = 240;
  frame.planes.push_back({std::vector<std::uint8_t>(320 * 240, static_cast<std::uint8_t>(40 + index)), 320});
  frame.planes.push_back({std::vector<std::uint8_t>(320 * 120, 128), 320});
  return frame;
}

// Where this machine has a render node: sixty pictures through the card's encoder.
TEST(VaapiSession, EncodesSixtyPicturesOnTheRenderNode) {
  const bool required = std::getenv("CORVELIN_REQUIRE_VAAPI") != nullptr;
  const int node = ::open("/dev/dri/renderD128", O_RDWR | O_CLOEXEC);
  if (node < 0) {
    if (required) FAIL() << "CORVELIN_REQUIRE_VAAPI is set and /dev/dri/renderD128 doesn't open";
    GTEST_SKIP() << "/dev/dri/renderD128 doesn't open here; set CORVELIN_REQUIRE_VAAPI=1 to require it";
  }
  ::close(node);
  const auto device = vaapi_device();
  if (!device) {
    if (required) FAIL() << "CORVELIN_REQUIRE_VAAPI is set and libva starts on no render node";
    GTEST_SKIP() << "the render node has no VAAPI driver";
  }
  struct Collected {
    std::mutex mutex;
    std::vector<bool> keys;
    int failures = 0;
  };
  // The callback holds its own reference, so the collection outlives the test body if a copy of
  // the callback does.
  auto collected = std::make_shared<Collected>();
  auto output = std::make_shared<const std::function<void(EncoderOutput)>>([collected](EncoderOutput out) {
    const std::lock_guard lock(collected->mutex);
    if (const auto* sample = std::get_if<EncodedSample>(&out))
      collected->keys.push_back(sample->is_key());
    else
      ++collected->failures;
  });
  auto session = vaapi_session(vaapi_capture_settings(), output);
  if (!session) {
    if (required) FAIL() << "the VAAPI driver refused an H.264 session (" << session.error() << ")";
    GTEST_SKIP() << "the VAAPI driver on " << device->node << " has no H.264 encoder";
  }
  EXPECT_EQ((*session)->encoder_name(), "h264_vaapi");
  // Passes for true and for an empty answer; only a definite false fails.
  EXPECT_NE((*session)->uses_hardware(), std::optional<bool>(false));
  for (int i = 0; i < 60; ++i) {
    // Picture 45 is off the 30-picture interval, so a key there is put down to this request.
    if (i == 45) (*session)->force_key_frame();
    ASSERT_TRUE(
        (*session)->encode_frame(vaapi_grey_picture(i), Time{i * Time::per_second / 30}, Time{Time::per_second / 30}));
  }
  (*session)->complete_frames();
  (*session)->invalidate();
  const std::lock_guard lock(collected->mutex);
  EXPECT_EQ(collected->failures, 0);
  // Stops here on a wrong count, which keeps the fixed indexes below in range.
  ASSERT_EQ(collected->keys.size(), 60u);
  EXPECT_TRUE(collected->keys[0]);
  EXPECT_TRUE(collected->keys[30]);
  EXPECT_TRUE(collected->keys[45]);
}

}  // namespace
}  // namespace corvelin::av
