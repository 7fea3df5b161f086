/*
 * Runs the overlay panel against a virtual X server and judges it by what other clients of that
 * server see. Most tests show the panel, hand it a snapshot with one red stroke and then look from
 * outside: a composed capture for the pixels, a second connection for clicks and window hints, or
 * the preview service for its JPEG frames. The panel and the preview work in the background, so
 * the tests poll with a time limit instead of expecting an instant result. Expected positions
 * assume a 1920 by 1080 screen, the size of the windows laid beneath the panel.
 */
#include "record/feedback/x11_overlay_panel.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "record/feedback/annotation_preview.h"
#include "record/screen/testing/capture_sink.h"
#include "record/screen/testing/window_hints.h"
#include "record/screen/testing/xvfb_fixture.h"
#include "record/screen/x11_capture.h"
#include "record/screen/x11_content.h"

#include <jpeglib.h>

namespace corvelin::record::feedback {
namespace {

using namespace std::chrono_literals;
using screen::Colour;

constexpr Colour kBlue = 0x0000FF;

// A horizontal red stroke across the middle. Points are fractions of the picture, so on 1920 by
// 1080 it runs from x = 192 to x = 1728 at y = 540, and in a 1280 by 720 preview from 128 to 1152
// at y = 360. Without `expires` the stroke never fades.
AnnotationSnapshot red_line(std::optional<double> expires = std::nullopt) {
  AnnotationStroke stroke;
  stroke.id = "line";
  stroke.color_hex = "#FF0000";
  stroke.normalized_width = 0.02;
  stroke.points = {{0.1, 0.5, 0, 0}, {0.9, 0.5, 0, 0}};
  stroke.expires_after = expires;
  return AnnotationSnapshot{1, 16.0 / 9.0, {stroke}};
}

bool comes_true(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (condition()) return true;
    std::this_thread::sleep_for(2ms);
  }
  // One last look after the deadline, so a machine that slept through the whole limit still gets
  // its condition checked.
  return condition();
}

// One complete picture of the display, through the screen capture.
std::optional<screen::KeptSample> capture(const std::string& display, const screen::ScDisplay& target,
                                          std::vector<screen::ScWindow> kept_out = {}) {
  auto log = std::make_shared<screen::CaptureLog>();
  screen::StreamSettings settings;
  settings.name = "test";
  settings.frame_interval = {1, 30};
  auto stream = screen::Stream::create(display, screen::display_excluding(target, kept_out), settings,
                                       std::make_unique<screen::LoggingOutput>(log));
  // None stands both for a stream that refuses to start and for one that brings no complete frame
  // within 5 s; callers assert on the result.
  if (!stream->call(true)) return std::nullopt;
  const bool got = log->wait(
      [](screen::CaptureLog& l) {
        for (const auto& s : l.samples)
          if (s.kind == screen::FrameKind::complete) return true;
        return false;
      },
      5s);
  (void)stream->call(false);
  if (!got) return std::nullopt;
  return log->last_picture();
}

struct Decoded {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // Rows are packed without padding, three bytes a pixel: at(200, 360) in a picture 1280 wide
  // reads from byte (360 * 1280 + 200) * 3 = 1,383,000. The caller keeps x and y inside the
  // picture.
  Colour at(std::uint32_t x, std::uint32_t y) const {
    const std::uint8_t* p = rgb.data() + (std::size_t{y} * width + x) * 3;
    return (Colour{p[0]} << 16) | (Colour{p[1]} << 8) | p[2];
  }
};

std::optional<Decoded> decode_jpeg(const std::vector<std::uint8_t>& bytes) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  // The error handler has to be in place before the decompressor is created, because creating it
  // can already report errors through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), bytes.size());
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return std::nullopt;
  }
  // Set between reading the header, which fills in default output settings, and starting, which
  // fixes them. The output width and height used below are valid only after the start.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  Decoded out{info.output_width, info.output_height, {}};
  out.rgb.resize(std::size_t{out.width} * out.height * 3);
  // jpeg_read_scanlines advances output_scanline itself, which both ends the loop and places the
  // next row.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.rgb.data() + std::size_t{info.output_scanline} * out.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return out;
}

