/*
 * Checks windows against their Qt host widgets: how options turn into flags, size and position,
 * how closing is decided and reported, and what the desktop calls do with ordinary and odd values.
 * Most tests open hidden windows through `Fixture`, which owns the app, a shared view and the
 * handle of the window last opened, and expose them where visibility matters. Others use a
 * `TestWindow`, which owns its window directly, so dropping it can be tested as well. The displays
 * are checked last.
 */
#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ui/desktop/app_events.h"
#include "ui/desktop/window_calls.h"
#include "ui/elements/canvas.h"
#include "ui/platform/displays.h"
#include "ui/testing/test_window.h"
#include "ui/window/qt_window.h"
#include "ui/window/window_list.h"

namespace corvelin::ui {
namespace {

// Member order matters: the app is built first because the view is created in it, and it is
// destroyed last, after the handle and the view.
struct Fixture {
  Fixture()
      : view(app().new_entity<TestWindow::View>([](Context<TestWindow::View>&) {
          return TestWindow::View{[](Window&) { return AnyElement(div().size_full()); }};
        })) {}

  App& app() { return *t.app; }
  // Opens hidden whatever the options say, so a test decides when the window appears. A second
  // call replaces `handle`, so a test with two windows has to keep the other handle itself.
  Window& open(WindowOptions options) {
    options.show = false;
    handle = *open_window(app(), std::move(options), view);
    return *handle.get();
  }
  // Runs Qt's events until the window is on screen.
  static void expose(Window& window) {
    window.show();
    // Exposure arrives through events. The loop gives up after 200 rounds, leaving the test's own
    // checks to fail instead of hanging.
    for (int i = 0; i < 200 && !window.exposed(); ++i) QCoreApplication::processEvents();
  }

