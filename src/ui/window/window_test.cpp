/*
 * Tests how a window draws: frame numbers and their reports, the pixels that reach Qt, redraws
 * after a notify, the pace of animation, and drawing to an image with no window. Most tests open
 * windows on the Fixture's one shared View, draw by hand with draw_now or let the test dispatcher
 * run, then compare render counts with a count taken earlier. The dispatcher's clock moves only
 * when a test advances it, so the timing checks don't depend on the machine's speed.
 */
#include "ui/window/window.h"

#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/host_clock.h"
#include "ui/elements/canvas.h"
#include "ui/testing/test_app.h"
#include "ui/window/frame_hook.h"
#include "ui/window/render_image.h"

namespace corvelin::ui {
namespace {

// A root view that counts its renders and builds what the test gives it.
struct View {
  int renders = 0;
  std::function<AnyElement(Window&)> build;

  AnyElement render(Window& window, Context<View>&) {
    ++renders;
    // Without a `build`, the picture is an 8 by 8 square at (4, 4), covering 4 up to 12 both ways;
    // the pixel test samples inside and outside it.
    if (build) return build(window);
    return div().size_full().child(div().absolute().left(4).top(4).size(8).bg(rgb(0x3A6EA5)));
  }
};

struct Fixture {
  Fixture() : view(app().new_entity<View>([](Context<View>&) { return View{}; })) {}

  App& app() { return *t.app; }
  int renders() const {
    return *view.read([](const View& v) { return v.renders; });
  }
  std::unique_ptr<Window> open(std::string title, WindowOptions options = {}) {
    options.title = std::move(title);
    // Set after the caller's options, so it overrides them: the bounds expected in the prepaint
    // test rest on 64 by 48.
    options.size = {64, 48};
    return std::make_unique<Window>(app(), options, view);
  }
  // Runs Qt's events until the windows are on screen and what Qt drew for them is reported.
  void show(std::initializer_list<Window*> windows) {
    for (Window* window : windows) window->show();
    // Gives up after 200 rounds instead of hanging, so a test that needs the window on screen
    // asserts exposed() itself.
    for (int i = 0; i < 200; ++i) {
      QCoreApplication::processEvents();
      if (std::all_of(windows.begin(), windows.end(), [](Window* w) { return w->exposed(); })) break;
    }
    QCoreApplication::processEvents();
    t.dispatcher->run_until_parked();
  }

  // Must stay above `view`: members are built in order and the view is made through app(), which
  // reads `t`. It is also destroyed after the view.
  TestApp t;
  Entity<View> view;
};

struct Report {
  std::uint64_t frame;
  double seconds;
};

// The pixels Qt shows for the window with this title: its backing store.
std::optional<QImage> shown_pixels(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // The title is the only thing that picks the window, so it has to be unique among the open
    // ones.
    if (widget->windowTitle() != title || widget->backingStore() == nullptr) continue;
    QPaintDevice* device = widget->backingStore()->paintDevice();
    // The cast holds only because devType has said the device is a QImage; another kind of device
    // is passed over.
    if (device != nullptr && device->devType() == QInternal::Image) return *static_cast<QImage*>(device);
  }
  return std::nullopt;
}

TEST(Window, FramesAreNumberedAcrossWindowsAndReportedInOrder) {
  Fixture f;
  auto first = f.open("first");
  auto second = f.open("second");
  f.show({first.get(), second.get()});
  ASSERT_TRUE(first->exposed() && second->exposed());

  std::vector<Report> reports;
  set_presented_handler([&](std::uint64_t frame, double seconds) { reports.push_back({frame, seconds}); });
  // The count is not per window and earlier tests add to it, so the checks are relative: from a
  // start of 7, the four draws below are frames 8, 9, 10 and 11.
  const std::uint64_t start = frames_drawn();
  ASSERT_TRUE(first->draw_now());
  ASSERT_TRUE(second->draw_now());
  ASSERT_TRUE(first->draw_now());
  EXPECT_EQ(frames_drawn(), start + 3);
  second->hide();
  ASSERT_TRUE(second->draw_now());  // drawn, but not on screen
  // The handler refers to the local `reports`, so it is taken off before that goes.
  set_presented_handler(nullptr);

  ASSERT_EQ(reports.size(), 4u);
  for (std::size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i].frame, start + 1 + i);
  EXPECT_GT(reports[0].seconds, 0);
  EXPECT_LE(reports[0].seconds, reports[1].seconds);
  EXPECT_LE(reports[1].seconds, reports[2].seconds);
  EXPECT_LE(reports[2].seconds, host_seconds());
  // A frame that never reached the screen is still reported in its turn, with 0 in place of a
  // time.
  EXPECT_EQ(reports[3].seconds, 0);
}