// Thresholds instead of exact colours, since smoothed stroke edges and JPEG compression shift the
// values a little.
bool reddish(Colour c) { return (c >> 16) > 200 && ((c >> 8) & 0xff) < 60 && (c & 0xff) < 60; }
bool bluish(Colour c) { return (c & 0xff) > 200 && (c >> 16) < 60 && ((c >> 8) & 0xff) < 60; }

class X11Overlay : public screen::XvfbClientTest {
 protected:
  // Opens a connection of its own just to read the monitor list, and returns the first monitor by
  // value.
  screen::ScDisplay target() {
    auto x = screen::XConnection::open(display());
    return (*screen::monitors(**x)).front();
  }
};

TEST_F(X11Overlay, StrokesAreOnTheDisplayAndClicksGoThrough) {
  // A window beneath the panel that listens for clicks, on a connection of the test's own.
  xcb_connection_t* c = xcb_connect(display().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t beneath = xcb_generate_id(c);
  const std::uint32_t values[] = {0x0000FF, XCB_EVENT_MASK_BUTTON_PRESS};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, beneath, screen->root, 0, 0, 1920, 1080, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_map_window(c, beneath);
  // Waiting for a reply makes the server finish the create and map requests first. The panel uses
  // another connection, and requests on separate connections have no order between them, so
  // without this the blue window could be mapped above the panel.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  X11OverlayPanel panel(display());
  const auto shown = panel.show(display_id);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->screen, display_id);
  panel.update(red_line());

  const auto picture = capture(display(), target());
  ASSERT_TRUE(picture);
  // Both ends of the range stay inside the stroke, which spans x = 192 to 1728. The check at y =
  // 300 afterwards shows that the rest of the panel isn't painted red.
  for (std::uint32_t x = 300; x <= 1600; x += 100)
    EXPECT_TRUE(reddish(screen::colour_at(*picture, x, 540))) << "along the stroke at " << x;
  EXPECT_FALSE(reddish(screen::colour_at(*picture, 960, 300)));

  // The pointer is put on the stroke itself, so the click tests a painted pixel and not merely a
  // transparent one.
  client->move_pointer(960, 540);
  client->press(1);
  client->release(1);
  bool clicked = false;
  ASSERT_TRUE(comes_true([&] {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      // The top bit of response_type marks events sent by another client, so it is masked off
      // before the comparison. `clicked` lives outside the lambda because the event may arrive in
      // any one of several polls.
      if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS &&
          reinterpret_cast<xcb_button_press_event_t*>(event)->event == beneath)
        clicked = true;
      std::free(event);
    }
    return clicked;
  })) << "the click over the stroke reached the window beneath";
  xcb_disconnect(c);
}

TEST_F(X11Overlay, HideThenShowKeepsTheWindowAndAnUnknownDisplayFallsBack) {
  X11OverlayPanel panel(display());
  const auto first = panel.show(std::nullopt);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->screen, display_id);
  panel.hide();
  EXPECT_FALSE(panel.visible());
  const auto again = panel.show(0xDEAD);
  ASSERT_TRUE(again);
  // The same X window id shows that hiding doesn't destroy the window, so an id handed out earlier
  // stays valid for keeping the panel out of a capture.
  EXPECT_EQ(again->window, first->window);
  EXPECT_EQ(again->screen, display_id) << "no such display: the first one, named";
}

