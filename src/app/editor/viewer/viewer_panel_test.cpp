// The viewer panel drawn on a test window over an opened project: the picture letterboxed in its stage with
// the marks the driver and the canvas read, the Colour mode's layer and toggle, and the transport row's
// buttons acting on the player.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/testing/qt_application.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;
using testing::OpenedEditor;

class ViewerPanel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_qt_application(); }

  void SetUp() override {
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    window_ = std::make_unique<ui::Window>(*h().test_app().app, options, *h().weak().upgrade());
    draw();
    draw();  // the marks of the first layout reach the second build
  }

  HeadlessEditor& h() { return opened_.h(); }
  OpenProject& open() { return opened_.open(); }

  void draw() {
    h().act([](Editor&, ui::Context<Editor>&) {});
    (void)window_->draw_now();
  }

  std::optional<ui::Bounds> mark(const std::string& name) {
    return h().with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  void click(const std::string& name) {
    const std::optional<ui::Bounds> at = mark(name);
    ASSERT_TRUE(at) << name;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window_->dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window_->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window_->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    draw();
  }

  OpenedEditor opened_;
  std::unique_ptr<ui::Window> window_;
};

TEST_F(ViewerPanel, ThePictureIsLetterboxedInsideTheStagesMargin) {
  ASSERT_TRUE(open().player) << open().build_error.value_or("");
  const std::optional<ui::Bounds> stage = mark("viewer-stage");
  ASSERT_TRUE(stage);
  EXPECT_EQ(mark("canvas-stage"), stage);  // both measure the stage
  const std::optional<Rect> picture = h().with([](Editor& e) { return e.canvas.stage; });
  ASSERT_TRUE(picture);
  const auto [width, height] = open().player->composition()->size;
  EXPECT_NEAR(picture->width / picture->height, width / height, 1e-6);
  EXPECT_GE(picture->x, stage->origin.x + 14 - 1e-3);
  EXPECT_LE(picture->x + picture->width, stage->origin.x + stage->size.width - 14 + 1e-3);
  // Centred across the room left over.
  const bool fills_width = std::fabs(picture->width - (stage->size.width - 28)) < 1e-3;
  const bool fills_height = std::fabs(picture->height - (stage->size.height - 28)) < 1e-3;
  EXPECT_TRUE(fills_width || fills_height);
  const std::optional<ui::Bounds> target = mark("canvas-picture");
  ASSERT_TRUE(target);
  EXPECT_NEAR(target->size.width, picture->width, 0.5);
  EXPECT_TRUE(mark("transport-back") && mark("play") && mark("transport-forward"));
  EXPECT_FALSE(mark("canvas-guides"));  // the Graphics mode's only
}

TEST_F(ViewerPanel, TheTransportRowSkipsWithinTheProjectAndPlays) {
  ASSERT_TRUE(open().player);
  playback::Transport& transport = open().player->transport();
  const Time last = transport.picture().frame_time(open().player->composition()->duration);
  click("transport-forward");
  EXPECT_EQ(transport.position(), std::min(last, Time{3'528'000'000}));
  click("transport-back");
  EXPECT_EQ(transport.position(), Time{});
  click("play");
  EXPECT_TRUE(transport.playing());
  click("play");
  EXPECT_FALSE(transport.playing() && transport.rate() != 0);
}

TEST_F(ViewerPanel, TheColourModeLaysItsLayerAndTogglesTheScopes) {
  h().act([](Editor& e, ui::Context<Editor>& cx) { e.set_mode(Mode::colour, cx); });
  draw();
  draw();
  EXPECT_TRUE(mark("colour-stage"));
  EXPECT_TRUE(mark("colour-picture"));
  EXPECT_TRUE(mark("colour-view-source") && mark("colour-view-program"));
  EXPECT_TRUE(mark("colour-scope-waveform") && mark("colour-scope-vectorscope"));
  const Rect picture = h().with([](Editor& e) { return e.viewer.colour_picture; });
  EXPECT_GT(picture.width, 0);
  // No camera takes in the colour panel yet: the split handle never shows on the program picture.
  EXPECT_FALSE(mark("colour-split"));

  EXPECT_FALSE(h().with([](Editor& e) { return e.settings.colourScopes; }));
  click("colour-scopes-toggle");
  EXPECT_EQ(h().with([](Editor& e) { return e.settings.colourScopes; }), std::optional<bool>(false));
  click("colour-scopes-toggle");
  EXPECT_EQ(h().with([](Editor& e) { return e.settings.colourScopes; }), std::optional<bool>(true));
}

}  // namespace
}  // namespace corvelin::app::editor
