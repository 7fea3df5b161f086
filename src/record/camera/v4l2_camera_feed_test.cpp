/*
 * Tests the camera feed against a scripted driver, and once against the machine's own camera where
 * there is one. The scripted tests create a feed, change or feed the scripted node, then start the
 * feed and look at what reached the receiver and what the driver still holds open. Pictures arrive
 * on the feed's thread, so the tests wait for conditions and take the receiver's lock before
 * reading its mailbox. The format preference is tested apart, as a plain function.
 */
#include "record/camera/v4l2_camera_feed.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <thread>

#include "core/host_clock.h"
#include "record/camera/testing/hand_camera.h"
#include "record/camera/testing/scripted_v4l2.h"
#include "record/take/take_clock.h"

namespace corvelin::record::camera {
namespace {

// Waits up to 5 s for a condition that a feed's thread brings about.
bool eventually(const std::function<bool()>& condition) {
  // The condition is tried before the clock is looked at, so one that already holds returns at
  // once. The deadline only bounds a failing test.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Frame intervals are in seconds, numerator first: 1/30 s and 1/15 s are 30 and 15 pictures a
// second.
ScriptedSize at_30(std::uint32_t width, std::uint32_t height) { return {width, height, false, {{1, 30}, {1, 15}}, {}}; }

// Gives each test its own scripted devices and a driver that the feed and the test share, so the
// test can inspect what the feed asked for.
class V4l2Feed : public ::testing::Test {
 protected:
  std::string node(const std::string& name, ScriptedNode scripted) { return devices_.node(name, std::move(scripted)); }
  // A camera offering MJPEG at 32 x 24 and NV12 at 64 x 48, both at 30 and 15.
  std::string camera() {
    ScriptedNode scripted;
    // The order matters to the tests: NV12 is at index 1, which the expected choice and the edits
    // of the last format rely on.
    scripted.formats = {{kMjpeg, {at_30(32, 24)}}, {kNv12, {at_30(64, 48)}}};
    return node("video0", scripted);
  }
  // Names no camera and asks for 64 x 48 at 30, which in the camera above only the NV12 entry
  // offers.
  Result<std::unique_ptr<V4l2CameraFeed>, std::string> open_feed() {
    return V4l2CameraFeed::create(std::nullopt, std::pair<std::uint32_t, std::uint32_t>{64, 48}, 30.0, driver_,
                                  devices_.folders());
  }

  // Must stay ahead of the driver, which is initialised from it.
  ScriptedDevices devices_{"v4l2_feed"};
  std::shared_ptr<ScriptedV4l2> driver_ = devices_.driver();
};

TEST_F(V4l2Feed, StreamsConvertedPicturesWithHostTimesAndSkipsBadBuffers) {
  const std::string path = camera();
  auto feed = open_feed();
  ASSERT_TRUE(feed) << feed.error();
  EXPECT_EQ((*feed)->choice(), (FormatChoice{{30, 1}, 1, 64, 48}));
  MailboxReceiver receiver;
  ASSERT_TRUE((*feed)->start(receiver.deliver()));
  EXPECT_EQ(driver_->format_set(path), kNv12);
  // The interval is the rate turned over: 30/1 is set as 1/30.
  EXPECT_EQ(driver_->interval_set(path), (std::pair<std::uint32_t, std::uint32_t>{1, 30}));

  // NV12 takes one and a half bytes a pixel: 3072 of brightness and 1536 of colour make 4608 here.
  std::vector<std::uint8_t> nv12(64 * 48 * 3 / 2, 100);
  driver_->push(path, {nv12, std::nullopt, 0x2000, 1000.25});        // stamped on the monotonic clock
  driver_->push(path, {nv12, std::nullopt, 0x4000, 5.0});            // a copied stamp: the host's time instead
  driver_->push(path, {nv12, 1u << 30, 0x2000, 1000.3});             // claims more bytes than its buffer
  driver_->push(path, {nv12, std::nullopt, 0x2000 | 0x40, 1000.4});  // marked bad by the driver
  // Ten bytes are a valid buffer to the stream, so this one is refused later, by the conversion,
  // while the two before it are refused by the stream itself.
  driver_->push(path, {std::vector<std::uint8_t>(10), std::nullopt, 0x2000, 1000.5});  // too short for a picture
  const double pushed = host_seconds();
  // All five buffers are accounted for: two delivered and three skipped.
  ASSERT_TRUE(eventually([&] { return receiver.waiting() == 2 && receiver.shed() == 3; }));
  {
    const std::lock_guard lock(receiver.shared->mailbox_mutex);
    const auto& waiting = receiver.shared->mailbox.waiting;
    EXPECT_EQ(waiting[0].time, take_time_of_seconds(1000.25));
    // The copied stamp of 5.0 must not come through; the time has to lie within a second of the
    // host clock read just after the pushes.
    EXPECT_NEAR(waiting[1].time.seconds(), pushed, 1.0);
    const AVFrame& frame = waiting[0].picture->frame();
    EXPECT_EQ(frame.format, AV_PIX_FMT_NV12);
    EXPECT_EQ(frame.data[0][0], 100);
    // The last colour byte: row 23 of 24 and byte 63 of 64. Going by linesize allows for padded
    // rows.
    EXPECT_EQ(frame.data[1][frame.linesize[1] * 23 + 63], 100);
  }

  driver_->unplug(path);
  ASSERT_TRUE(eventually([&] { return receiver.shared->ended.load(); }));
  EXPECT_EQ(receiver.shared->end_reason, "The camera was disconnected.");
  (*feed)->stop();
  // No waiting is needed here, because stop joins the thread and closes the node before it
  // returns.
  EXPECT_FALSE(driver_->streaming(path));
  EXPECT_EQ(driver_->open_count(), 0);
}

TEST_F(V4l2Feed, FollowsTheCameraToTheNodeItCameBackAs) {
  // The link's name becomes the camera's id, which is what lets it be recognised under another
  // node.
  devices_.link("usb-Maker_Cam-video-index0", camera());
  auto feed = open_feed();
  ASSERT_TRUE(feed);
  // The feed still remembers the old node. Opening that fails as not connected, and start then
  // searches by id and finds the link pointing at video2.
  driver_->unplug((*feed)->info().node);
  devices_.unlink("usb-Maker_Cam-video-index0");
  ScriptedNode back;
  back.formats = {{kMjpeg, {at_30(32, 24)}}, {kNv12, {at_30(64, 48)}}};
  const std::string moved = node("video2", back);
  devices_.link("usb-Maker_Cam-video-index0", moved);
  MailboxReceiver receiver;
  ASSERT_TRUE((*feed)->start(receiver.deliver()));
  EXPECT_TRUE(driver_->streaming(moved));
  (*feed)->stop();
}

TEST_F(V4l2Feed, StartFailuresLeaveNothingOpen) {
  // One thing that goes wrong between creating the feed and starting it, with the text start must
  // give.
  struct Case {
    const char* name;
    std::function<void(ScriptedV4l2&, const std::string&)> change;
    std::string failure;  // "{}" stands for the node
  };
  // Turns an edit of the scripted node into the driver-and-path form that a case's change takes.
  const auto edit = [](std::function<void(ScriptedNode&)> how) {
    return [how](ScriptedV4l2& driver, const std::string& path) { driver.change(path, how); };
  };
  // The cases follow the order of a start: opening, identity, formats, setting up, buffers,
  // streaming. Dropping the last format leaves index 1 out of range, whereas turning it into H264
  // keeps the index but leaves nothing that converts.
  const Case cases[] = {
      {"unplugged", [](ScriptedV4l2& driver, const std::string& path) { driver.unplug(path); },
       "That camera isn't connected."},
      {"another camera at the node", edit([](ScriptedNode& n) { n.card = "Another"; }), "That camera isn't connected."},
      {"refused to this user", edit([](ScriptedNode& n) { n.open_error = EACCES; }),
       "The camera isn't allowed: this user can't open {} (add the user to the video group)."},
      {"busy", edit([](ScriptedNode& n) { n.open_error = EBUSY; }),
       "The camera couldn't be opened: Device or resource busy"},
      {"formats shrank", edit([](ScriptedNode& n) { n.formats.pop_back(); }), "The camera's formats changed."},
      {"only a format that can't be read",
       edit([](ScriptedNode& n) { n.formats[1].fourcc = fourcc_of('H', '2', '6', '4'); }),
       "The camera's frames can't be read."},
      {"another size settled", edit([](ScriptedNode& n) {
         // The driver accepts the request but settles on another size, so the failure comes from
         // comparing the answer and not from an error code.
         n.settled_size = {{32, 24}};
       }),
       "The camera couldn't be set up: it gave NV12 at 32 x 24 for NV12 at 64 x 48."},
      {"no buffers", edit([](ScriptedNode& n) { n.request_error = ENOMEM; }), "The camera's frames can't be read."},
      {"streaming refused", edit([](ScriptedNode& n) { n.stream_error = EIO; }),
       "The camera's capture session wouldn't start."},
  };
  for (const Case& c : cases) {
    // Scripted anew for each case, so one case's change doesn't carry into the next.
    const std::string path = camera();
    auto feed = open_feed();
    ASSERT_TRUE(feed) << c.name;
    c.change(*driver_, path);
    MailboxReceiver receiver;
    std::string failure = c.failure;
    if (const auto at = failure.find("{}"); at != std::string::npos) failure.replace(at, 2, path);
    EXPECT_EQ((*feed)->start(receiver.deliver()).error(), failure) << c.name;
    // Checks ownership on each failing path: the descriptor is closed whether the feed or the
    // stream held it.
    EXPECT_EQ(driver_->open_count(), 0) << c.name;
  }
}

TEST_F(V4l2Feed, OpeningNeedsACameraWithAFormat) {
  // No node has been scripted yet, so this is the text for an empty list of cameras.
  EXPECT_EQ(open_feed().error(), "There's no camera to record.");
  // The driver's card name reaches the room's warning and the log as every device name does, escaped.
  ScriptedNode rateless;
  rateless.card = "Rate\x1b[31mless\r\nfake: \u202e";
  // An interval with a zero numerator gives no rate, so the size is listed without one and no
  // format can be chosen.
  rateless.formats = {{kNv12, {{64, 48, false, {{0, 30}}, {}}}}};
  node("video0", rateless);
  EXPECT_EQ(open_feed().error(), "Rate\\u{1b}[31mless\\r\\nfake: \\u{202e} offers no format to record in.");
}

// Each expected value is an index into that case's list, or none.
TEST(CaptureFormat, PrefersNv12ThenYu12ThenYuyvThenTheChosenFormat) {
  const auto format = [](std::uint32_t fourcc, std::uint32_t width = 640) {
    FormatInfo info;
    info.pixel_format = fourcc;
    info.width = width;
    info.height = 480;
    // A single rate of 30, which matches the choice below.
    info.ranges = {{30, 30}};
    return info;
  };
  // Index 0 makes the first entry the chosen format, the one to fall back on when no preferred
  // format fits.
  const FormatChoice choice{{30, 1}, 0, 640, 480};
  const std::uint32_t h264 = fourcc_of('H', '2', '6', '4');
  struct Case {
    std::vector<FormatInfo> formats;
    std::optional<std::size_t> chosen;
  };
  const Case cases[] = {
      {{format(kYuyv), format(kNv12)}, 1},
      {{format(kMjpeg), format(kYuyv), format(kYu12)}, 2},
      {{format(kMjpeg), format(kYuyv)}, 1},
      {{format(kMjpeg), format(kNv12, 320)}, 0},  // NV12 only at another size
      {{format(kMjpeg)}, 0},
      {{format(h264)}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(capture_format(c.formats, choice), c.chosen);
}

// The machine's own first camera, where it has one: 30 pictures with rising times close to the host clock.
TEST(V4l2Camera, TheFirstCameraDeliversThirtyPicturesOnTheHostClock) {
  // Without the variable a machine that has no camera skips the test; with it, the missing camera
  // is a failure.
  const bool required = std::getenv("CORVELIN_REQUIRE_CAMERA") != nullptr;
  const auto listed = cameras();
  if (listed.empty()) {
    if (required) FAIL() << "CORVELIN_REQUIRE_CAMERA is set and no /dev/video* node is a camera";
    GTEST_SKIP() << "no camera among /dev/video*; set CORVELIN_REQUIRE_CAMERA=1 to require one";
  }
  auto feed = V4l2CameraFeed::create(listed.front().unique_id, std::pair<std::uint32_t, std::uint32_t>{640, 480}, 30.0);
  ASSERT_TRUE(feed) << feed.error();

  struct Arrivals final : CameraTap {
    void frame(const Picture&, Time time) override {
      const std::lock_guard lock(mutex);
      // Pairs the picture's own time with the host clock at its arrival. Nothing is added after
      // 30, so the list stops changing.
      if (times.size() < 30) times.emplace_back(time, host_seconds());
      if (times.size() == 30) done.notify_all();
    }
    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::pair<Time, double>> times;
  };
  auto arrivals = std::make_shared<Arrivals>();
  auto shared = SharedCameraFeed::create(std::shared_ptr<CameraFeed>(std::move(*feed)));
  // Set before the preview starts so that the tap is in place for the first picture.
  shared->set_tap(arrivals);
  ASSERT_TRUE(shared->preview(nullptr));
  {
    std::unique_lock lock(arrivals->mutex);
    // The predicate also covers the case where all 30 arrived before the wait began.
    ASSERT_TRUE(arrivals->done.wait_for(lock, std::chrono::seconds(20), [&] { return arrivals->times.size() == 30; }));
  }
  shared->stop_preview();
  // Read without the lock, since the list no longer grows once it holds 30.
  for (std::size_t i = 0; i < arrivals->times.size(); ++i) {
    const auto [time, arrived] = arrivals->times[i];
    EXPECT_NEAR(time.seconds(), arrived, 0.1) << i;
    if (i > 0) {
      // Strictly greater: two pictures with the same time would fail.
      EXPECT_GT(time, arrivals->times[i - 1].first) << i;
    }
  }
}

}  // namespace
}  // namespace corvelin::record::camera