TEST(Window, PaintsStraightIntoThePixelsQtShows) {
  Fixture f;
  auto window = f.open("pixels");
  f.show({window.get()});
  ASSERT_TRUE(window->exposed());
  ASSERT_TRUE(window->draw_now());
  const auto pixels = shown_pixels("pixels");
  ASSERT_TRUE(pixels.has_value());
  // (8, 8) lies inside the square; (2, 2) comes before its near edge at 4 and (40, 40) lies past
  // its far edge at 12.
  EXPECT_EQ(pixels->pixel(8, 8), 0xFF3A6EA5u);
  EXPECT_EQ(pixels->pixel(2, 2), 0xFF000000u);  // an opaque window starts black
  EXPECT_EQ(pixels->pixel(40, 40), 0xFF000000u);
}

TEST(Window, RedrawsWhenAnEntityItDrewIsNotified) {
  Fixture f;
  auto window = f.open("notified");
  // No render reads this entity, so notifying it must leave the window alone.
  Entity<int> other = f.app().new_entity<int>([](Context<int>&) { return 0; });
  // The window has to draw the view once before a notify of the view can concern it.
  ASSERT_TRUE(window->draw_now());
  const int drawn = f.renders();

  (void)f.view.update([](View&, Context<View>& cx) {
    cx.notify();
    cx.notify();
  });
  (void)f.view.update([](View&, Context<View>& cx) { cx.notify(); });
  EXPECT_EQ(f.renders(), drawn);  // not inside the update
  f.t.dispatcher->run_until_parked();
  // Three notifies from two updates end in a single render.
  EXPECT_EQ(f.renders(), drawn + 1);

  (void)other.update([](int&, Context<int>& cx) { cx.notify(); });
  f.t.dispatcher->run_until_parked();
  // Time is moved on as well, so a redraw put off to a later frame would be caught too.
  f.t.dispatcher->advance_clock(Delay::from_milliseconds(100));
  EXPECT_EQ(f.renders(), drawn + 1);
}

TEST(Window, AnimationFramesComeOncePerRefreshAndNoFasterThanTheMinimum) {
  Fixture f;
  WindowOptions options;
  options.min_frame_interval = Delay::from_milliseconds(40);
  auto animated = f.open("animated", options);
  (void)f.view.update([&](View& view, Context<View>&) {
    view.build = [](Window& window) {
      // Each render asks for the next frame, which keeps the animation going.
      window.request_animation_frame();
      return AnyElement(div());
    };
  });
  ASSERT_TRUE(animated->draw_now());
  const int drawn = f.renders();
  f.t.dispatcher->advance_clock(Delay::from_milliseconds(39));
  EXPECT_EQ(f.renders(), drawn);
  // 39 + 81 makes 120 ms since the first draw, room for three intervals of 40 ms and so three more
  // renders.
  f.t.dispatcher->advance_clock(Delay::from_milliseconds(81));
  EXPECT_EQ(f.renders(), drawn + 3);
}

TEST(Window, PrepaintSeesBoundsAndAFrameCannotDrawAnother) {
  Fixture f;
  auto window = f.open("prepaint");
  std::optional<Bounds> seen;
  std::optional<WindowError> refused;
  (void)f.view.update([&](View& view, Context<View>&) {
    view.build = [&](Window&) {
      return AnyElement(
          div().size_full().flex_col().padding(6).child(canvas(
                                                            [&](const Bounds& bounds, PrepaintContext& cx) {
                                                              seen = bounds;
                                                              // The error is stored, not asserted here, so the
                                                              // outer frame can finish and be checked by itself.
                                                              if (auto drawn = cx.window()->draw_now(); !drawn)
                                                                refused = drawn.error();
                                                            },
                                                            nullptr)
                                                            .flex_grow()));
    };
  });
  ASSERT_TRUE(window->draw_now());
  // The 64 by 48 window less 6 of padding on each side: 64 - 12 = 52 and 48 - 12 = 36, starting at
  // (6, 6).
  EXPECT_EQ(seen, (Bounds{{6, 6}, {52, 36}}));
  EXPECT_EQ(refused, WindowError::busy);
}

TEST(RenderToImage, DrawsTheSameFrameWithoutAWindowOrAFrameNumber) {
  const std::uint64_t before = frames_drawn();
  // A non-null marker that is never dereferenced: it tells a prepaint that saw a null window from
  // one that never ran.
  Window* window_seen = reinterpret_cast<Window*>(1);
  const Bitmap image = render_to_image(
      [&] {
        return AnyElement(div().size_full().child(
            canvas([&](const Bounds&, PrepaintContext& cx) { window_seen = cx.window(); }, nullptr)));
      },
      {10, 5}, 2);
  EXPECT_EQ(frames_drawn(), before);
  EXPECT_EQ(window_seen, nullptr);
  // The size is multiplied by the scale: 10 by 5 at 2 gives 20 by 10 pixels.
  EXPECT_EQ(image.width, 20);
  EXPECT_EQ(image.height, 10);
  // NaN has its own case because it fails every ordered comparison, so a plain "not above zero"
  // test and a "zero or below" test treat it differently.
  for (const Size<float> size : {Size<float>{0, 5}, Size<float>{-1, 5}, Size<float>{std::nanf(""), 5}}) {
    EXPECT_EQ(render_to_image([] { return AnyElement(div()); }, size, 1).width, 0);
  }
}

}  // namespace
}  // namespace corvelin::ui
