// Media's Generated tab beside the rail at 1340 × 860, scales 1 and 2, compared with the goldens under
// src/app/library_view/goldens (rewrite them with CORVELIN_UPDATE_GOLDENS=1 after looking at the new
// pictures): a price waiting for the person's answer over one generation listed, and two generations of
// takes after a spend, over the fal fake with a saved key.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/drawing/testing/golden_canvas.h"
#include "app/editor/editor.h"
#include "app/editor/library_host_of.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/library_tabs/generate/testing/fal_library.h"
#include "app/shell/model/motion.h"
#include "core/testing/checkout.h"
#include "ui/core/host_clock.h"
#include "ui/paint/bitmap.h"
#include "ui/testing/golden.h"
#include "ui/testing/window_picture.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using library_tabs::Tab;
using library_tabs::generate::Stage;

// Draws the editor in a headless window over the fal fake. Members are destroyed in reverse order,
// so the window goes first, then the editor, then the package and the fake library they use.
class GenerateTabGolden : public drawing::testing::GoldenCanvas {
 protected:
  void SetUp() override {
    GoldenCanvas::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that call, so it has to be
    // checked here before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    motion::set_reduce_motion(true);
    ASSERT_TRUE(fal_.library);
    package_.record({1, 2, 3});
    h_.start();
    h_.with([&](Editor& e) {
      e.show_first_run = false;
      // Filling the slot before the project opens gives the tab the fake's library, with no
      // opening of its own to wait for.
      e.library_view.online_library_slot.library = fal_.library;
    });
    const std::string log = testing::open_in(h_, package_.path());
    ASSERT_TRUE(h_.with([](Editor& e) { return e.state.is_open(); })) << log;
    h_.with([](Editor& e) {
      e.library_view.library.width = 360;
      e.library_view.library.go_to(Tab::Media, "Generated", ui::host_now(), true);
    });
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window_.emplace(*h_.test_app().app, options, *h_.weak().upgrade());
    settle();
    fal_.price_pictures(0.025);
  }

  // Drawing can itself start work, such as the reading of stale takes, whose answer shows only in
  // a later draw. Three rounds of 400 ms move the editor's clock on by 1200 ms.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      (void)window_->draw_now();
      h_.act([](Editor&, ui::Context<Editor>&) {});
      h_.advance(std::chrono::milliseconds(400));
    }
    // The start times are cleared just before the last draw, so that draw finds no marker or fold
    // movement to show.
    h_.with([](Editor& e) {
      e.library_view.library.marker_started.reset();
      e.library_view.library.fold_start.reset();
    });
    (void)window_->draw_now();
  }

  // The tab must have been drawn once before this, since its first draw creates the prompt's
  // input; the settle in SetUp sees to that.
  void prompt(const std::string& text) {
    const auto input = h_.with([](Editor& e) { return e.library_view.generate.prompt->input; });
    (void)input.update([&](ui::TextInput& view, ui::Context<ui::TextInput>&) { view.set_value(text); });
  }

  // One generation of the takes through the tab's own jobs.
  void generate(const std::string& text, int takes, int first) {
    fal_.make_pictures(takes, first);
    prompt(text);
    // Set before the quote is asked for, because the request is built from the state at that
    // moment.
    h_.with([&](Editor& e) { e.library_view.generate.state.count = takes; });
    h_.act([](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx,
                   [](library_view::LibraryView& view, library_view::LibraryHost& host) { view.ask_quote(host); });
    });
    // A spend does nothing without a standing quote, so the answer to the first act must have
    // landed before this one runs.
    h_.act([](Editor& e, ui::Context<Editor>& cx) {
      with_library(e, cx, [](library_view::LibraryView& view, library_view::LibraryHost& host) { view.spend(host); });
    });
    *fal_.fal.now += 60;
    settle();
  }

  // The rail and the panel, from the window's left edge to the panel's right one; the status bar, which
  // shows the engine service's port, painted black.
  void expect_goldens(const std::string& name) {
    const std::optional<ui::Bounds> panel = h_.with([](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find("library-panel");
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
    ASSERT_TRUE(panel);
    const float right = panel->right();
    for (const float scale : {1.0f, 2.0f}) {
      const ui::Bitmap whole = ui::testing::window_picture(*window_, scale);
      // Cut at the panel's right edge in device pixels, and never wider than the window's picture.
      ui::Bitmap picture(std::min(whole.width, static_cast<int>(right * scale)), whole.height);
      // The bar covers the last 24 of the 860 rows: from row 836 at scale 1, from row 1672 at
      // scale 2.
      const int bar = static_cast<int>(836 * scale);
      for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
          // The leftmost 56 units stay visible down to the bottom, which is 112 pixels at scale 2;
          // only the bar to their right is blacked out.
          const bool hidden = y >= bar && x >= static_cast<int>(56 * scale);
          picture.pixels[static_cast<std::size_t>(y * picture.width + x)] = hidden ? 0xFF000000u : whole.at(x, y);
        }
      }
      const std::string file = name + "_x" + std::to_string(static_cast<int>(scale));
      const ui::testing::GoldenCheck check =
          ui::testing::check_golden(picture, (checkout::source() / "src/app/library_view/goldens").string(), file);
      // An expectation rather than an assertion, so scale 2 is still compared when scale 1
      // differs.
      EXPECT_TRUE(check.matched) << file << ": " << check.message;
    }
  }

  library_tabs::generate::testing::FalLibrary fal_;
  app::testing::HostPackage package_{"Talk.scrivala"};
  testing::HeadlessEditor h_;
  std::optional<ui::Window> window_;
};

TEST_F(GenerateTabGolden, APriceWaitingOverOneGeneration) {
  generate("soft studio backdrop, warm light", 2, 1);
  prompt("a quiet desk by a window");
  h_.act([](Editor& e, ui::Context<Editor>& cx) {
    with_library(e, cx, [](library_view::LibraryView& view, library_view::LibraryHost& host) { view.ask_quote(host); });
  });
  settle();
  // Checked before the pictures, so that a quote which never arrived fails here and not as a
  // puzzling picture difference, or ends up in a rewritten golden.
  ASSERT_TRUE(h_.with([](Editor& e) { return e.library_view.generate.state.stage.is<Stage::Quoted>(); }));
  expect_goldens("generate_quoted");
}

TEST_F(GenerateTabGolden, TwoGenerationsListed) {
  generate("soft studio backdrop, warm light", 2, 1);
  generate("a quiet desk by a window", 1, 3);
  ASSERT_EQ(h_.with([](Editor& e) { return e.library_view.generate.state.generations.size(); }), 2u);
  // The list scrolled to its end, where both generations show.
  h_.with([](Editor& e) {
    // Scrolling down is a negative offset. The largest offset is known from the draws already
    // made, so this must follow them, and the settle after it draws the new position.
    e.library_view.library.body_scroll.set_offset({0, -e.library_view.library.body_scroll.max_offset().height});
  });
  settle();
  expect_goldens("generate_generations");
}

}  // namespace
}  // namespace corvelin::app::editor
