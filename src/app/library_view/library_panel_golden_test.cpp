// The Library beside its rail at 1340 × 860, scales 1 and 2, compared with the goldens under
// src/app/library_view/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new
// pictures): Media's All with take rows and their thumbnails, Effects' preview tiles with one under the
// pointer, and Graphics' sub-strip scrolled to its middle in a narrow panel, with both fades. The suite asks
// for reduced motion, so the previews show their stills; run in a process that decided otherwise before, it
// skips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/lane_media_ready.h"
#include "app/editor/testing/opened_editor.h"
#include "app/shell/model/motion.h"
#include "core/testing/checkout.h"
#include "ui/paint/bitmap.h"
#include "ui/testing/golden.h"
#include "ui/testing/window_picture.h"
#include "ui/core/host_clock.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using library_tabs::Tab;
using testing::HeadlessEditor;

std::string library_goldens_folder() { return (checkout::source() / "src/app/library_view/goldens").string(); }

// A logical rectangle painted black before the comparison.
struct Hidden {
  float x, y, width, height;
};

class LibraryPanelGolden : public drawing::testing::GoldenCanvas {
 protected:
  static void SetUpTestSuite() {
    ::setenv("CORVELIN_REDUCE_MOTION", "1", 0);
  }

  void SetUp() override {
    GoldenCanvas::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!motion::reduce_motion()) GTEST_SKIP() << "motion was decided unreduced earlier in this process";
    package_.record({1, 2, 3});
    h_.start();
    h_.with([](Editor& e) { e.show_first_run = false; });
    const std::string log = testing::open_in(h_, package_.path());
    ASSERT_TRUE(h_.with([](Editor& e) { return e.state.is_open(); })) << log;
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window_.emplace(*h_.test_app().app, options, *h_.weak().upgrade());
    settle();
  }

  void settle() {
    for (int i = 0; i < 3; ++i) {
      (void)window_->draw_now();
      h_.act([](Editor&, ui::Context<Editor>&) {});
      h_.advance(std::chrono::milliseconds(400));
    }
    // The marker's and the fold's slides run on the wall clock: the pictures show them at rest.
    h_.with([](Editor& e) {
      e.library.marker_started.reset();
      e.library.fold_start.reset();
    });
    (void)window_->draw_now();
  }

  void settle_strips() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool ready = false;
    while (!ready && std::chrono::steady_clock::now() < deadline) {
      settle();
      ready = h_.with([](Editor& e) { return testing::lane_media_ready(e); });
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    settle();
  }

  std::optional<ui::Bounds> mark(const std::string& name) {
    return h_.with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  // The rail and the panel, from the window's left edge to the panel's right one.
  void expect_goldens(const std::string& name) {
    const std::optional<ui::Bounds> panel = mark("library-panel");
    ASSERT_TRUE(panel);
    const float right = panel->right();
    // The status bar shows the engine service's port, new every run.
    const std::vector<Hidden> hidden = {{56, 836, right, 24}};
    for (const float scale : {1.0f, 2.0f}) {
      const ui::Bitmap whole = ui::testing::window_picture(*window_, scale);
      ui::Bitmap picture(std::min(whole.width, static_cast<int>(right * scale)), whole.height);
      for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
          picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = whole.at(x, y);
        }
      }
      for (const Hidden& m : hidden) {
        for (int y = std::max(0, static_cast<int>(m.y * scale));
             y < std::min(picture.height, static_cast<int>((m.y + m.height) * scale)); ++y) {
          for (int x = std::max(0, static_cast<int>(m.x * scale));
               x < std::min(picture.width, static_cast<int>((m.x + m.width) * scale)); ++x) {
            picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = 0xFF000000u;
          }
        }
      }
      const std::string file = name + "_x" + std::to_string(static_cast<int>(scale));
      const ui::testing::GoldenCheck check = ui::testing::check_golden(picture, library_goldens_folder(), file);
      EXPECT_TRUE(check.matched) << file << ": " << check.message;
    }
  }

  app::testing::HostPackage package_{"Talk.scrivala"};
  HeadlessEditor h_;
  std::optional<ui::Window> window_;
};

TEST_F(LibraryPanelGolden, MediaAllWithTakeRowsAndThumbnails) {
  settle_strips();
  expect_goldens("library_media_all");
}

TEST_F(LibraryPanelGolden, EffectsPreviewTilesWithOneHovered) {
  h_.with([](Editor& e) {
    e.library.go_to(Tab::Effects, "Effects", ui::host_now(), true);
    e.marks->clear();
  });
  settle();
  std::optional<ui::Bounds> first;
  h_.with([&](Editor& e) {
    for (const auto& [name, b] : *e.marks) {
      if (!name.starts_with("item-") || name == "library-items") continue;
      if (!first || b.origin.y < first->origin.y || (b.origin.y == first->origin.y && b.origin.x < first->origin.x)) {
        first = b;
      }
    }
  });
  ASSERT_TRUE(first);
  const ui::Point over{first->origin.x + first->size.width / 2, first->origin.y + first->size.height - 10};
  (void)window_->dispatch(ui::MouseMoveEvent{over, std::nullopt, {}});
  settle();
  expect_goldens("library_effects_hovered");
}

TEST_F(LibraryPanelGolden, GraphicsSubStripMidScrollWithBothFades) {
  h_.with([](Editor& e) {
    e.library.width = 180;
    e.library.go_to(Tab::Graphics, "Brand blocks", ui::host_now(), true);
  });
  settle();
  const float most = h_.with([](Editor& e) { return e.library.strip_scroll.max_offset().width; });
  ASSERT_GT(most, 2);
  h_.with([&](Editor& e) { e.library.strip_scroll.set_offset({-most / 2, 0}); });
  settle();
  expect_goldens("library_graphics_strip");
}

}  // namespace
}  // namespace corvelin::app::editor
