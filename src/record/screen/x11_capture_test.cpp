/*
 * Records a virtual X server's screen and checks the pictures by the colours of single points and
 * by counts of pixels. A test client puts plain coloured windows on the server, a stream is
 * started on the same display, and its handler writes each sample to a log from the capture
 * thread. The tests wait on that log with a limit of 5 s, so a missing picture is a failure and
 * not a hang. Windows are on screen before a stream starts, so the first picture already shows
 * them, and a later change is recognised by a further complete picture.
 */
#include "record/screen/x11_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "record/screen/testing/capture_sink.h"
#include "record/screen/testing/xvfb_fixture.h"
#include "record/screen/x11_content.h"

namespace corvelin::record::screen {
namespace {

using namespace std::chrono_literals;

// Red is the high byte, green the middle and blue the low one: a picture's B, G, R bytes 0x00,
// 0x00, 0xFF make 0xFF0000.
constexpr Colour kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kYellow = 0xFFFF00;

// One picture each 1/30 s, about 33.3 ms; the 34 ms in the closed-window test is this interval
// rounded up. Width and height stay 0, as pictures come at the recorded area's own size.
StreamSettings thirty_a_second(bool shows_cursor = false) {
  StreamSettings settings;
  settings.name = "test";
  settings.frame_interval = {1, 30};
  settings.shows_cursor = shows_cursor;
  return settings;
}

// A running stream and what it handed over.
struct Recording {
  // Shared with the handler, which the stream owns: the capture thread writes here while the test
  // reads, so reads of the samples during a capture take the log's mutex or go through `wait`.
  std::shared_ptr<CaptureLog> log = std::make_shared<CaptureLog>();
  std::unique_ptr<Stream> stream;

  // Only creates the stream. The test starts it itself, so that it can assert on the result with
  // the name of its case.
  Recording(const std::string& display, Filter filter, StreamSettings settings = thirty_a_second()) {
    stream = Stream::create(display, std::move(filter), std::move(settings), std::make_unique<LoggingOutput>(log));
  }
  // The result is dropped, since a stream may have stopped on its own by then, as after a closed
  // window or a lost server.
  ~Recording() { (void)stream->call(false); }

  // The next complete picture after `seen` of them.
  std::optional<KeptSample> picture_after(std::size_t seen) {
    // Counts the complete pictures in the whole log, so `seen` is a total and not a position:
    // complete, idle, idle, complete counts 2 and satisfies `seen` = 1. The picture is fetched
    // after the wait has ended, so it can be a later one than the one that ended it. Nothing
    // within 5 s gives nullopt.
    if (!log->wait(
            [&](CaptureLog& l) {
              std::size_t n = 0;
              for (const auto& s : l.samples) n += s.kind == FrameKind::complete;
              return n > seen;
            },
            5s))
      return std::nullopt;
    return log->last_picture();
  }

  // The first complete picture in which the point has that colour.
  std::optional<KeptSample> picture_where(std::uint32_t x, std::uint32_t y, Colour colour) {
    // Searches from the start of the log each time, so the earliest match wins, even one logged
    // before the call. The match is copied out of the log. An empty `found` already says that the
    // time ran out, so the wait's own answer isn't needed.
    std::optional<KeptSample> found;
    log->wait(
        [&](CaptureLog& l) {
          // The bounds are compared before the colour is read: idle samples have no pixels, and a
          // picture may be smaller than the point asked for.
          for (const auto& s : l.samples)
            if (s.kind == FrameKind::complete && x < s.width && y < s.height && colour_at(s, x, y) == colour) {
              found = s;
              return true;
            }
          return false;
        },
        5s);
    return found;
  }
};

// How many of a picture's pixels have the first colour, and how many have neither.
struct Colours {
  std::size_t first = 0;
  std::size_t neither = 0;
};
// The second colour's count is what remains. In a 1920 × 1080 picture with a 400 × 300 window over
// a plain desktop, `first` is 120,000, `neither` is 0, and the other 1,953,600 pixels are the
// desktop's.
Colours count_colours(const KeptSample& picture, Colour first, Colour second) {
  Colours counted;
  for (std::uint32_t y = 0; y < picture.height; ++y)
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const Colour colour = colour_at(picture, x, y);
      counted.first += colour == first;
      counted.neither += colour != first && colour != second;
    }
  return counted;
}

// The four quarters of the screen in four colours, and a small yellow window over the red one; the first two
// quarters and the yellow window belong to process 101, the others to 102.
struct Quarters {
  // Held as long as the struct, because an X server by default destroys a client's windows when
  // its connection closes.
  std::unique_ptr<XClient> client;
  std::uint32_t red = 0, green = 0, blue = 0, white = 0, yellow = 0;
  ScDisplay display;

