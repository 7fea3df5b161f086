#include "assets/normalise/alpha_video_writer.h"

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

TEST(AlphaVideoWriterTest, SidesRoundUpToEvenAndAtLeastTwo) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 4}, {101, 102}, {76, 76}};
  for (const auto& [side, even] : cases) EXPECT_EQ(AlphaVideoWriter::even_side(side), even) << side;
}

std::uint32_t bgra_at(const std::vector<std::uint8_t>& canvas, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = canvas.data() + (std::size_t{y} * width + x) * 4;
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

TEST(AlphaVideoWriterTest, PicturesAreScaledToFitAndCentredOnTransparency) {
  // 101 by 75 of opaque red into 102 by 76: scaled by 76/75 is too tall, so by 102/101; centred vertically.
  std::vector<std::uint8_t> red(101 * 75 * 4);
  for (std::size_t i = 0; i < red.size(); i += 4) red[i] = 255, red[i + 3] = 255;
  const auto canvas = AlphaVideoWriter::fit_bgra({red, 101, 75}, 102, 76);
  ASSERT_EQ(canvas.size(), 102u * 76 * 4);
  EXPECT_EQ(bgra_at(canvas, 102, 0, 38), 0x0000FFFFu);    // red in BGRA order, to the left edge
  EXPECT_EQ(bgra_at(canvas, 102, 101, 38), 0x0000FFFFu);  // and the right
  // 75 × 102/101 ≈ 75.74 rows: the margins top and bottom are under a pixel, so the top row's centre is
  // drawn and nothing spills with colour into transparency.
  EXPECT_EQ(bgra_at(canvas, 102, 50, 0) & 0xFFFFFF00u, 0x0000FF00u);

  // A square into a wide frame: transparent bars left and right, the square in the middle.
  std::vector<std::uint8_t> blue(2 * 2 * 4);
  for (std::size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = 255, blue[i + 3] = 255;
  const auto wide = AlphaVideoWriter::fit_bgra({blue, 2, 2}, 8, 4);
  EXPECT_EQ(bgra_at(wide, 8, 0, 2), 0u);
  EXPECT_EQ(bgra_at(wide, 8, 1, 2), 0u);
  EXPECT_EQ(bgra_at(wide, 8, 4, 2), 0xFF0000FFu);
  EXPECT_EQ(bgra_at(wide, 8, 7, 2), 0u);
}

// An encoder that takes pictures and never hands one back, so its places never free.
class StuckSession final : public av::EncoderSession {
 public:
  Result<void, av::EncodeStatus> encode_frame(const DecodedFrame&, Time, Time) override { return {}; }
  void complete_frames() override {}
  void invalidate() override {}
  void force_key_frame() override {}
  std::optional<bool> uses_hardware() override { return std::nullopt; }
  std::optional<std::string> encoder_name() override { return "stuck"; }
  Result<void, av::EncodeStatus> encode_pixel_buffer(const av::platform::PixelBuffer&, Time, Time) override {
    return {};
  }
};

TEST(AlphaVideoWriterTest, AnEncoderThatStaysBusyIsGivenUpAndTheFileRemoved) {
  ScratchFolder folder("alpha-writer-busy");
  AlphaVideoWriter::Options options;
  options.ready_limit = std::chrono::milliseconds(20);
  options.sessions = [](const av::EncoderSettings&, av::OutputCallback) {
    return Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus>(std::make_unique<StuckSession>());
  };
  auto writer = AlphaVideoWriter::create(folder / "stuck.mov", 4, 4, 0.9, options);
  ASSERT_TRUE(writer) << writer.error().to_string();
  const std::vector<std::uint8_t> pixel(4 * 4 * 4, 255);
  std::optional<AssetError> failure;
  for (int i = 0; i < 20 && !failure; ++i)
    if (auto appended = (*writer)->append_image({pixel, 4, 4}, i * 0.1); !appended) failure = appended.error();
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, AssetError::normalise("the video encoder stayed busy for two minutes writing stuck.mov"));
  (*writer)->cancel();
  EXPECT_FALSE(fs::exists(folder / "stuck.mov"));
  EXPECT_FALSE((*writer)->append_image({pixel, 4, 4}, 9));  // nothing more after a cancel
}

}  // namespace
}  // namespace corvelin
