/*
 * Checks the choosers with tables of cases, and listing and access against scripted V4L2 nodes, so
 * no real camera is needed. The CameraListing tests build up a set of nodes through node(), then
 * run the same functions the program uses with the scripted driver and folders passed in. Both end
 * by checking that no descriptor was left open.
 */
#include "record/camera/camera_devices.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "record/camera/testing/scripted_v4l2.h"
#include "record/camera/v4l2_device.h"

namespace corvelin::record::camera {
namespace {

// A format as a driver would list it: the ranges in frames per second.
FormatInfo offered(std::uint32_t width, std::uint32_t height, std::vector<std::pair<double, double>> ranges) {
  // `intervals` stays empty, because choose_format reads only the rates in `ranges`.
  FormatInfo format;
  format.subtype = "YUYV";
  format.pixel_format = kYuyv;
  format.width = width;
  format.height = height;
  format.ranges = std::move(ranges);
  return format;
}

TEST(ChooseFormat, ScoresSizeAndRateAndMapsBackToTheFirstFittingFormat) {
  using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  // An empty size or fps means no wish, and an empty `chosen` means that no format should be
  // picked.
  struct Case {
    const char* name;
    std::vector<FormatInfo> formats;
    Size size;
    std::optional<double> fps;
    std::optional<FormatChoice> chosen;
  };
  // All three offer the same rates, so only the size tells them apart; the expected index is the
  // position in this list.
  const std::vector<FormatInfo> three = {offered(1280, 720, {{1, 30}}), offered(1920, 1080, {{1, 30}}),
                                         offered(3840, 2160, {{1, 30}})};
  // Expected rates are compared by their integers, so the range's minimum must come out as
  // 1000/1000, not 1/1. With 29.97 wished, 30000/1001 is almost exact while 30 is 0.03 off. In the
  // case with the slower format, index 0 has the right size but offers only 5 frames a second, so
  // the answer is index 1.
  const Case cases[] = {
      {"one format at exactly 30", {offered(1920, 1080, {{30, 30}})}, {}, {}, FormatChoice{{30, 1}, 0, 1920, 1080}},
      {"no wish: 1080p at 30", three, {}, {}, FormatChoice{{30, 1}, 1, 1920, 1080}},
      // 3000 points for 720p at 30 against 4000 for 1080p at 30.
      {"720p at 60 wished", three, Size{{1280, 720}}, 60.0, FormatChoice{{30, 1}, 0, 1280, 720}},
      // The range's own minimum, on no standard row.
      {"a range's minimum", {offered(640, 480, {{1, 30}})}, {}, 1.0, FormatChoice{{1000, 1000}, 0, 640, 480}},
      {"7.5 stays 7.5", {offered(640, 480, {{7.5, 7.5}})}, {}, {}, FormatChoice{{7500, 1000}, 0, 640, 480}},
      {"29.97 snaps to 30000/1001",
       {offered(640, 480, {{29.97, 29.97}})},
       {},
       {},
       FormatChoice{{30000, 1001}, 0, 640, 480}},
      {"29.97 wished", {offered(1920, 1080, {{29.97, 30}})}, {}, 29.97, FormatChoice{{30000, 1001}, 0, 1920, 1080}},
      // 300 points each; 30 sorts first.
      {"equal scores", {offered(1920, 1080, {{24, 24}, {30, 30}})}, {}, 27.0, FormatChoice{{30, 1}, 0, 1920, 1080}},
      {"zero sizes are never candidates", {offered(0, 1080, {{30, 30}}), offered(1920, 0, {{30, 30}})}, {}, {}, {}},
      {"no formats", {}, {}, {}, {}},
      {"a format without rates", {offered(1920, 1080, {})}, {}, {}, {}},
      // The first format of the winning size that offers the rate, not merely the first of that size.
      {"mapped back past a slower format",
       {offered(1920, 1080, {{5, 5}}), offered(1920, 1080, {{30, 30}})},
       {},
       {},
       FormatChoice{{30, 1}, 1, 1920, 1080}},
      // Both scores saturate; the larger size wins the tie.
      {"a wish beyond any camera",
       {offered(320, 240, {{60, 60}}), offered(640, 480, {{30, 30}})},
       Size{{100000, 100000}},
       1e300,
       FormatChoice{{30, 1}, 1, 640, 480}},
  };
  // The name tells which row failed, as all rows share this one line.
  for (const Case& c : cases) EXPECT_EQ(choose_format(c.formats, c.size, c.fps), c.chosen) << c.name;
}

TEST(FrameDuration, KeepsTheWantedLengthOrTakesTheNearestEnd) {
  struct Case {
    const char* name;
    FrameInterval wanted;
    std::vector<IntervalRange> ranges;
    FrameInterval answer;
  };
  // Pairs are value and scale, so {1001, 30000} is about 33.4 ms. For the nearer of two ranges,
  // 1/30 s is 33.3 ms away from 1/15 but only 13.3 ms from 1/50. With a wanted scale of 0 the
  // answer is the wanted value unchanged, and the ranges aren't looked at.
  const Case cases[] = {
      {"inside a range", {1001, 30000}, {{{1, 30}, {1, 1}}}, {1001, 30000}},
      {"longer than a fixed range", {1001, 30000}, {{{1, 60}, {1, 60}}}, {1, 60}},
      {"shorter than every length", {1, 30}, {{{1, 25}, {1, 1}}}, {1, 25}},
      {"the nearer of two ranges", {1, 30}, {{{1, 15}, {1, 10}}, {{1, 60}, {1, 50}}}, {1, 50}},
      {"unusable ranges are skipped", {1, 30}, {{{1, 0}, {1, 1}}, {{1, 24}, {1, 24}}}, {1, 24}},
      {"no usable range", {1, 30}, {{{1, 30}, {1, 0}}}, {1, 30}},
      {"no wanted length", {1, 0}, {{{1, 60}, {1, 60}}}, {1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(frame_duration(c.wanted, c.ranges), c.answer) << c.name;
}

TEST(Rate, FpsCountsADenominatorBelowOneAsOne) {
  EXPECT_EQ((Rate{0, 1}.fps()), 0.0);
  EXPECT_EQ((Rate{30, -5}.fps()), 30.0);
  EXPECT_EQ((Rate{30, 0}.fps()), 30.0);
  // This quotient has no exact binary form, so it is compared with a tolerance; the rates above
  // are whole numbers.
  EXPECT_DOUBLE_EQ((Rate{30000, 1001}.fps()), 29.97002997002997);
  EXPECT_EQ(fourcc_text(kNv12), "NV12");
  // The top bit turns the last byte from 0x56, 'V', into 0xD6, which is outside the printable
  // range.
  EXPECT_EQ(fourcc_text(fourcc_of('Y', 'U', 'Y', 'V') | 0x80000000u), "YUY?");  // a big-endian variant
  EXPECT_EQ(fourcc_text(0), "????");
}

class CameraListing : public ::testing::Test {
 protected:
  // Adds a scripted node to this test's devices and returns its path, which the listing should
  // report as the camera's node.
  std::string node(const std::string& name, ScriptedNode scripted) { return devices_.node(name, std::move(scripted)); }

  // Must stay first: members are initialised in the order they are declared, and the two
  // references below point into this one.
  ScriptedDevices devices_{"camera_listing"};
  ScriptedV4l2& driver_ = *devices_.driver();
  const DeviceFolders& folders_ = devices_.folders();
};

TEST_F(CameraListing, ListsCaptureNodesInNameOrderWithTheirFormats) {
  ScriptedNode first;
  first.card = "Desk Camera";
  // The first format mixes two ways of stating rates, single intervals and a range; the second
  // covers sizes without rates and rates without a size.
  first.formats = {
      {kYuyv,
       {{640, 480, false, {{1, 30}, {1, 15}, {0, 30}, {1, 0}}, {}},           // the zero intervals are dropped
        {1280, 720, true, {}, {{{1, 30}, {1, 5}}}}}},                         // a stepwise size and rate range
      {kMjpeg, {{1920, 1080, false, {}, {}}, {0, 0, false, {{1, 30}}, {}}}},  // no rates; a zero size
  };
  const std::string video0 = node("video0", first);
  // The link's name becomes the camera's unique id. The second camera gets no link and so falls
  // back to its bus and card name.
  devices_.link("usb-Maker_Desk_Camera-video-index0", video0);
  ScriptedNode metadata;
  metadata.device_caps = 0x04800000;  // metadata and streaming: no pictures
  node("video1", metadata);
  ScriptedNode second;
  second.card = "Other";
  second.bus_info = "usb-3";
  second.formats = {{kNv12, {{320, 240, false, {{1, 60}}, {}}}}};
  node("video10", second);
  ScriptedNode refused;
  // Fails to open, which must drop this node without ending the listing.
  refused.open_error = EACCES;
  node("video2", refused);
  node("videoX", second);  // not a video node's name

  const auto listed = cameras(driver_, folders_);
  // Only video0 and video10 are left: video1 delivers no pictures, video2 refuses and videoX isn't
  // a node name.
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].unique_id, "usb-Maker_Desk_Camera-video-index0");
  EXPECT_EQ(listed[0].name, "Desk Camera");
  EXPECT_EQ(listed[0].node, video0);
  EXPECT_FALSE(listed[0].suspended);
  // A single interval becomes a range with equal ends, so 1/30 s reads 30 to 30. For the stepwise
  // size, durations of 1/30 to 1/5 s turn into rates of 5 to 30, since the longest frame is the
  // slowest rate. Entries without rates or size are still listed, so the later format indices
  // don't shift; choose_format passes over them.
  const std::vector<FormatInfo> formats = {
      {"YUYV", kYuyv, {{30, 30}, {15, 15}}, {{{1, 30}, {1, 30}}, {{1, 15}, {1, 15}}}, 640, 480},
      {"YUYV", kYuyv, {{5, 30}}, {{{1, 30}, {1, 5}}}, 1280, 720},
      {"MJPG", kMjpeg, {}, {}, 1920, 1080},
      {"MJPG", kMjpeg, {{30, 30}}, {{{1, 30}, {1, 30}}}, 0, 0},
  };
  EXPECT_EQ(listed[0].formats, formats);
  EXPECT_EQ(listed[1].unique_id, "v4l2:usb-3:Other");
  // Nodes opened for the query, the metadata node included, have been closed again.
  EXPECT_EQ(driver_.open_count(), 0);

  EXPECT_EQ(default_camera(listed), listed[0].unique_id);
  EXPECT_EQ(find(listed, std::nullopt)->node, video0);
  EXPECT_EQ(find(listed, std::string("v4l2:usb-3:Other"))->name, "Other");
  EXPECT_EQ(find(listed, std::string("unplugged")).error(), "That camera isn't connected.");
  EXPECT_EQ(find({}, std::nullopt).error(), "There's no camera to record.");
  // With an id given, an empty list means that this camera isn't connected, not that there is none
  // to record.
  EXPECT_EQ(find({}, std::string("any")).error(), "That camera isn't connected.");
}

// Nodes add up through this test, so each check sees those added before it.
TEST_F(CameraListing, AccessIsGrantedByACameraThatOpensDeniedWhenOnlyRefusalsAndAbsentWithoutACamera) {
  EXPECT_EQ(access(driver_, folders_), CameraAccess::absent) << "no video node";
  ScriptedNode metadata;
  metadata.device_caps = 0x04800000;  // metadata and streaming: no pictures
  node("video0", metadata);
  EXPECT_EQ(access(driver_, folders_), CameraAccess::absent) << "a node that opens but is no camera";
  ScriptedNode refused;
  refused.open_error = EACCES;
  node("video1", refused);
  // node() takes its argument by value, so video1 keeps EACCES while video2 refuses with EPERM.
  refused.open_error = EPERM;
  node("video2", refused);
  // The metadata node still opens, but being no camera it doesn't outweigh the refusals.
  EXPECT_EQ(access(driver_, folders_), CameraAccess::denied);
  node("video3", ScriptedNode{});
  // Granted although video1 and video2 still refuse.
  EXPECT_EQ(access(driver_, folders_), CameraAccess::granted);
  EXPECT_EQ(driver_.open_count(), 0);
}

}  // namespace
}  // namespace corvelin::record::camera