  explicit Quarters(const std::string& name) : client(XClient::connect(name)) {
    red = client->map({0, 0, 960, 540, kRed, "red", 101, "Paint"});
    green = client->map({960, 0, 960, 540, kGreen, "green", 101, "Paint"});
    blue = client->map({0, 540, 960, 540, kBlue, "blue", 102, "Other"});
    white = client->map({960, 540, 960, 540, kWhite, "white", 102, "Other"});
    // Made last, so it lies on top. It covers 100 to 299 both ways: (200, 200) is yellow, or red
    // once this window is left out, while (480, 270) is red either way.
    yellow = client->map({100, 100, 200, 200, kYellow, "yellow", 101, "Paint"});
    // This connection is only for reading the monitor and closes at the end of the constructor;
    // the display is kept as a value.
    auto x = XConnection::open(name);
    display = (*monitors(**x)).front();
  }
};

class X11Capture : public XvfbTest {};

// Runs one stream for each kind of filter over the same four quarters, and checks the picture's
// size and a point in each area that the filter decides about.
TEST_F(X11Capture, PicturesShowWhatEachFilterRecords) {
  Quarters screen(display());
  struct Point {
    std::uint32_t x, y;
    Colour colour;
  };
  struct Case {
    const char* name;
    Filter filter;
    std::uint32_t width, height;
    std::vector<Point> expected;
  };
  // The frame is filled in here because a window filter takes its recorded area from it. For the
  // yellow window the id is enough, as windows are kept out by id.
  const ScWindow white_window{{}, {}, {}, {}, {960, 540, 960, 540}, screen.white, true};
  const ScWindow yellow_window{{}, {}, {}, {}, {}, screen.yellow, true};
  // Points count from the picture's own corner: (959, 539) in the white window's picture is (1919,
  // 1079) on the screen. Colour 0 is black, expected where only the other process's windows lie,
  // since they are left out and no desktop was painted.
  const std::vector<Case> cases = {
      {"the whole display",
       display_excluding(screen.display, {}),
       1920,
       1080,
       {{480, 270, kRed}, {1440, 270, kGreen}, {480, 810, kBlue}, {1440, 810, kWhite}, {200, 200, kYellow}}},
      {"the yellow window kept out shows the red one beneath",
       display_excluding(screen.display, {yellow_window}),
       1920,
       1080,
       {{200, 200, kRed}, {1440, 270, kGreen}, {480, 810, kBlue}, {1440, 810, kWhite}}},
      {"one application, less its yellow window",
       display_including(screen.display, {ScApplication{"Paint", 101}}, {yellow_window}),
       1920,
       1080,
       {{200, 200, kRed}, {1440, 270, kGreen}, {480, 810, 0}, {1440, 810, 0}}},
      {"one window, whatever covers it",
       window_filter(white_window),
       960,
       540,
       {{0, 0, kWhite}, {959, 539, kWhite}, {480, 270, kWhite}}},
  };
  for (const Case& c : cases) {
    // Made anew in each round, so the previous stream is stopped before the next one starts.
    Recording recording(display(), c.filter);
    ASSERT_TRUE(recording.stream->call(true)) << c.name;
    const auto picture = recording.picture_after(0);
    ASSERT_TRUE(picture) << c.name;
    EXPECT_EQ(picture->width, c.width) << c.name;
    EXPECT_EQ(picture->height, c.height) << c.name;
    for (const Point& p : c.expected)
      EXPECT_EQ(colour_at(*picture, p.x, p.y), p.colour) << c.name << " at " << p.x << ", " << p.y;
  }
}

// However the desktop's background was set, a display less our own window shows it wherever no other window
// is, under our window too, and settles into idle samples like any still screen.
TEST_F(X11Capture, TheDesktopShowsBeneathTheWindowsHoweverItsBackgroundWasSet) {
  // Its three bytes differ from each other, so swapped channels would fail the comparison, and it
  // is none of the window colours.
  constexpr Colour kDesktop = 0x2A7F62;
  struct Case {
    const char* name;
    XClient::Desktop way;
    bool compositing;
  };
  const Case cases[] = {
      {"a pixmap named in the root's properties", XClient::Desktop::named, false},
      {"a pixmap set as the root's background alone", XClient::Desktop::pixmap_only, false},
      {"a plain background colour", XClient::Desktop::colour, false},
      {"a compositing manager's desktop, only named", XClient::Desktop::named_only, true},
  };
  for (const Case& c : cases) {
    auto client = XClient::connect(display());
    if (c.compositing) client->composite_by_hand();
    client->paint_desktop(kDesktop, c.way);
    // This window covers x 100 to 499 and y 100 to 399, ours x 300 to 899 and y 200 to 599. So
    // (200, 150) is in this one alone, (450, 350) in both, (700, 500) in ours alone and (50, 50)
    // in neither.
    const std::uint32_t other = client->map({100, 100, 400, 300, kGreen, "other", 102, "Other"});
    const std::uint32_t own = client->map({300, 200, 600, 400, kRed, "own", 101, "Us"});
    auto x = XConnection::open(display());
    const ScDisplay whole = (*monitors(**x)).front();
    {
      Recording recording(display(), display_excluding(whole, {ScWindow{{}, {}, {}, {}, {}, own, true}}));
      ASSERT_TRUE(recording.stream->call(true)) << c.name;
      const auto picture = recording.picture_after(0);
      ASSERT_TRUE(picture) << c.name;
      EXPECT_EQ(colour_at(*picture, 50, 50), kDesktop) << c.name;
      EXPECT_EQ(colour_at(*picture, 200, 150), kGreen) << c.name;
      EXPECT_EQ(colour_at(*picture, 450, 350), kGreen) << c.name << ": the other window beneath ours";
      EXPECT_EQ(colour_at(*picture, 700, 500), kDesktop) << c.name << ": the desktop beneath our window";
      const Colours counted = count_colours(*picture, kGreen, kDesktop);
      // The full area is expected, including the 200 × 200 pixels that our window covers on the
      // screen.
      EXPECT_EQ(counted.first, 400u * 300u) << c.name;
      EXPECT_EQ(counted.neither, 0u) << c.name << ": pixels neither the desktop's nor the other window's";
      // Twelve samples take about 0.4 s. The first six may still hold complete pictures while the
      // capture settles; from the seventh on, each must be idle.
      ASSERT_TRUE(recording.log->wait([](CaptureLog& l) { return l.samples.size() >= 12; }, 5s)) << c.name;
      {
        // The capture thread goes on adding samples, so the log is locked while the loop walks
        // through it.
        const std::lock_guard lock(recording.log->mutex);
        for (std::size_t i = 6; i < recording.log->samples.size(); ++i)
          EXPECT_EQ(recording.log->samples[i].kind, FrameKind::idle) << c.name << " " << i;
      }
      // The pointer over the desktop is over the root, whatever the capture put beneath the windows.
      client->move_pointer(50, 50);
      // The reply's child is the top-level window under the pointer, and XCB_NONE means that there
      // is none.
      const auto pointer = (*x)->reply<xcb_query_pointer_reply_t>(xcb_query_pointer((*x)->raw(), (*x)->root()));
      ASSERT_TRUE(pointer) << c.name;
      EXPECT_EQ((*pointer)->child, XCB_NONE) << c.name;
      // Where the other window was, the desktop comes back.
      const std::size_t seen = recording.log->complete_count();
      client->move_resize(other, 1200, 600, 400, 300);
      const auto moved = recording.picture_after(seen);
      ASSERT_TRUE(moved) << c.name;
      EXPECT_EQ(colour_at(*moved, 200, 150), kDesktop) << c.name;
      EXPECT_EQ(colour_at(*moved, 1300, 700), kGreen) << c.name;
      // And on screen too, where no compositing manager draws it instead.
      if (!c.compositing) {
        // Reads one pixel of the root window itself, with all planes, to see what the server shows
        // and not what the capture made of it.
        auto shown = (*x)->reply<xcb_get_image_reply_t>(
            xcb_get_image((*x)->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, (*x)->root(), 200, 150, 1, 1, ~0u));
        ASSERT_TRUE(shown) << c.name;
        const std::uint8_t* bgra = xcb_get_image_data(shown->get());
        // The bytes come as blue, green, red and padding, so 0x62, 0x7F, 0x2A make 0x2A7F62.
        EXPECT_EQ(Colour{bgra[2]} << 16 | Colour{bgra[1]} << 8 | bgra[0], kDesktop) << c.name << " on screen";
      }
    }
  }
}

// The desktop's pixmap property is taken at its word only when it names a pixmap the picture can be read from:
// named as the root or as the window kept out, it would bring that window back into the picture; a name of
// nothing, a freed pixmap, one of another depth or one smaller than the screen can't be read. Each leaves the
// root's own background beneath the windows.
TEST_F(X11Capture, ADesktopPropertyThatNamesNoUsablePixmapLeavesTheRootsBackground) {
  // The root has this plain colour as its background, and the properties set below name something
  // else. The right picture therefore has this colour wherever the green window isn't.
  constexpr Colour kDesktop = 0x2A7F62;
  enum class Named { root, kept_out_window, nothing, freed, one_bit_deep, small };
  const std::pair<const char*, Named> cases[] = {
      {"the root window", Named::root},
      {"the window kept out", Named::kept_out_window},
      {"no drawable", Named::nothing},
      {"a freed pixmap", Named::freed},
      {"a pixmap one bit deep", Named::one_bit_deep},
      {"a pixmap smaller than the screen", Named::small},
  };
  for (const auto& [name, named] : cases) {
    auto client = XClient::connect(display());
    client->paint_desktop(kDesktop, XClient::Desktop::colour);
    // Ours fills the screen, as a maximised window does; the other one lies over it.
    const std::uint32_t own = client->map({0, 0, 1920, 1080, kRed, "own", 101, "Us"});
    client->map({100, 100, 400, 300, kGreen, "other", 102, "Other"});
    std::uint32_t id = 0;
    switch (named) {
      case Named::root: id = client->root(); break;
      case Named::kept_out_window: id = own; break;
      case Named::nothing: id = 0x1FFFFF; break;
      case Named::freed:
        // The pixmap has the right depth and size until it is freed, so only its absence rules it
        // out. Its yellow is neither of the counted colours, and pixels taken from it would show
        // in the count.
        id = client->make_pixmap(24, 1920, 1080, kYellow);
        client->free_pixmap(id);
        break;
      case Named::one_bit_deep: id = client->make_pixmap(1, 1920, 1080, 1); break;
      case Named::small: id = client->make_pixmap(24, 64, 64, kYellow); break;
    }
    // A property of format 32 is a row of 32-bit values, here one id of four bytes in the
    // machine's own order.
    const std::string_view bytes(reinterpret_cast<const char*>(&id), 4);
    client->set_property(client->root(), "_XROOTPMAP_ID", "PIXMAP", 32, bytes);
    // Both properties name the same thing, so the capture can't find a usable pixmap through the
    // other one.
    client->set_property(client->root(), "ESETROOT_PMAP_ID", "PIXMAP", 32, bytes);
    auto x = XConnection::open(display());
    const ScDisplay whole = (*monitors(**x)).front();
    Recording recording(display(), display_excluding(whole, {ScWindow{{}, {}, {}, {}, {}, own, true}}));
    ASSERT_TRUE(recording.stream->call(true)) << name;
    const auto picture = recording.picture_after(0);
    ASSERT_TRUE(picture) << name;
    const Colours counted = count_colours(*picture, kGreen, kDesktop);
    EXPECT_EQ(counted.first, 400u * 300u) << name;
    EXPECT_EQ(counted.neither, 0u) << name << ": pixels neither the desktop's nor the other window's";
  }
}

// A kept-out process's windows stay out, its pop-ups among them from the first picture they could show in, also
// where a window manager's client list names no pop-up; another process's pop-up is recorded.
TEST_F(X11Capture, EveryWindowOfAKeptOutProcessStaysOutAsItOpens) {
  // Nothing is kept out by window id in this test, only by process 101. A window that opens during
  // the recording therefore has an id the filter has never seen.
  constexpr Colour kDesktop = 0x2A7F62;
  for (const bool managed : {false, true}) {
    const char* name = managed ? "under a window manager's client list" : "without a window manager";
    auto client = XClient::connect(display());
    client->paint_desktop(kDesktop, XClient::Desktop::colour);
    const std::uint32_t other = client->map({100, 100, 400, 300, kGreen, "other", 102, "Other"});
    const std::uint32_t own = client->map({300, 200, 600, 400, kRed, "own", 101, "Us"});
    // Written once, before the pop-ups open, so the list names neither of them. A capture that
    // relied on the list would miss both.
    if (managed) {
      const std::uint32_t listed[] = {other, own};
      client->set_property(client->root(), "_NET_CLIENT_LIST_STACKING", "WINDOW", 32,
                           std::string_view(reinterpret_cast<const char*>(listed), sizeof listed));
    }
    auto x = XConnection::open(display());
    const ScDisplay whole = (*monitors(**x)).front();
    Recording recording(display(), display_excluding(whole, {}, {101}));
    ASSERT_TRUE(recording.stream->call(true)) << name;
    const auto first = recording.picture_after(0);
    ASSERT_TRUE(first) << name;
    EXPECT_EQ(colour_at(*first, 700, 500), kDesktop) << name << ": the process's window";
    EXPECT_EQ(colour_at(*first, 200, 150), kGreen) << name;

    // Its menu and the other process's tooltip open at once; the picture that shows the tooltip shows no menu.
    TestWindow menu{1000, 600, 200, 300, kWhite, "menu", 101, "Us"};
    // Window managers leave override-redirect windows alone, which is how X programs open menus
    // and tooltips.
    menu.override_redirect = true;
    TestWindow tooltip{1400, 100, 200, 40, kYellow, "tip", 102, "Other"};
    tooltip.override_redirect = true;
    // The menu has to be mapped first. A picture with the tooltip was then taken with the menu
    // already open, so desktop at the menu's place means that it was kept out and not that it was
    // still to come.
    client->map(menu);
    client->map(tooltip);
    const auto opened = recording.picture_where(1500, 120, kYellow);
    ASSERT_TRUE(opened) << name;
    EXPECT_EQ(colour_at(*opened, 1100, 700), kDesktop) << name << ": the process's menu";
    {
      const std::lock_guard lock(recording.log->mutex);
      // Goes through each complete picture logged so far, as the menu could also have shown in one
      // taken before the tooltip opened.
      for (const KeptSample& sample : recording.log->samples) {
        if (sample.kind != FrameKind::complete) continue;
        EXPECT_NE(colour_at(sample, 1100, 700), kWhite) << name << ": the menu in a picture at " << sample.seconds;
      }
    }
  }
}

// Also holds idle samples to carrying no pixels, and a change to ending the idling with a new
// complete picture.
TEST_F(X11Capture, AStillScreenGivesIdleSamplesUntilSomethingIsDrawn) {
  Quarters screen(display());
  Recording recording(display(), display_excluding(screen.display, {}));
  ASSERT_TRUE(recording.stream->call(true));
  ASSERT_TRUE(recording.picture_after(0));
  ASSERT_TRUE(recording.log->wait([](CaptureLog& l) { return l.samples.size() >= 6; }, 5s));
  {
    const std::lock_guard lock(recording.log->mutex);
    // Sample 0 is the first picture, which is always complete, so the check starts at 1.
    for (std::size_t i = 1; i < recording.log->samples.size(); ++i) {
      EXPECT_EQ(recording.log->samples[i].kind, FrameKind::idle) << i;
      EXPECT_TRUE(recording.log->samples[i].pixels.empty()) << i;
    }
  }
  screen.client->paint(screen.red, kGreen);
  // The loop above found one complete picture, so the second one is the result of the painting.
  const auto changed = recording.picture_after(1);
  ASSERT_TRUE(changed);
  EXPECT_EQ(colour_at(*changed, 480, 270), kGreen);
}

TEST_F(X11Capture, ThePointerIsDrawnInWhenAsked) {
  Quarters screen(display());
  // The cursor is set on the root only; a window without a cursor of its own shows its parent's.
  screen.client->set_root_cursor(16, 0, 0);
  screen.client->move_pointer(400, 700);
  for (const bool shows : {false, true}) {
    Recording recording(display(), display_excluding(screen.display, {}), thirty_a_second(shows));
    ASSERT_TRUE(recording.stream->call(true));
    const auto picture = recording.picture_after(0);
    ASSERT_TRUE(picture);
    // The pointer is a red square from its hot spot; the window beneath is blue.
    EXPECT_EQ(colour_at(*picture, 405, 705), shows ? kRed : kBlue) << shows;
    EXPECT_EQ(colour_at(*picture, 420, 720), kBlue) << shows;
  }
}

TEST_F(X11Capture, AChangedFilterKeepsTheStreamRunning) {
  Quarters screen(display());
  const ScWindow yellow_window{{}, {}, {}, {}, {}, screen.yellow, true};
  Recording recording(display(), display_excluding(screen.display, {}));
  ASSERT_TRUE(recording.stream->call(true));
  const auto before = recording.picture_after(0);
  ASSERT_TRUE(before);
  EXPECT_EQ(colour_at(*before, 200, 200), kYellow);
  ASSERT_TRUE(recording.stream->update_filter(display_excluding(screen.display, {yellow_window})));
  // On a still screen only the new filter can bring a second complete picture, so this wait also
  // proves that the change took effect without a restart.
  const auto after = recording.picture_after(1);
  ASSERT_TRUE(after);
  EXPECT_EQ(colour_at(*after, 200, 200), kRed);
  EXPECT_FALSE(recording.log->stop);
  // The filter given at creation isn't counted as a change.
  EXPECT_EQ(recording.stream->filter_changes(), 1u);
}

TEST_F(X11Capture, AClosedWindowStopsTheCaptureWithinAQuarterSecondAndAPicture) {
  for (const bool destroyed : {true, false}) {
    // The windows are made anew in each round, because the first round destroys the white one.
    Quarters screen(display());
    const ScWindow white_window{{}, {}, {}, {}, {}, screen.white, true};
    Recording recording(display(), window_filter(white_window));
    ASSERT_TRUE(recording.stream->call(true));
    ASSERT_TRUE(recording.picture_after(0));
    // Taken before the request is sent, so the measured time includes the request's own way to the
    // server.
    const auto closed_at = std::chrono::steady_clock::now();
    if (destroyed)
      screen.client->destroy(screen.white);
    else
      screen.client->unmap(screen.white);
    ASSERT_TRUE(recording.log->wait([](CaptureLog& l) { return l.stop.has_value(); }, 5s));
    const auto took = std::chrono::steady_clock::now() - closed_at;
    EXPECT_EQ(recording.log->stop->first, "The window being recorded was closed.");
    EXPECT_EQ(recording.log->stop->second, kWindowClosed);
    // An unmapped window may only be minimised: it counts as closed after a quarter second unmapped.
    EXPECT_LT(took, destroyed ? 250ms + 34ms : 250ms + 2 * 34ms + 10ms) << destroyed;
  }
}

TEST_F(X11Capture, AMonitorThatGoesAwayStopsTheCapture) {
  auto client = XClient::connect(display());
  // The monitor covers the left half of the screen, so a picture 960 wide shows that this monitor
  // is recorded and not the whole screen.
  const std::uint32_t id = client->add_monitor("SIDE", 0, 0, 960, 540);
  auto x = XConnection::open(display());
  const auto side = find_display(*monitors(**x), id);
  ASSERT_TRUE(side);
  EXPECT_EQ(side->frame, (Rect{0, 0, 960, 540}));
  Recording recording(display(), display_excluding(*side, {}));
  ASSERT_TRUE(recording.stream->call(true));
  const auto picture = recording.picture_after(0);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 960u);
  client->remove_monitor(id);
  ASSERT_TRUE(recording.log->wait([](CaptureLog& l) { return l.stop.has_value(); }, 5s));
  EXPECT_EQ(recording.log->stop->first, "The display being recorded went away.");
}