  TestApp t;
  Entity<TestWindow::View> view;
  WindowHandle handle;
};

TEST(WindowOptions, BothKindsOpenAsAsked) {
  const auto main = main_display();
  ASSERT_TRUE(main.has_value());
  // `set` lists flags that must all be present and `unset` flags that must all be absent; a flag
  // in neither is not checked.
  struct Case {
    WindowOptions options;
    QPoint origin;
    Qt::WindowType type;
    Qt::WindowFlags set;
    Qt::WindowFlags unset;
    bool fixed_size;
    bool takes_focus;
  };
  // Half of the space left over in the work area, cut to whole pixels: with a work area of 1001 by
  // 600 at the origin, a 400 by 300 window lands at 300, 150.
  const auto centred = [&](int width, int height) {
    return QPoint(static_cast<int>(main->work_area.origin.x + (main->work_area.size.width - width) / 2),
                  static_cast<int>(main->work_area.origin.y + (main->work_area.size.height - height) / 2));
  };
  // The second case shows that an unresizable window loses its maximise button too and gets equal
  // minimum and maximum sizes. The pop-up also asks not to be resizable, yet no equal sizes are
  // expected of it.
  const Case cases[] = {
      {{.title = "Nimbrello", .size = {400, 300}},
       centred(400, 300),
       Qt::Window,
       Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint,
       Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint,
       false,
       true},
      {{.title = "on top",
        .size = {400, 300},
        .on_top = true,
        .focus = false,
        .resizable = false,
        .minimizable = false},
       centred(400, 300),
       Qt::Window,
       Qt::WindowStaysOnTopHint,
       Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::FramelessWindowHint,
       true,
       false},
      {{.title = "take panel",
        .size = {368, 52},
        .origin = Point{30, 40},
        .kind = WindowKind::popup,
        .resizable = false},
       QPoint(30, 40),
       Qt::Tool,
       Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus,
       {},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.title);
    // A new app for each case, so no window or handle carries over.
    Fixture f;
    Window& window = f.open(c.options);
    const QWidget& host = qt_host(window);
    EXPECT_EQ(host.windowTitle().toStdString(), c.options.title);
    EXPECT_EQ(host.size(), QSize(static_cast<int>(c.options.size.width), static_cast<int>(c.options.size.height)));
    EXPECT_EQ(host.pos(), c.origin);
    EXPECT_EQ(host.windowType(), c.type);
    // Masking and comparing with the whole mask demands every flag in it; the next line compares
    // with no flags, so a single one present fails.
    EXPECT_EQ(host.windowFlags() & c.set, c.set);
    EXPECT_EQ(host.windowFlags() & c.unset, Qt::WindowFlags());
    EXPECT_EQ(host.minimumSize() == host.maximumSize(), c.fixed_size);
    // The Qt attribute states the opposite of taking the focus, hence the negation.
    EXPECT_EQ(!host.testAttribute(Qt::WA_ShowWithoutActivating), c.takes_focus);
    EXPECT_EQ(window_origin(window), (Point{static_cast<float>(c.origin.x()), static_cast<float>(c.origin.y())}));
  }
}

TEST(WindowOptions, TitlesLoseTheirNulCharacters) {
  Fixture f;
  // The length is given because the literal holds a NUL: ten bytes in, nine characters out.
  Window& window = f.open({.title = std::string("Nimb\0rello", 10)});
  EXPECT_EQ(qt_host(window).windowTitle(), QStringLiteral("Nimbrello"));
  // Nine bytes: the dash alone takes three in UTF-8. This goes through `set_window_title`, the
  // title above through the window options.
  set_window_title(window, std::string("A\0B — C", 9));
  EXPECT_EQ(qt_host(window).windowTitle(), QStringLiteral("AB — C"));
}

// Goes through closing twice. While the app runs, the callback is asked and its refusal keeps the
// window; once the app is quitting, it is not asked and the window goes.
TEST(WindowClosing, TheShouldCloseCallbackDecidesUnlessTheAppIsQuitting) {
  for (const bool quitting : {false, true}) {
    SCOPED_TRACE(quitting ? "quitting" : "running");
    Fixture f;
    std::vector<WindowId> closed;
    const Subscription observer = on_window_closed(f.app(), [&](WindowId id) {
      closed.push_back(id);
      EXPECT_TRUE(windows(f.app()).empty());  // the window has left the list
    });
    Window& window = f.open({.title = "main"});
    const WindowId id = window.id();
    int asked = 0;
    // Hides the window and refuses to close it, so the window disappears from the screen while its
    // handle stays valid.
    window.on_should_close([&](Window& asking) {
      ++asked;
      asking.hide();
      return false;
    });
    // The window has to be on screen first, or the later check that it is off screen would prove
    // nothing about the callback.
    Fixture::expose(window);
    if (quitting) f.app().quit();
    window.close();
    // The handle is looked at only after the dispatcher has run what closing left for it.
    f.t.dispatcher->run_until_parked();
    if (quitting) {
      EXPECT_EQ(asked, 0);
      EXPECT_EQ(f.handle.get(), nullptr);
      EXPECT_EQ(closed, std::vector<WindowId>{id});
    } else {
      EXPECT_EQ(asked, 1);
      ASSERT_EQ(f.handle.get(), &window);
      EXPECT_FALSE(is_on_screen(window));
      EXPECT_TRUE(closed.empty());
      // Agreeing closes it, and the application lets it go.
      window.on_should_close([](Window&) { return true; });
      window.close();
      f.t.dispatcher->run_until_parked();
      EXPECT_EQ(f.handle.get(), nullptr);
      EXPECT_EQ(closed, std::vector<WindowId>{id});
    }
  }
}

TEST(WindowClosing, AWindowItsOwnerDropsIsClosedToo) {
  std::vector<WindowId> closed;
  // Declared ahead of the window but filled after it, since the app it observes comes with the
  // window. Locals are destroyed in reverse, so the window goes before the observer and the list.
  std::optional<Subscription> observer;
  TestWindow window([](Window&) { return AnyElement(div()); });
  observer = on_window_closed(window.app(), [&](WindowId id) { closed.push_back(id); });
  const WindowId id = window->id();
  window->close();  // agreed, but the window is its owner's: hidden only
  window.t.dispatcher->run_until_parked();
  EXPECT_EQ(windows(window.app()), std::vector<Window*>{window.window.get()});
  // The report is expected at once, with no run of the dispatcher in between.
  window.window.reset();
  EXPECT_EQ(closed, std::vector<WindowId>{id});
  EXPECT_TRUE(windows(window.app()).empty());
}

// A view that looks at the application's windows as it goes.
struct Reaching {
  Reaching(App& app, std::shared_ptr<int> seen) : app(&app), seen(std::move(seen)) {}
  // Empties the source's pointer, so destroying a moved-from view writes nothing; otherwise the
  // temporary returned into `new_entity` could record a count too early.
  Reaching(Reaching&& other) noexcept : app(std::exchange(other.app, nullptr)), seen(std::move(other.seen)) {}
  // Asks the app for its windows during the view's own destruction, when the app itself may be
  // ending.
  ~Reaching() {
    if (app != nullptr) *seen = static_cast<int>(windows(*app).size());
  }
  AnyElement render(Window&, Context<Reaching>&) { return div(); }

