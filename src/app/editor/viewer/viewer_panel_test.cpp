// The viewer panel drawn on a test window over an opened project: the picture letterboxed in its stage with
// the marks the driver and the canvas read, the Colour mode's layer and toggle, and the transport row's
// buttons acting on the player.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/editor/actions/actions.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/testing/opened_editor.h"
#include "app/editor/viewer/colour_layer.h"
#include "app/player/player.h"
#include "app/shell/testing/qt_application.h"
#include "ui/image/surface.h"
#include "ui/paint/bitmap.h"
#include "ui/testing/window_picture.h"
#include "ui/window/window.h"

namespace corvelin::app::editor {
namespace {

using testing::HeadlessEditor;
using testing::OpenedEditor;

// Each test opens its own project and its own window. Bounds are read back by name from the
// editor's marks, and clicks go through the window's event dispatch, so layout and hit testing are
// exercised along with the handlers.
class ViewerPanel : public ::testing::Test {
 protected:
  // The Qt application is made ready once for the suite, before the first SetUp opens a window.
  static void SetUpTestSuite() { corvelin::app::shell::testing::ensure_qt_application(); }

  void SetUp() override {
    ui::WindowOptions options;
    options.title = "main";
    options.size = {1340, 860};
    // The window is built on the same editor entity that h() reaches, so a change made through h()
    // shows in the next draw. The upgrade is dereferenced unchecked, which relies on opened_
    // keeping the editor alive.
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

  // Looks a mark up by name and copies its bounds, or gives none when nothing recorded it. Marks
  // stay in the map after their element is gone, so a test for absence must erase or clear them
  // before drawing.
  std::optional<ui::Bounds> mark(const std::string& name) {
    return h().with([&](Editor& e) -> std::optional<ui::Bounds> {
      const auto found = e.marks->find(name);
      if (found == e.marks->end()) return std::nullopt;
      return found->second;
    });
  }

  // Sends a move, a press and a release to the centre of the mark, then draws so later reads see
  // the result. The assertion leaves only this helper: a test goes on after a missing mark, with
  // the failure recorded.
  void click(const std::string& name) {
    const std::optional<ui::Bounds> at = mark(name);
    ASSERT_TRUE(at) << name;
    const ui::Point centre{at->origin.x + at->size.width / 2, at->origin.y + at->size.height / 2};
    (void)window_->dispatch(ui::MouseMoveEvent{centre, std::nullopt, {}});
    (void)window_->dispatch(ui::MouseDownEvent{centre, ui::MouseButton::left, 1, {}});
    (void)window_->dispatch(ui::MouseUpEvent{centre, ui::MouseButton::left, 1, {}});
    draw();
  }

  // Declared before the window so that it is destroyed after it: the window was built from this
  // editor's app and entity.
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
  // Letterboxing scales both sides alike, so the ratio must match the composition's.
  EXPECT_NEAR(picture->width / picture->height, width / height, 1e-6);
  // The margin is 14 on each side, hence the 28 taken off the whole width and height below. The
  // 1e-3 only absorbs rounding.
  EXPECT_GE(picture->x, stage->origin.x + 14 - 1e-3);
  EXPECT_LE(picture->x + picture->width, stage->origin.x + stage->size.width - 14 + 1e-3);
  // Centred across the room left over.
  const bool fills_width = std::fabs(picture->width - (stage->size.width - 28)) < 1e-3;
  const bool fills_height = std::fabs(picture->height - (stage->size.height - 28)) < 1e-3;
  // A picture scaled to fit touches the margin on at least one axis. In a stage of 828 by 478 the
  // room is 800 by 450: a 16:9 picture fills both, a square one only the height.
  EXPECT_TRUE(fills_width || fills_height);
  const std::optional<ui::Bounds> target = mark("canvas-picture");
  ASSERT_TRUE(target);
  EXPECT_NEAR(target->size.width, picture->width, 0.5);
  EXPECT_TRUE(mark("transport-back") && mark("play") && mark("transport-forward"));
  EXPECT_FALSE(mark("canvas-guides"));  // the Graphics mode's only
}

// A timeline with nothing on it has no picture to build: the stage greets it with its empty state, and
// keeps the failure's sentence for a build that did fail.
TEST_F(ViewerPanel, AnEmptyTimelineShowsTheEmptyStateNotAFailure) {
  // The player goes as well as the error being set, since the empty state stands in for a missing
  // picture. The sentence must match the empty timeline's error to the letter.
  open().player.reset();
  open().build_error = "The timeline is empty.";
  draw();
  EXPECT_TRUE(mark("viewer-empty"));
  open().build_error = "Compositor: no frame";
  // The first draw left its "viewer-empty" mark behind. Without the clear the check below would
  // find that one, whatever the second draw showed.
  h().with([](Editor& e) { e.marks->clear(); });
  draw();
  EXPECT_FALSE(mark("viewer-empty"));
  EXPECT_TRUE(mark("viewer-stage"));
}

TEST_F(ViewerPanel, TheTransportRowSkipsWithinTheProjectAndPlays) {
  ASSERT_TRUE(open().player);
  playback::Transport& transport = open().player->transport();
  // The duration is the end of the composition; frame_time turns it into the last frame's time,
  // which is as far as the playhead can go.
  const Time last = transport.picture().frame_time(open().player->composition()->duration);
  click("transport-forward");
  // Time counts flicks, 705,600,000 to the second, so this is five seconds. In a shorter project
  // the skip stops at the last frame, which the min allows for.
  EXPECT_EQ(transport.position(), std::min(last, Time{3'528'000'000}));
  click("transport-back");
  EXPECT_EQ(transport.position(), Time{});
  click("play");
  EXPECT_TRUE(transport.playing());
  click("play");
  // Stopped means either the flag is down or the rate is 0, so only both together count as still
  // playing.
  EXPECT_FALSE(transport.playing() && transport.rate() != 0);
}

// The Editing room's transport keys reach the player through the window's actions.
TEST_F(ViewerPanel, TheTransportKeysStepJumpAndShuttle) {
  ASSERT_TRUE(open().player);
  playback::Transport& transport = open().player->transport();
  const Time last = transport.picture().frame_time(open().player->composition()->duration);
  // With a single frame the start and the end would be the same time, and the step back below
  // could not land before the last frame.
  ASSERT_GT(last, Time{});
  // Dispatches the action to the window, as the keys do, and draws before the position is read.
  const auto act = [&](auto action) {
    (void)window_->dispatch_action(action);
    draw();
  };
  act(actions::GoToEnd{});
  EXPECT_EQ(transport.position(), last);
  act(actions::FrameForward{});
  EXPECT_EQ(transport.position(), last) << "never past the last frame";
  act(actions::FrameBack{});
  EXPECT_LT(transport.position(), last);
  act(actions::GoToStart{});
  EXPECT_EQ(transport.position(), Time{});
  act(actions::FrameBack{});
  EXPECT_EQ(transport.position(), Time{}) << "never before the start";
  act(actions::ShuttleForward{});
  EXPECT_TRUE(transport.playing() && transport.rate() == 1.0);
  act(actions::Stop{});
  EXPECT_FALSE(transport.playing() && transport.rate() != 0);
  // The count the player publishes and the project's own playhead cell must agree after the last
  // key.
  EXPECT_EQ(h().with([](Editor& e) { return e.state.open_project()->player->playhead()->load(); }),
            (*open().playhead_cell).flicks)
      << "each key tells the render-ahead where the playhead is";
}

TEST_F(ViewerPanel, TheColourModeLaysItsLayerAndTogglesTheScopes) {
  h().act([](Editor& e, ui::Context<Editor>& cx) { e.set_mode(Mode::colour, cx); });
  draw();
  // Two draws, as in SetUp: the new mode's elements must have been laid out once before a build
  // can use their marks.
  draw();
  EXPECT_TRUE(mark("colour-stage"));
  EXPECT_TRUE(mark("colour-picture"));
  EXPECT_TRUE(mark("colour-view-source") && mark("colour-view-program"));
  EXPECT_TRUE(mark("colour-scope-waveform") && mark("colour-scope-vectorscope"));
  const Rect picture = h().with([](Editor& e) { return e.viewer.colour_picture; });
  EXPECT_GT(picture.width, 0);
  // Source shows the camera take the panel is on, alone, with the before/after line; Program the composed frame.
  const auto source_view = [&] {
    // The source view holds a value while a single take is shown and is empty for the composed
    // frame, so the optional itself tells the two views apart.
    return h().with([](Editor& e) { return e.state.open_project()->player->transport().picture().source_view(); });
  };
  ASSERT_TRUE(source_view());
  EXPECT_EQ(*source_view(), h().with([](Editor& e) { return colour_takes(e).on_show; }));
  EXPECT_TRUE(mark("colour-split"));
  click("colour-view-program");
  EXPECT_EQ(source_view(), std::nullopt);
  click("colour-view-source");
  EXPECT_TRUE(source_view());

  // This asks whether the setting is unset, not whether it is false. The scopes were drawn above
  // without a stored choice, so the first toggle must store false and the second true.
  EXPECT_FALSE(h().with([](Editor& e) { return e.settings.colourScopes; }));
  click("colour-scopes-toggle");
  EXPECT_EQ(h().with([](Editor& e) { return e.settings.colourScopes; }), std::optional<bool>(false));
  click("colour-scopes-toggle");
  EXPECT_EQ(h().with([](Editor& e) { return e.settings.colourScopes; }), std::optional<bool>(true));
}

// A flat frame of one BGRA colour.
std::shared_ptr<const ui::PixelBuffer> flat_frame(std::uint32_t bgra) {
  // The plane keeps a raw pointer into this vector, so the vector is handed to the buffer with it.
  // Moving the shared pointer leaves the pixels where they are. A row is 16 pixels of 4 bytes, 64
  // in all.
  auto bytes = std::make_shared<std::vector<std::uint32_t>>(16 * 16, bgra);
  const ui::PixelPlane plane{reinterpret_cast<const std::uint8_t*>(bytes->data()), 16 * 4};
  return std::make_shared<const ui::PixelBuffer>(ui::kPixelFormatBgra, 16, 16, std::vector<ui::PixelPlane>{plane},
                                                 std::move(bytes));
}

TEST_F(ViewerPanel, TheBeforeFrameCoversThePictureOnlyForTheSelectedChange) {
  ASSERT_TRUE(open().player);
  timeline::review_bar::Change first, second;
  first.label = "Brighter";
  first.revision = 3;
  second.label = "Cut the pause";
  second.revision = 4;
  // The first fields set up the review bar and the frame at hand; overlay says whether the Before
  // layer is laid out, and frame_shown whether its centre has the frame's colour.
  struct Case {
    const char* what;
    bool open, before;
    std::optional<std::int64_t> selected;
    std::optional<std::int64_t> frame_for;
    bool overlay, frame_shown;
  };
  // The list holds revisions 3 and 4. Selecting 9 shows no overlay even with a frame rendered for
  // 9, while a frame for 3 under a selected 4 gives the overlay without the frame.
  const Case cases[] = {
      {"the frame of the selected change", true, true, 4, 4, true, true},
      {"a frame of another change: still rendering", true, true, 4, 3, true, false},
      {"no frame yet", true, true, 3, std::nullopt, true, false},
      {"the selected change is not in the list", true, true, 9, 9, false, false},
      {"the bar shows After", true, false, 4, 4, false, false},
      {"the bar is closed", false, true, 4, 4, false, false},
  };
  h().with([](Editor& e) { e.show_first_run = false; });  // its backdrop would dim the picture
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h().with([](Editor& e) { e.marks->erase("viewer-before"); });  // marks keep their last layout
    open().review.open = c.open;
    open().review.showing_before = c.before;
    open().review.selected = c.selected;
    open().review.changes = {first, second};
    // Dropped for each case, so that "no frame yet" doesn't inherit the frame of the case before
    // it.
    open().before_frame.reset();
    if (c.frame_for) open().before_frame = BeforeFrame{flat_frame(0xFF00FF00), *c.frame_for};  // green
    draw();
    draw();
    const std::optional<ui::Bounds> before = mark("viewer-before");
    ASSERT_EQ(before.has_value(), c.overlay);
    // Without an overlay there are no bounds to measure or pixels to sample.
    if (!before) continue;
    const std::optional<ui::Bounds> stage = mark("viewer-stage");
    ASSERT_TRUE(stage);
    // It takes the whole area the picture may take.
    EXPECT_NEAR(before->origin.x, stage->origin.x + 14, 0.5);
    EXPECT_NEAR(before->size.width, stage->size.width - 28, 0.5);
    EXPECT_NEAR(before->size.height, stage->size.height - 28, 0.5);
    // The picture is indexed with the window's own coordinates, so the overlay's bounds lead
    // straight to its pixels.
    const ui::Bitmap picture = ui::testing::window_picture(*window_, 1);
    const std::uint32_t centre = picture.at(static_cast<int>(before->origin.x + before->size.width / 2),
                                            static_cast<int>(before->origin.y + before->size.height / 2));
    // The mask drops the alpha byte and leaves red, green and blue, to compare with the flat
    // frame's pure green.
    EXPECT_EQ((centre & 0xFFFFFF) == 0x00FF00, c.frame_shown) << std::hex << centre;
    // The chip's violet at nine-tenths over whatever is under it, 12 in from the overlay's corner.
    const std::uint32_t chip =
        picture.at(static_cast<int>(before->origin.x + 16), static_cast<int>(before->origin.y + 24));
    // Only blue and red are read. A pure green frame below adds nothing to either, so they stay
    // near 50 and 32, within 3 each way.
    EXPECT_NEAR(static_cast<int>(chip & 0xFF), 0x32, 3) << std::hex << chip;
    EXPECT_NEAR(static_cast<int>((chip >> 16) & 0xFF), 0x20, 3) << std::hex << chip;
  }
}

}  // namespace
}  // namespace corvelin::app::editor