TEST_F(X11Capture, ALostServerStopsTheCaptureAndNeverHangsIt) {
  Quarters screen(display());
  Recording recording(display(), display_excluding(screen.display, {}));
  ASSERT_TRUE(recording.stream->call(true));
  ASSERT_TRUE(recording.picture_after(0));
  end_server();
  ASSERT_TRUE(recording.log->wait([](CaptureLog& l) { return l.stop.has_value(); }, 5s));
  EXPECT_EQ(recording.log->stop->first, "The X display connection was lost.");
  // Stopping a stream that has already ended counts as success.
  EXPECT_TRUE(recording.stream->call(false));
}

TEST_F(X11Capture, AServerThatStopsAnsweringCostsTenSecondsAtMost) {
  // Opened while the server still answers, since the test needs a working connection whose next
  // question goes unanswered.
  auto x = XConnection::open(display());
  ASSERT_TRUE(x);
  server().pause();
  const auto started = std::chrono::steady_clock::now();
  std::optional<std::string> open_failure;
  // Opening runs beside the question below, so the two waits of 10 s overlap. One after the other
  // they would take 20 s and break the limit of 12 s.
  std::thread opener([&] {
    auto late = XConnection::open(display());
    if (!late) open_failure = late.error();
  });
  const auto content = Content::all(**x);
  // Joined before `open_failure` is read, as the other thread writes it without a lock.
  opener.join();
  const auto took = std::chrono::steady_clock::now() - started;
  // Comes before the assertions: a failed ASSERT leaves the test at once, and the server would
  // stay paused.
  server().resume();
  ASSERT_FALSE(content);
  EXPECT_EQ(content.error(), "The X display didn't say what can be captured");
  EXPECT_EQ(open_failure, "The X display didn't answer within 10 s.");
  EXPECT_GE(took, 10s);
  EXPECT_LT(took, 12s);
  EXPECT_TRUE(Content::all(**x)) << "a late answer is dropped, and the connection goes on";
}