// The marks stay with the person when they switch virtual desktop mid-take: the panel is above the others,
// sticky and on every desktop.
TEST_F(X11Overlay, ThePanelIsOnEveryDesktop) {
  X11OverlayPanel panel(display());
  const auto shown = panel.show(std::nullopt);
  ASSERT_TRUE(shown);
  auto x = screen::XConnection::open(display());
  ASSERT_TRUE(x);
  const screen::WindowHints hints = screen::window_hints(**x, shown->window);
  EXPECT_EQ(hints.states, (std::vector<std::string>{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY"}));
  // In the window manager hints this value of the desktop property means all desktops.
  EXPECT_EQ(hints.desktop, 0xFFFFFFFFu);
}

TEST_F(X11Overlay, TheFadeTimerRunsOnlyWhileAStrokeFades) {
  X11OverlayPanel panel(display());
  ASSERT_TRUE(panel.show(std::nullopt));
  const auto drawn = std::chrono::steady_clock::now();
  panel.update(red_line(1.0));
  EXPECT_FALSE(panel.fade_timer_running()) << "not fading yet";
  std::this_thread::sleep_for(650ms);  // into the last 0.5 s of its second
  // The same stroke again, 650 ms on. Its second must still count from the first update; if a
  // repeated snapshot restarted it, the stroke would be fresh and the timer idle.
  panel.update(red_line(1.0));
  // A busy machine may have slept far longer, leaving little of the fade (or none) to look at.
  const auto age = std::chrono::steady_clock::now() - drawn;
  const bool fade_left = age < 800ms;
  if (age < 950ms) {
    EXPECT_TRUE(panel.fade_timer_running());
  }
  const std::uint64_t redraws = panel.redraws();
  EXPECT_TRUE(comes_true([&] { return !panel.fade_timer_running(); }, 2s));
  if (fade_left) {
    // Below 800 ms of age at least 200 ms of the fade remain, about 12 redraws at 60 Hz, so asking
    // for more than 3 leaves room for a slow machine.
    EXPECT_GT(panel.redraws(), redraws + 3) << "redrawn at 60 Hz while fading";
  }
  panel.update(red_line(1.0));
  panel.hide();
  EXPECT_FALSE(panel.fade_timer_running());
}

TEST(X11OverlayWithoutDisplay, ShowGivesNothing) {
  // No server answers at this display number. Constructing the panel still works, because it
  // connects at the first show.
  X11OverlayPanel panel(":987654");
  EXPECT_FALSE(panel.show(std::nullopt));
}

TEST_F(X11Overlay, ThePreviewOfTheDisplayLeavesThePanelOut) {
  // A blue backdrop under the whole panel: where the red stroke would be, a preview without the
  // panel has to show blue.
  client->map({0, 0, 1920, 1080, kBlue, "backdrop"});
  X11OverlayPanel panel(display());
  const auto shown = panel.show(display_id);
  ASSERT_TRUE(shown);
  panel.update(red_line());

  AnnotationPreviewService service(std::make_shared<ScreenCapturePreview>(display()));
  std::mutex mutex;
  std::vector<AnnotationPreviewFrame> frames;
  auto started = service.start(
      display_id, {shown->window},
      [&](AnnotationPreviewFrame frame) {
        std::lock_guard lock(mutex);
        frames.push_back(std::move(frame));
      },
      [](std::string) {});
  ASSERT_TRUE(started) << started.error().message;
  ASSERT_TRUE(comes_true([&] {
    std::lock_guard lock(mutex);
    return !frames.empty();
  }));
  // Stopped before the mutex is taken, so a callback still delivering a frame can get the lock and
  // finish.
  service.stop();
  std::lock_guard lock(mutex);
  EXPECT_EQ(frames[0].revision, 1u);
  EXPECT_EQ(frames[0].width, 1280u);
  EXPECT_EQ(frames[0].height, 720u);
  // As Unix seconds 1.6e9 falls in 2020, so a time counted from the machine's start would fail
  // here.
  EXPECT_GT(frames[0].captured_at, 1.6e9);
  const auto decoded = decode_jpeg(frames[0].jpeg_data);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 1280u);
  EXPECT_EQ(decoded->height, 720u);
  // Along the stroke, away from the pointer (drawn in at the middle of the screen).
  for (const std::uint32_t x : {200u, 400u, 900u, 1000u})
    EXPECT_TRUE(bluish(decoded->at(x, 360)))
        << "the panel is left out at " << x << ": " << std::hex << decoded->at(x, 360);

  // Unlike the panel's show, which falls back to the first monitor, the preview refuses an unknown
  // display.
  auto missing = service.start(
      0xDEAD, {}, [](AnnotationPreviewFrame) {}, [](std::string) {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "The selected display is no longer available.");
}

}  // namespace
}  // namespace corvelin::record::feedback
