#pragma once
// For tests: pictures of what a paint function draws through the real painter, in the application's
// own fonts and icons, compared with goldens kept beside the code (rewrite them with
// CORVELIN_UPDATE_GOLDENS=1 after checking the new pictures).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/drawing/painter_drawing.h"
#include "app/shell/assets.h"
#include "app/shell/fonts.h"
#include "app/shell/testing/qt_application.h"
#include "core/testing/checkout.h"
#include "ui/elements/canvas.h"
#include "ui/image/asset_source.h"
#include "ui/image/svg_icon.h"
#include "ui/testing/golden.h"
#include "ui/testing/window_picture.h"
#include "ui/text/text_system.h"
#include "ui/window/render_image.h"

namespace corvelin::app::drawing::testing {

class GoldenCanvas : public ::testing::Test {
 protected:
  void SetUp() override {
    corvelin::app::shell::testing::ensure_qt_application();
    const std::vector<ui::FontFile> faces = fonts::files();
    if (faces.empty()) {
      if (std::getenv("CI")) FAIL() << "built without the font packages (scripts/setup.sh fetches them)";
      GTEST_SKIP() << "built without the font packages, which scripts/setup.sh fetches: the goldens use them";
    }
    ASSERT_TRUE(ui::TextSystem::shared().add_fonts(faces));
    ui::set_asset_source(std::make_shared<Assets>());
  }
  void TearDown() override {
    ui::set_asset_source(nullptr);
    ui::clear_icon_cache();
  }

  // The paint function over the whole picture, at scale 1 unless asked.
  static ui::Bitmap picture(float width, float height, const std::function<void(Drawing&, Rect)>& paint,
                            float scale = 1) {
    return ui::render_to_image(
        [&] {
          return ui::AnyElement(
              ui::canvas([&](const ui::Bounds& bounds, ui::PaintContext& cx) {
                const Rect rect{bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
                PainterDrawing d(cx.painter(), cx.window(), rect, std::string(fonts::kInterfaceFamily),
                                 std::string(fonts::kMonospaceFamily));
                paint(d, rect);
              }).size_full());
        },
        {width, height}, scale);
  }

  // Compares with the golden named `name` in the folder `folder` under src/app.
  static void expect_golden(const ui::Bitmap& bitmap, const std::string& folder, const std::string& name) {
    const std::string goldens = (checkout::source() / "src/app" / folder / "goldens").string();
    const ui::testing::GoldenCheck check = ui::testing::check_golden(bitmap, goldens, name);
    EXPECT_TRUE(check.matched) << name << ": " << check.message;
  }

  // The window pictured at scales 1 and 2 against the goldens "{name}_x1" and "{name}_x2" of `folder`, with
  // everything from `blank_from` down (in points) painted black first: an editor window's status bar names
  // the engine's port, new every run.
  static void expect_window_goldens(ui::Window& window, const std::string& folder, const std::string& name,
                                    float blank_from) {
    for (const float scale : {1.0f, 2.0f}) {
      ui::Bitmap picture = ui::testing::window_picture(window, scale);
      const int top = std::max(static_cast<int>(blank_from * scale), 0);
      for (int y = top; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x)
          picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = 0xFF000000u;
      }
      expect_golden(picture, folder, name + "_x" + std::to_string(static_cast<int>(scale)));
    }
  }
};

}  // namespace corvelin::app::drawing::testing
