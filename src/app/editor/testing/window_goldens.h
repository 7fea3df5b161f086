#pragma once
// For tests: the editor's main window at 1340 × 860, drawn until it settles (the room check reads the bounds
// of the frame before, and the library's slide ends), then pictured at scales 1 and 2 and compared with
// "{name}_x1" and "{name}_x2" in the goldens folder, the masked rectangles painted black first.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/editor/editor.h"
#include "app/editor/menus/set_menus.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/headless_editor.h"
#include "app/editor/testing/lane_media_ready.h"
#include "ui/desktop/menu_bar.h"
#include "ui/image/image_cache.h"
#include "ui/testing/golden.h"
#include "ui/testing/window_picture.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::testing {

inline constexpr ui::Size<float> kGoldenWindow{1340, 860};

// A logical rectangle painted black in the picture: text that differs from run to run by design.
struct Mask {
  float x, y, width, height;
};

// The status bar beside the rail: it shows the engine service's port, new every run.
inline constexpr Mask kStatusBarMask{56, kGoldenWindow.height - 24, kGoldenWindow.width - 56, 24};

inline void mask(ui::Bitmap& picture, const Mask& m, float scale) {
  const int left = static_cast<int>(m.x * scale), top = static_cast<int>(m.y * scale);
  const int right = std::min(picture.width, static_cast<int>((m.x + m.width) * scale));
  const int bottom = std::min(picture.height, static_cast<int>((m.y + m.height) * scale));
  for (int y = std::max(top, 0); y < bottom; ++y) {
    for (int x = std::max(left, 0); x < right; ++x)
      picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = 0xFF000000u;
  }
}

// The window drawn three times a step of 400 ms apart, as a person would first see it.
inline void settle(HeadlessEditor& h, ui::Window& window) {
  for (int i = 0; i < 3; ++i) {
    (void)window.draw_now();
    h.act([](Editor&, ui::Context<Editor>&) {});
    h.advance(std::chrono::milliseconds(400));
  }
}

// The open project's strips come from the engine's analysis, on threads the stepped clock doesn't hurry: on a
// loaded machine they may not be made yet when the editor first looks, and the picture then differs from the
// golden (the lanes draw bare, the Media panel's take and file rows show no frame). Draws the window until
// every strip the lanes and the project's movies want has arrived and no picture is decoding, for at most 30 s.
// The editor looks for missing strips at most once in 2 s of its clock, which stands still here, so each round
// makes that look itself.
inline void await_media(HeadlessEditor& h, ui::Window& window) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const auto lanes = [&] { return h.with([](Editor& e) { return !e.state.open_project() || lane_media_ready(e); }); };
  while (!lanes() || ui::ImageCache::shared().decoding() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ADD_FAILURE() << "after 30 s the lanes' media " << (lanes() ? "had" : "had not") << " all arrived and "
                    << ui::ImageCache::shared().decoding() << " picture(s) were still decoding";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    h.act([](Editor& e, ui::Context<Editor>& cx) {
      if (OpenProject* open = e.state.open_project(); open && !open->media_loading) {
        open->media_checked.reset();
        e.load_lane_media(cx);
      }
    });
    (void)window.draw_now();
  }
}

// The window pictured at scales 1 and 2 and compared with "{name}_x1" and "{name}_x2" in the goldens folder, the
// masked rectangles painted black first.
inline void expect_pictures(ui::Window& window, const std::string& folder, const std::string& name,
                            const std::vector<Mask>& masks = {}) {
  for (const float scale : {1.0f, 2.0f}) {
    ui::Bitmap picture = ui::testing::window_picture(window, scale);
    ASSERT_EQ(picture.width, static_cast<int>(kGoldenWindow.width * scale));
    for (const Mask& m : masks) mask(picture, m, scale);
    const std::string file = name + "_x" + std::to_string(static_cast<int>(scale));
    const ui::testing::GoldenCheck check = ui::testing::check_golden(picture, folder, file);
    EXPECT_TRUE(check.matched) << file << ": " << check.message;
  }
}

// A main window of the golden size on the editor, with the menus the program installs at its start: the
// desktop here shows no menu bar, so the top bar offers them.
inline ui::Window golden_window(HeadlessEditor& h) {
  ui::App& app = *h.test_app().app;
  if (ui::menus(app).empty()) set_menus(std::nullopt, std::nullopt, app);
  ui::WindowOptions options;
  options.title = "main";
  options.size = kGoldenWindow;
  return ui::Window(app, options, *h.weak().upgrade());
}

inline void expect_window_goldens(HeadlessEditor& h, const std::string& folder, const std::string& name,
                                  const std::vector<Mask>& masks = {}) {
  ui::Window window = golden_window(h);
  settle(h, window);
  await_media(h, window);
  (void)window.draw_now();
  expect_pictures(window, folder, name, masks);
}

// The part of an open window under the editor's named mark (the agent panel, say), pictured at scales 1 and
// 2 and compared with "{name}_x1" and "{name}_x2" in the goldens folder.
inline void expect_mark_goldens(HeadlessEditor& h, ui::Window& window, const std::string& mark,
                                const std::string& folder, const std::string& name) {
  const std::optional<ui::Bounds> box = h.with([&](Editor& e) -> std::optional<ui::Bounds> {
    const auto found = e.marks->find(mark);
    if (found == e.marks->end()) return std::nullopt;
    return found->second;
  });
  ASSERT_TRUE(box) << mark;
  for (const float scale : {1.0f, 2.0f}) {
    const ui::Bitmap picture = ui::testing::cut(ui::testing::window_picture(window, scale), *box, scale);
    const std::string file = name + "_x" + std::to_string(static_cast<int>(scale));
    const ui::testing::GoldenCheck check = ui::testing::check_golden(picture, folder, file);
    EXPECT_TRUE(check.matched) << file << ": " << check.message;
  }
}

}  // namespace corvelin::app::editor::testing