// A server without MIT-SHM: every picture comes through plain GetImage.
class X11CaptureWithoutSharedMemory : public XvfbTest {
 public:
  // The server is started with the option that turns the named extension off.
  X11CaptureWithoutSharedMemory() : XvfbTest(1920, 1080, {"-extension", "MIT-SHM"}) {}
};

TEST_F(X11CaptureWithoutSharedMemory, PlainAndComposedPicturesAreTheSame) {
  Quarters screen(display());
  auto x = XConnection::open(display());
  // Makes sure that the extension is really missing; otherwise the test would pass without using
  // plain GetImage.
  ASSERT_FALSE((*x)->extensions().shm);
  const ScWindow yellow_window{{}, {}, {}, {}, {}, screen.yellow, true};
  // With nothing kept out the picture is read in one piece, with the yellow window kept out it is
  // composed, so both ways are covered.
  for (const auto& filter :
       {display_excluding(screen.display, {}), display_excluding(screen.display, {yellow_window})}) {
    Recording recording(display(), filter);
    ASSERT_TRUE(recording.stream->call(true));
    const auto picture = recording.picture_after(0);
    ASSERT_TRUE(picture);
    EXPECT_EQ(colour_at(*picture, 1440, 810), kWhite);
    EXPECT_EQ(colour_at(*picture, 200, 200), std::get<DisplayExcluding>(filter).excluded.empty() ? kYellow : kRed);
  }
}

