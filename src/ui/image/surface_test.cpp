#include "ui/image/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core/testing/checkout.h"
#include "ui/core/log.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/testing/golden.h"
#include "ui/testing/veiled.h"
#include "ui/window/frame.h"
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
    return AnyElement(
        div().size_full().bg(rgb(0x111111)).child(surface(bgra_frame()).absolute().left(4).top(4).w(40).h(24)));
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
    const std::uint32_t ours =
        ycbcr_to_rgb(static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(cb), static_cast<std::uint8_t>(cr));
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
        return AnyElement(
            surface(std::make_shared<PixelBuffer>(kPixelFormatYCbCr420Full, 2, 2,
                                                  std::vector<PixelPlane>{{luma.data(), 2}, {chroma.data(), 2}}))
                .size_full());
      },
      {2, 2}, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(picture.at(i % 2, i / 2), ycbcr_to_rgb(luma[i], 90, 240)) << i;
  EXPECT_EQ(frame.rgb().size(), 4u);
}

TEST(Surface, OtherFormatsAreSkippedWithOneLogLine) {
  std::vector<std::string> lines;
  const LogSink previous = set_log_sink(
      [&](LogLevel, std::string_view message, const std::source_location&) { lines.emplace_back(message); });
  std::vector<std::uint8_t> bytes(64, 0xFF);
  const auto frame = [&](std::uint32_t format, int width) {
    return std::make_shared<PixelBuffer>(format, width, 4, std::vector<PixelPlane>{{bytes.data(), 16}});
  };
  const auto view = [&] {
    return AnyElement(div()
                          .size_full()
                          .child(surface(frame(fourcc('y', '4', '2', '0'), 4)).size(4))
                          .child(surface(frame(fourcc('y', '4', '2', '0'), 4)).size(4))
                          .child(surface(frame(kPixelFormatYCbCr420Full, 4)).size(4))  // no chroma plane
                          .child(surface(frame(kPixelFormatBgra, 8)).size(4)));        // rows too short
  };
  const Bitmap picture = render_to_image(view, {16, 16}, 1);
  set_log_sink(previous);
  EXPECT_EQ(picture, Bitmap(16, 16));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("'y420'"), std::string::npos);
}

// A 7 by 5 BGRA frame of varied colours over bytes it owns, for stretches that mix every channel.
struct OwnedFrame {
  std::shared_ptr<std::vector<std::uint8_t>> bytes;
  SharedPixelBuffer frame;
};

OwnedFrame gradient_frame(Rewritten rewritten, std::uint8_t seed = 0) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      bytes->insert(bytes->end(),
                    {static_cast<std::uint8_t>(seed + x * 37 + y * 11), static_cast<std::uint8_t>(y * 53 + x * 5),
                     static_cast<std::uint8_t>(200 - x * 19 - y * 23), 0x40});
    }
  }
  auto frame = std::make_shared<PixelBuffer>(kPixelFormatBgra, 7, 5, std::vector<PixelPlane>{{bytes->data(), 28}},
                                             bytes, rewritten);
  return OwnedFrame{bytes, frame};
}

// The frame drawn over `box` on a grey ground, within `clip` at the opacity.
Bitmap drawn(const PixelBuffer& frame, const Bounds& box, float scale = 1, float opacity = 1,
             const Bounds& clip = {{0, 0}, {64, 48}}) {
  Bitmap bitmap(Bitmap::side_for(64, scale), Bitmap::side_for(48, scale), 0xFF202428u);
  Painter painter(bitmap.target(), scale);
  painter.push_clip(clip);
  painter.push_opacity(opacity);
  EXPECT_TRUE(paint_surface(painter, frame, box));
  return bitmap;
}