  App* app;
  std::shared_ptr<int> seen;
};

TEST(WindowClosing, WindowsStillOpenWhenTheAppEndsGoWithIt) {
  // Starts at -1, a value no count can give, so the 0 expected at the end proves that the
  // destructor ran and found the list already empty. The pointer is shared because the number must
  // outlive the app.
  auto seen = std::make_shared<int>(-1);
  {
    TestApp t;
    App& app = *t.app;
    ASSERT_TRUE(open_window(app, {.title = "main", .show = false},
                            app.new_entity<Reaching>([&](Context<Reaching>&) { return Reaching(app, seen); })));
  }
  EXPECT_EQ(*seen, 0);
}

TEST(WindowCalls, AResizeTakesEffectAtTheNextFrame) {
  std::vector<Size<float>> painted;
  TestWindow window([&](Window&) {
    // The canvas fills the window and notes its bounds whenever it is prepared for painting, so
    // the last entry is the size of the latest frame.
    return AnyElement(div().size_full().child(
        canvas([&](const Bounds& bounds, PrepaintContext&) { painted.push_back(bounds.size); }, nullptr).size_full()));
  });
  resize_window(*window, {320, 180});
  window.settle();
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.back(), (Size<float>{320, 180}));
  EXPECT_EQ(window->size(), (Size<float>{320, 180}));
  // Zero, negative, NaN and huge sizes; each must leave the window at least one unit wide and
  // high.
  for (const Size<float> odd : {Size<float>{0, -5}, Size<float>{std::nanf(""), 1e30f}}) {
    resize_window(*window, odd);
    EXPECT_GE(window->size().width, 1);
    EXPECT_GE(window->size().height, 1);
  }
}

TEST(WindowCalls, NativeNumberShowingAndCaptureSharing) {
  Fixture f;
  Window& window = f.open({.title = "main", .size = {200, 100}});
  // Read while the window is still hidden, so a native number must be available before the first
  // show.
  const auto number = window_number(window);
  ASSERT_TRUE(number.has_value());
  EXPECT_NE(*number, 0u);

  EXPECT_FALSE(is_on_screen(window));
  show_window(window, false);
  for (int i = 0; i < 200 && !window.exposed(); ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(is_on_screen(window));
  window.hide();
  EXPECT_FALSE(is_on_screen(window));

  // Nothing here can keep a window out of captures: the request is kept and refused, and the type
  // cannot be read back.
  EXPECT_EQ(sharing_type(window), std::nullopt);
  EXPECT_EQ(requested_sharing_type(window), std::nullopt);
  // `none` has the value 0, so reading it back below also shows that a stored zero differs from no
  // request at all.
  const auto set = set_sharing_type(window, SharingType::none);
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error(), WindowCallError::unsupported);
  EXPECT_EQ(requested_sharing_type(window), SharingType::none);
  EXPECT_EQ(sharing_type(window), std::nullopt);
}

TEST(WindowCalls, PlacingSetsFrameFlagsAndMinimumAndSurvivesBadFrames) {
  Fixture f;
  Window& window = f.open({.title = "placed", .size = {300, 200}});
  // Shown first, because the point of the visibility check is that changing the flags of a visible
  // window hides it in Qt.
  Fixture::expose(window);
  QWidget& host = qt_host(window);

  place_window(window,
               {.frame = {{40, 30}, {640, 360}}, .on_top = true, .frameless = false, .minimum = Size<float>{480, 270}});
  EXPECT_TRUE(host.isVisible()) << "changing the flags keeps a shown window shown";
  EXPECT_TRUE(host.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(host.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(window_frame(window), (Bounds{{40, 30}, {640, 360}}));
  EXPECT_EQ(host.minimumSize(), QSize(480, 270));

  // Without a minimum the one before stays.
  place_window(window, {.frame = {{0, 0}, {800, 450}}, .on_top = true, .frameless = true, .minimum = std::nullopt});
  EXPECT_TRUE(host.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(host.minimumSize(), QSize(480, 270));
  // And framed again, with its title bar back.
  place_window(window, {.frame = {{0, 0}, {800, 450}}, .on_top = true, .frameless = false, .minimum = std::nullopt});
  EXPECT_FALSE(host.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(host.windowFlags().testFlag(Qt::WindowTitleHint));

  // NaN for x becomes 0, and the height of -5 is raised to 1 before Qt applies the minimum of 480
  // by 270, which is still in force.
  place_window(window, {.frame = {{std::nanf(""), 1e30f}, {std::nanf(""), -5}},
                        .on_top = false,
                        .frameless = false,
                        .minimum = std::nullopt});
  const Bounds odd = window_frame(window);
  EXPECT_EQ(odd.origin.x, 0);
  EXPECT_GE(odd.size.width, 1);
  EXPECT_FALSE(host.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

  set_window_opacity(window, 0);
  EXPECT_EQ(host.windowOpacity(), 0);
  // Follows an opacity of 0, so the 1 expected next must come from this call and not be left over.
  set_window_opacity(window, std::nanf(""));
  EXPECT_EQ(host.windowOpacity(), 1);
}

// Bringing the application forward brings back its first normal window, out of its minimised state;
// a pop-up shown before it is passed over.
TEST(WindowCalls, ActivatingTheAppShowsItsFirstNormalWindow) {
  Fixture f;
  // Opened first, so it stands ahead of the main window, and opened directly, so that `f.handle`
  // is left for the main one.
  WindowHandle panel = *open_window(f.app(), {.title = "panel", .kind = WindowKind::popup, .show = false}, f.view);
  Window& main = f.open({.title = "main", .size = {200, 100}});
  Fixture::expose(*panel.get());
  Fixture::expose(main);
  qt_host(main).showMinimized();
  EXPECT_FALSE(is_on_screen(main));
  activate(f.app());
  // The minimised state must be gone as soon as `activate` returns; being exposed again takes
  // events, hence the loop after it.
  EXPECT_FALSE(qt_host(main).isMinimized());
  for (int i = 0; i < 200 && !main.exposed(); ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(is_on_screen(main));
  EXPECT_TRUE(is_on_screen(*panel.get()));
}

TEST(Displays, TheMainDisplayComesFirst) {
  const auto all = displays();
  ASSERT_FALSE(all.empty());  // the offscreen platform has one
  EXPECT_TRUE(all.front().main);
  EXPECT_EQ(main_display(), all.front());
  for (const ConnectedDisplay& display : all) {
    EXPECT_GT(display.bounds.size.width, 0);
    // The work area may equal the whole display but must not reach beyond its right edge.
    EXPECT_LE(display.work_area.right(), display.bounds.right());
    EXPECT_GT(display.scale, 0);
  }
}

}  // namespace
}  // namespace corvelin::ui
