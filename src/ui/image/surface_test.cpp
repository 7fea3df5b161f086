#include "ui/image/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/testing/checkout.h"
#include "ui/core/log.h"
#include "ui/testing/golden.h"
#include "ui/window/render_image.h"

namespace corvelin::ui {
namespace {

const std::string kGoldens = checkout::testdata().string() + "/ui/golden";

// A 4 by 4 BGRA frame of four colours whose alpha bytes say transparent.
SharedPixelBuffer bgra_frame() {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  const std::uint8_t colours[4][3] = {{0x11, 0x46, 0xE3}, {0x7A, 0xD1, 0x2F}, {0xA5, 0x6E, 0x3A}, {0xED, 0xED, 0xED}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const auto& c = colours[(y / 2) * 2 + x / 2];
      bytes->insert(bytes->end(), {c[0], c[1], c[2], 0});
    }
  }
  return std::make_shared<PixelBuffer>(kPixelFormatBgra, 4, 4, std::vector<PixelPlane>{{bytes->data(), 16}}, bytes);
}

TEST(Surface, BgraFramesAreStretchedAndDrawnOpaque) {
  const auto view = [] {
    return AnyElement(div().size_full().bg(rgb(0x111111)).child(surface(bgra_frame()).absolute().left(4).top(4).w(40).h(24)));
  };
  for (const float scale : {1.0f, 2.0f}) {
    const Bitmap picture = render_to_image(view, {48, 32}, scale);
    EXPECT_EQ(picture.at(static_cast<int>(6 * scale), static_cast<int>(6 * scale)), 0xFFE34611u);
    const auto check = testing::check_golden(picture, kGoldens, "surface_bgra_x" + std::to_string(int(scale)));
    EXPECT_TRUE(check.matched) << check.message;
  }
}

TEST(Surface, YCbCrFramesFollowTheFullRangeFormula) {
  const auto formula = [](int y, int cb, int cr) {
    const double Y = y / 255.0, Cb = cb / 255.0, Cr = cr / 255.0;
    const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return 0xFF000000u | (byte(Y + 1.402 * Cr - 0.701) << 16) | (byte(Y - 0.3441 * Cb - 0.7141 * Cr + 0.5291) << 8) |
           byte(Y + 1.772 * Cb - 0.886);
  };
  for (const auto& [y, cb, cr] : std::vector<std::array<int, 3>>{
           {0, 128, 128}, {255, 128, 128}, {128, 128, 128}, {81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {0, 0, 0}}) {
    const std::uint32_t ours = ycbcr_to_rgb(static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(cb),
                                            static_cast<std::uint8_t>(cr));
    const std::uint32_t expected = formula(y, cb, cr);
    for (int shift = 0; shift < 24; shift += 8) {
      EXPECT_NEAR(static_cast<int>((ours >> shift) & 0xff), static_cast<int>((expected >> shift) & 0xff), 1)
          << y << " " << cb << " " << cr;
    }
  }

  // Two by two pixels of luma sharing one chroma pair, drawn one to one.
  std::vector<std::uint8_t> luma{16, 80, 160, 235};
  std::vector<std::uint8_t> chroma{90, 240};
  const PixelBuffer frame(kPixelFormatYCbCr420Full, 2, 2, {{luma.data(), 2}, {chroma.data(), 2}});
  const Bitmap picture = render_to_image(
      [&] {
        return AnyElement(surface(std::make_shared<PixelBuffer>(kPixelFormatYCbCr420Full, 2, 2,
                                                                std::vector<PixelPlane>{{luma.data(), 2}, {chroma.data(), 2}}))
                              .size_full());
      },
      {2, 2}, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(picture.at(i % 2, i / 2), ycbcr_to_rgb(luma[i], 90, 240)) << i;
  EXPECT_EQ(frame.rgb().size(), 4u);
}

TEST(Surface, OtherFormatsAreSkippedWithOneLogLine) {
  std::vector<std::string> lines;
  const LogSink previous = set_log_sink([&](LogLevel, std::string_view message, const std::source_location&) {
    lines.emplace_back(message);
  });
  std::vector<std::uint8_t> bytes(64, 0xFF);
  const auto frame = [&](std::uint32_t format, int width) {
    return std::make_shared<PixelBuffer>(format, width, 4, std::vector<PixelPlane>{{bytes.data(), 16}});
  };
  const auto view = [&] {
    return AnyElement(div()
                          .size_full()
                          .child(surface(frame(fourcc('y', '4', '2', '0'), 4)).size(4))
                          .child(surface(frame(fourcc('y', '4', '2', '0'), 4)).size(4))
                          .child(surface(frame(kPixelFormatYCbCr420Full, 4)).size(4))    // no chroma plane
                          .child(surface(frame(kPixelFormatBgra, 8)).size(4)));          // rows too short
  };
  const Bitmap picture = render_to_image(view, {16, 16}, 1);
  set_log_sink(previous);
  EXPECT_EQ(picture, Bitmap(16, 16));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("'y420'"), std::string::npos);
}

}  // namespace
}  // namespace corvelin::ui
