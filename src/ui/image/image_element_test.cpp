/*
 * Checks pictures from the fitting arithmetic to drawn frames: golden images at two scales, exact
 * bounds, clicks on leaf elements, and a picture read from a file. Scaled copies and pictures by
 * path go through the application's shared cache, which outlives a single test, so the golden test
 * drops its copies and the file helper removes its path. The last test follows a path from
 * decoding at once, without a window, to decoding in the background with a redraw.
 */
#include "ui/image/image_element.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/testing/checkout.h"
#include "ui/elements/text_element.h"
#include "ui/image/image_cache.h"
#include "ui/image/surface.h"
#include "ui/image/svg_icon.h"
#include "ui/testing/test_app.h"
#include "ui/testing/test_window.h"

#include "ui/testing/golden.h"
#include "ui/window/render_image.h"
#include "ui/window/window.h"

namespace corvelin::ui {
namespace {

const std::string kGoldens = checkout::testdata().string() + "/ui/golden";

// 24 by 12: four vertical bands, so stretching, fitting and cutting all show.
SharedImage bands() {
  const std::uint32_t colours[] = {0xFFE34611, 0xFF2FD17A, 0xFF3A6EA5, 0xFFEDEDED};
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 24; ++x) pixels.push_back(colours[x / 6]);
  }
  return *Image::from_pixels(24, 12, std::move(pixels));
}

TEST(ImageElement, PicturesAreFittedRoundedAndFaded) {
  const SharedImage picture = bands();
  const auto view = [&] {
    // In a 28-pixel tile the 24 × 12 picture is contained as 28 × 14, with the tile's background
    // showing above and below, and covers as 56 × 28, cut by 14 at each side so that the two
    // middle bands remain.
    const auto tile = [&](ObjectFit fit) { return img(picture).object_fit(fit).size(28).bg(rgb(0x222222)); };
    return AnyElement(div()
                          .size_full()
                          .bg(rgb(0x111111))
                          .flex_row()
                          .gap(4)
                          .padding(4)
                          .child(tile(ObjectFit::fill))
                          .child(tile(ObjectFit::contain))
                          .child(tile(ObjectFit::cover))
                          .child(tile(ObjectFit::cover).rounded(8))
                          .child(img(picture).w(24).h(12).opacity(0.5f)));
  };
  for (const float scale : {1.0f, 2.0f}) {
    const auto check = testing::check_golden(render_to_image(view, {164, 36}, scale), kGoldens,
                                             "image_fits_x" + std::to_string(int(scale)));
    EXPECT_TRUE(check.matched) << check.message;
  }
  // Succeeds because fitting made scaled copies; it also frees them from the shared cache.
  EXPECT_TRUE(ImageCache::shared().drop_image(picture));
}

TEST(ImageElement, FittingKeepsTheAspectAndCentres) {
  const Bounds box{{10, 10}, {40, 20}};
  const Size<float> tall{10, 20};
  EXPECT_EQ(fitted(box, tall, ObjectFit::fill), box);
  EXPECT_EQ(fitted(box, tall, ObjectFit::contain), (Bounds{{25, 10}, {10, 20}}));
  // The scale is max(40 / 10, 20 / 20) = 4, and centring gives y = 10 + (20 - 80) / 2 = -20.
  EXPECT_EQ(fitted(box, tall, ObjectFit::cover), (Bounds{{10, -20}, {40, 80}}));
  EXPECT_EQ(fitted(box, {0, 0}, ObjectFit::cover), box);
}

// Text, icons, pictures and frames take clicks like any element.
TEST(ImageElement, TheToolkitsLeavesTakeInput) {
  Log log;
  const SharedImage picture = bands();
  std::vector<std::uint8_t> bytes(16, 0x80);
  // Two rows of two 4-byte pixels, 8 bytes apart. The plane points into `bytes`, which therefore
  // has to outlive the window's drawing.
  const auto frame = std::make_shared<PixelBuffer>(kPixelFormatBgra, 2, 2, std::vector<PixelPlane>{{bytes.data(), 8}});
  TestWindow window([&](Window&) {
    return AnyElement(div()
                          .size_full()
                          .flex_row()
                          .child(text("Export").w(40).h(20).on_click(recorder(log)("text")))
                          .child(svg("icons/none.svg").size(20).on_click(recorder(log)("icon")))
                          .child(img(picture).size(20).on_click(recorder(log)("picture")))
                          .child(surface(frame).size(20).on_click(recorder(log)("frame"))));
  });
  // The row puts the leaves at 0 to 40, 40 to 60, 60 to 80 and 80 to 100, so each press falls
  // inside a different one.
  for (const float x : {10.0f, 50.0f, 70.0f, 90.0f}) {
    window.press({x, 10});
    window.release({x, 10});
  }
  EXPECT_EQ(log, (Log{"text", "icon", "picture", "frame"}));
}

// A PNG of the bands in a folder of its own, removed after the test.
struct PictureFile {
  PictureFile() {
    std::filesystem::create_directories(folder);
    Bitmap bitmap(24, 12);
    bitmap.pixels = bands()->pixels();
    testing::save_png(bitmap, path);
  }
  ~PictureFile() {
    ImageCache::shared().remove(path);
    std::filesystem::remove_all(folder);
  }
  // Declared before `path`, whose initialiser reads it. The process id keeps test runs going on at
  // the same time out of each other's folders.
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("corvelin-image-test-" + std::to_string(getpid()));
  std::string path = (folder / "bands.png").string();
};

TEST(ImageElement, PicturesByPathShowOnceLoadedAndTheWindowDrawsAgain) {
  const PictureFile file;
  // Without a window the picture is decoded as the frame paints.
  const Bitmap direct = render_to_image([&] { return AnyElement(img(file.path).size_full()); }, {24, 12}, 1);
  // At 24 × 12 and scale 1 source and frame pixels match: x = 2 lies in band 2 / 6 = 0, x = 20 in
  // band 20 / 6 = 3.
  EXPECT_EQ(direct.at(2, 2), 0xFFE34611u);
  EXPECT_EQ(direct.at(20, 10), 0xFFEDEDEDu);
  // Without this the window would find the picture already loaded and never pass through loading.
  ASSERT_TRUE(ImageCache::shared().remove(file.path));

  struct View {
    std::string path;
    int renders = 0;
    AnyElement render(Window&, Context<View>&) {
      ++renders;
      return AnyElement(div().size_full().child(img(path).size_full()));
    }
  };
  TestApp t;
  Entity<View> view = t.app->new_entity<View>([&](Context<View>&) { return View{file.path}; });
  Window window(*t.app, WindowOptions{"pictures", {24, 12}, {}}, view);
  ASSERT_TRUE(window.draw_now());
  const auto renders = [&] { return *view.read([](const View& v) { return v.renders; }); };
  EXPECT_EQ(renders(), 1);
  EXPECT_EQ(ImageCache::shared().find(file.path)->state, ImageState::loading);
  t.dispatcher->run_until_parked();  // decodes, then the window hears of it and draws
  EXPECT_EQ(ImageCache::shared().find(file.path)->state, ImageState::loaded);
  // One draw that started the decoding and one after it ended.
  EXPECT_EQ(renders(), 2);
}

}  // namespace
}  // namespace corvelin::ui