// A frame that is never rewritten is drawn from the stretch kept of it: again, and over a part of the box
// (a clip within the first draw's), it gives the pixels a fresh stretch gives, at any scale and opacity.
TEST(Surface, AKeptStretchDrawsTheSamePixelsAsAFreshOne) {
  struct Case {
    Bounds box;
    float scale;
    float opacity;
    Bounds later_clip;  // of the second draw
  };
  const Case cases[] = {
      {{{3, 2}, {40, 30}}, 1, 1, {{0, 0}, {64, 48}}},
      {{{3.25f, 2.5f}, {41.5f, 29.75f}}, 2, 1, {{0, 0}, {64, 48}}},
      {{{1, 1}, {61, 45}}, 1.5f, 0.5f, {{10, 7}, {20, 13}}},
      {{{-6, -4}, {80, 60}}, 1, 1, {{0, 0}, {64, 48}}},  // beyond the target on every side
      {{{5, 5}, {3, 2}}, 2, 0.25f, {{5, 5}, {3, 1}}},    // shrunk below the source's size
  };
  for (const Case& c : cases) {
    const OwnedFrame fresh = gradient_frame(Rewritten::maybe);
    const OwnedFrame kept = gradient_frame(Rewritten::never);
    const Bitmap first = drawn(*kept.frame, c.box, c.scale, c.opacity);
    EXPECT_EQ(first, drawn(*fresh.frame, c.box, c.scale, c.opacity)) << c.scale << " " << c.opacity;
    EXPECT_EQ(drawn(*kept.frame, c.box, c.scale, c.opacity), first) << c.scale << " " << c.opacity;
    EXPECT_EQ(drawn(*kept.frame, c.box, c.scale, c.opacity, c.later_clip),
              drawn(*fresh.frame, c.box, c.scale, c.opacity, c.later_clip))
        << c.scale << " " << c.opacity;
  }
}

// The kept stretch serves only a frame over the same memory in the same device box, within the pixels it
// holds. Its bytes are changed behind it here (what a never-rewritten frame promises not to do) to tell a
// kept stretch from a fresh one.
TEST(Surface, AStretchIsKeptOnlyForTheSameMemoryAndDeviceBox) {
  const Bounds box{{4, 3}, {50, 36}};
  const Bounds part{{10, 8}, {20, 12}};
  const Bounds within{{12, 9}, {5, 5}};
  const OwnedFrame original = gradient_frame(Rewritten::maybe);
  OwnedFrame kept = gradient_frame(Rewritten::never);
  const Bitmap before = drawn(*kept.frame, box, 1, 1, part);
  for (std::uint8_t& byte : *kept.bytes) byte = static_cast<std::uint8_t>(byte ^ 0x5A);
  const OwnedFrame changed = gradient_frame(Rewritten::maybe);
  for (std::uint8_t& byte : *changed.bytes) byte = static_cast<std::uint8_t>(byte ^ 0x5A);
  ASSERT_NE(before, drawn(*changed.frame, box, 1, 1, part));

  // The same memory again, even through another frame over it (a new hold on the same picture), and a part
  // of the pixels it holds: kept.
  const auto again =
      std::make_shared<PixelBuffer>(kPixelFormatBgra, 7, 5, kept.frame->planes(), kept.bytes, Rewritten::never);
  EXPECT_EQ(drawn(*again, box, 1, 1, part), before);
  EXPECT_EQ(drawn(*kept.frame, box, 1, 1, within), drawn(*original.frame, box, 1, 1, within));

  // Another box, another scale, or pixels beyond those kept: stretched anew from the bytes as they are now.
  // Each after a draw over the box that keeps that one again.
  for (const auto& [over, scale, clip] :
       std::vector<std::tuple<Bounds, float, Bounds>>{{{{5, 3}, {50, 36}}, 1.0f, part},
                                                      {{{4, 4}, {50, 36}}, 1.0f, part},
                                                      {{{4, 3}, {51, 36}}, 1.0f, part},
                                                      {{{4, 3}, {50, 35}}, 1.0f, part},
                                                      {box, 2.0f, part},
                                                      {box, 1.0f, {{0, 0}, {64, 48}}}}) {
    (void)drawn(*kept.frame, box, 1, 1, part);
    EXPECT_EQ(drawn(*kept.frame, over, scale, 1, clip), drawn(*changed.frame, over, scale, 1, clip)) << scale;
  }

  // Other memory over the same box is never served the stretch of the first.
  const OwnedFrame other = gradient_frame(Rewritten::never, 99);
  const OwnedFrame other_fresh = gradient_frame(Rewritten::maybe, 99);
  EXPECT_EQ(drawn(*other.frame, box), drawn(*other_fresh.frame, box));
}