// Needs no server. Creating the stream opens nothing, so the bad display name shows only when the
// stream is started, as the connection's sentence behind the stream's own words.
TEST(X11CaptureStart, NoDisplayIsAStartFailureInWords) {
  auto log = std::make_shared<CaptureLog>();
  auto stream = Stream::create("/nowhere/at-all:0", display_excluding({}, {}), thirty_a_second(),
                               std::make_unique<LoggingOutput>(log));
  const auto started = stream->call(true);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(),
            "The screen capture wouldn't start: Screen recording needs an X11 display; none could be opened.");
  EXPECT_FALSE(screen_recording_allowed("/nowhere/at-all:0"));
}

// The three known codes ignore the text they are given, here "x" for the first; another code
// includes it when there is any. A status number outside 0 to 5 is kept beside `other`, and a
// sample without a status gives nullopt.
TEST(X11CaptureWords, StopReasonsAndFrameStatuses) {
  EXPECT_EQ(stop_reason(kDisplayGone, "x"), "The display being recorded went away.");
  EXPECT_EQ(stop_reason(kWindowClosed, ""), "The window being recorded was closed.");
  EXPECT_EQ(stop_reason(kConnectionLost, ""), "The X display connection was lost.");
  EXPECT_EQ(stop_reason(-1, "x"), "The screen recording stopped: x (X11 -1).");
  EXPECT_EQ(stop_reason(-1, ""), "The screen recording stopped (X11 -1).");

  EXPECT_EQ(frame_status_of(0), (FrameStatus{FrameKind::complete, 0}));
  EXPECT_EQ(frame_status_of(1), (FrameStatus{FrameKind::idle, 1}));
  EXPECT_EQ(frame_status_of(5), (FrameStatus{FrameKind::stopped, 5}));
  EXPECT_EQ(frame_status_of(7), (FrameStatus{FrameKind::other, 7}));
  EXPECT_EQ(frame_status_of(-1), (FrameStatus{FrameKind::other, -1}));
  EXPECT_FALSE(frame_status(ScreenSample{}));
}

}  // namespace
}  // namespace corvelin::record::screen