// The stage's fill is left out beneath a picture it can draw, and kept where the picture does not reach:
// the pixels come out as when the fill is painted in full, whatever the picture's edges round to. Each
// tree is drawn over stale pixels, so a fill left out where the picture does not draw shows.
TEST(Surface, AFillBeneathAPictureIsLeftOutOnlyWhereThePictureDraws) {
  struct CoverCase {
    std::string name;
    std::function<Surface()> picture;
    bool covers;  // whether the picture says it covers anything
  };
  const auto picture = [] { return surface(gradient_frame(Rewritten::maybe).frame).absolute(); };
  const std::vector<CoverCase> cases = {
      // In the window the stage starts at 1.5, 1.5.
      {"edges on pixel centres at scale 1", [&] { return picture().left(2).top(1).w(20).h(13); }, true},
      {"edges on pixel centres at scale 1.25", [&] { return picture().left(1.3f).top(1.3f).w(17.6f).h(10.4f); }, true},
      {"edges on pixel centres at scale 2", [&] { return picture().left(1.75f).top(3.25f).w(10.5f).h(9.5f); }, true},
      {"padding around it", [&] { return picture().left(4).top(3).w(30).h(20).padding(2.5f); }, true},
      {"reaching past the stage's clip", [&] { return picture().left(-7).top(-3).w(80).h(30); }, true},
      {"below full opacity", [&] { return picture().left(4).top(3).w(30).h(20).opacity(0.5f); }, false},
      {"a format it skips",
       [] {
         static std::vector<std::uint8_t> bytes(7 * 5 * 4, 0xFF);
         return surface(std::make_shared<PixelBuffer>(fourcc('N', 'V', '1', '2'), 7, 5,
                                                      std::vector<PixelPlane>{{bytes.data(), 28}}))
             .absolute()
             .left(4)
             .top(3)
             .w(30)
             .h(20);
       },
       false},
      {"no frame", [] { return surface(nullptr).absolute().left(4).top(3).w(30).h(20); }, false},
  };
  const LogSink previous = set_log_sink([](LogLevel, std::string_view, const std::source_location&) {});
  constexpr std::uint32_t kStalePixel = 0x5533AA77;
  const Size<float> size{48, 32};
  for (const CoverCase& c : cases) {
    for (const float scale : {1.0f, 1.25f, 2.0f}) {
      const auto draw = [&](bool veiled) {
        Bitmap image(Bitmap::side_for(size.width, scale), Bitmap::side_for(size.height, scale), kStalePixel);
        Painter painter(image.target(), scale);
        AnyElement shown = veiled ? AnyElement(testing::Veiled(AnyElement(c.picture()))) : AnyElement(c.picture());
        AnyElement root(div().size_full().padding(1.5f).child(
            div().size_full().relative().overflow_hidden().bg(rgb(0x070707)).child(std::move(shown))));
        Frame frame;
        frame.draw(root, size, painter, nullptr);
        return image;
      };
      EXPECT_TRUE(draw(true) == draw(false)) << c.name << " at scale " << scale;
    }
    Bitmap image(48, 32);
    Painter painter(image.target(), 1);
    AnyElement alone(div().size_full().relative().child(c.picture()));
    Frame frame;
    frame.draw(alone, size, painter, nullptr);
    EXPECT_EQ(alone.opaque_cover() != nullptr, c.covers) << c.name;
  }
  set_log_sink(previous);
}

}  // namespace
}  // namespace corvelin::ui
