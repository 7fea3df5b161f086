#include "media/playback/viewer.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "core/model/project.h"
#include "media/composition/render_context.h"
#include "media/playback/testing/playback_test_support.h"
#include "media/render/scene/live_overrides.h"

namespace corvelin::playback {
namespace {

using testing_support::composition;
using testing_support::CountingDecoder;
using testing_support::frames;
using testing_support::kFrame;

constexpr Time kTwoSeconds{2 * Time::per_second};

// Inner sources that count what they are asked: lane 0 has a picture, the others none.
class CountingSources final : public FrameSources {
 public:
  // Handed out for lane 0 and for every graphic, so a test can compare its node with the one that
  // comes back.
  image::Image picture = composer_test::plain(2, 2, composer_test::kRed);
  // Mutable because the overrides are const. An entry appears only when a lane is asked, so
  // comparing the whole map also proves that no other lane was.
  mutable std::map<std::size_t, int> frames_asked;
  mutable int graphics_asked = 0;

  std::optional<image::Image> frame(std::size_t lane) const override {
    ++frames_asked[lane];
    return lane == 0 ? std::optional(picture) : std::nullopt;
  }
  bool is_streaming(std::size_t lane) const override { return lane != 1; }
  bool failed(std::size_t) const override { return false; }
  std::optional<image::Image> graphic(const SceneClip&, const graphics::SceneGraphic&, Time) const override {
    ++graphics_asked;
    return picture;
  }
};

// The shown frame's pixels, top row first.
std::vector<std::uint8_t> pixels(const Shown& shown) {
  // A failed read gives an empty vector, and two of those compare equal, so a test comparing
  // pixels should check the size first.
  return CpuFrames().read(shown.frame).value_or(std::vector<std::uint8_t>{});
}

graphics::SceneGraphic graphic(std::string key) {
  graphics::SceneGraphic made;
  made.key = std::move(key);
  return made;
}

// The clip has one main graphic and two in its list, of which only the second is ever asked for,
// so the recording must tell them apart and leave the unasked one out.
TEST(Recording, AsksOncePerLaneAndGraphicAndKeepsTheAnswers) {
  CountingSources inner;
  Recording recording(inner);
  SceneClip clip;
  clip.clip.id = "clip";
  clip.graphic = graphic("main");
  clip.graphics = {graphic("layer one"), graphic("layer two")};

  // The second round repeats the same questions and must be answered from the recording, which the
  // counts below confirm.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(recording.frame(0));
    EXPECT_FALSE(recording.frame(3));  // an empty answer is kept too
    EXPECT_TRUE(recording.graphic(clip, *clip.graphic, Time{}));
    EXPECT_TRUE(recording.graphic(clip, clip.graphics[1], Time{}));
  }
  EXPECT_EQ(inner.frames_asked, (std::map<std::size_t, int>{{0, 1}, {3, 1}}));
  EXPECT_EQ(inner.graphics_asked, 2);
  EXPECT_TRUE(recording.is_streaming(0));
  EXPECT_FALSE(recording.is_streaming(1));
  EXPECT_FALSE(recording.failed(0));

  // `held` is called on an rvalue: the recording is given up here and must not be asked again.
  const Held held = std::move(recording).held(frames(4));
  EXPECT_EQ(held.time, frames(4));
  // Lane 3 streams too according to the inner sources, but only lanes 0 and 1 were asked about
  // streaming, and lane 1 said no.
  EXPECT_EQ(held.streaming, (std::set<std::size_t>{0}));
  // Lane 0's picture and lane 3's empty answer both count as entries.
  EXPECT_EQ(held.frames.size(), 2u);
  std::vector<std::string> keys;
  for (const auto& [key, picture] : held.graphics) keys.push_back(key);
  // The main graphic is kept under the clip's id alone. One from the list adds its position
  // counted from one, so `graphics[1]` becomes "clip#2".
  EXPECT_EQ(keys, (std::vector<std::string>{"clip", "clip#2"}));

  const HeldSources again(held);
  ASSERT_TRUE(again.frame(0));
  // The same node, not merely an equal picture: holding an answer shares it.
  EXPECT_EQ(again.frame(0)->shared_node(), inner.picture.shared_node());
  EXPECT_FALSE(again.frame(3));
  // Lane 7 was never recorded, and it reads the same as lane 3, which was recorded as empty.
  EXPECT_FALSE(again.frame(7));
  EXPECT_TRUE(again.is_streaming(0));
  EXPECT_FALSE(again.is_streaming(1));
  EXPECT_TRUE(again.graphic(clip, clip.graphics[1], Time{}));
  EXPECT_FALSE(again.graphic(clip, clip.graphics[0], Time{}));
  EXPECT_EQ(inner.frames_asked.at(0), 1) << "held sources never ask";
}

TEST(Picture, KeepsStreamsWhileTimeMovesForwardWithinTwoSeconds) {
  Picture picture(composition(900, 0));
  picture.reset_streams();  // nothing to drop yet
  EXPECT_EQ(picture.stream_restarts(), 0u);

  const Time origin = frames(30);
  picture.compose_at(origin);
  EXPECT_TRUE(picture.has_streams());
  struct Step {
    Time t;
    std::uint64_t restarts;
  };
  // Each gap is measured from the step before, not from `origin`. The third step lies two seconds
  // and one unit after the second, which restarts the streams; the fourth goes back a single unit,
  // which restarts them again. The counts are running totals.
  const Step steps[] = {
      {origin, 0},                                        // the same time again
      {origin + kTwoSeconds, 0},                          // exactly at the edge
      {origin + kTwoSeconds + kTwoSeconds + Time{1}, 1},  // one unit past it
      {origin + kTwoSeconds + kTwoSeconds, 2},            // any earlier time
  };
  for (const Step& step : steps) {
    picture.compose_at(step.t);
    EXPECT_EQ(picture.stream_restarts(), step.restarts) << step.t.flicks;
    EXPECT_EQ(picture.shown()->time, step.t);
  }
  // The first compose at `origin` plus the four steps; composing the same time again counts as
  // well.
  EXPECT_EQ(picture.composed(), 5u);

  picture.reset_streams();
  EXPECT_FALSE(picture.has_streams());
  picture.compose_at(origin);
  EXPECT_EQ(picture.stream_restarts(), 2u) << "streams dropped by a reset are not a restart";
}

TEST(Picture, FrameTimesStayInsideTheComposition) {
  Picture picture(composition(10, 0));
  const Time half{kFrame.flicks / 2};
  // Times round down to a frame start and are kept within the ten frames, 0 to 9. Three and a half
  // frames gives 3, while 10 frames, the end itself, gives 9.
  const std::pair<Time, Time> cases[] = {
      {Time{-5 * Time::per_second}, Time{}},
      {frames(3) + half, frames(3)},
      {frames(3), frames(3)},
      {frames(10), frames(9)},
      {frames(400), frames(9)},
      {frames(10) - Time{1}, frames(9)},
  };
  for (const auto& [t, expected] : cases) EXPECT_EQ(picture.frame_time(t), expected) << t.flicks;
  // With no frames there is no last frame to fall back on, so the answer is time zero.
  EXPECT_EQ(Picture(composition(0, 0)).frame_time(frames(5)), Time{});

  // show composes only when the frame changes; seek snaps and always composes.
  picture.show(frames(2) + half);
  // Two and a half frames already snapped to frame 2, so this asks for the frame being shown and
  // composes nothing.
  picture.show(frames(2));
  EXPECT_EQ(picture.composed(), 1u);
  EXPECT_EQ(picture.seek(frames(40)).time, frames(9));
  EXPECT_EQ(picture.composed(), 2u);
  EXPECT_EQ(picture.stream_restarts(), 0u) << "a seek replaces the streams without counting";
}

// Playing on over a picture that stays the same (a timeline of sound alone) shows the frame already drawn;
// anything in the picture that moves draws anew, and so does a compose that isn't playback's next step.
TEST(Picture, PlayingOnAnUnchangedPictureDrawsItOnce) {
  struct Case {
    const char* name;
    std::size_t lanes;
    bool drawn_again;
  };
  const Case cases[] = {{"sound alone, nothing in the picture", 0, false}, {"a movie on a lane", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture(composition(30, c.lanes),
                    render::StreamSources::Seams{std::make_shared<CountingDecoder>(), nullptr});
    // The textures are copied out because the next `show` changes what the picture is showing.
    const FrameTexture first = picture.show(frames(1)).frame;
    const FrameTexture next = picture.show(frames(2)).frame;
    // `composed` counts both steps even when the second reuses the first one's texture, so it is
    // no measure of drawing.
    EXPECT_EQ(picture.composed(), 2u);
    EXPECT_EQ(picture.shown()->time, frames(2));
    EXPECT_EQ(next != first, c.drawn_again);
    // `compose_at` draws anew in both cases, even where `show` would have reused the texture.
    EXPECT_NE(picture.compose_at(frames(3)).frame, next);
  }
}

TEST(Picture, RedrawsTheHeldFrameWithoutDecoding) {
  const auto decoder = std::make_shared<CountingDecoder>();
  Picture picture(composition(30, 1), render::StreamSources::Seams{decoder, nullptr});
  // Nothing has been composed yet, so there is no held frame to redraw.
  EXPECT_EQ(picture.redraw(), nullptr);

  const Shown& first = picture.seek(frames(3));
  EXPECT_EQ(first.time, frames(3));
  EXPECT_FALSE(first.view_key);
  EXPECT_EQ(first.second, nullptr);
  const std::vector<std::uint8_t> before = pixels(first);
  // Four bytes for each pixel of an 8 by 6 canvas, 192 in all. This also rules out the empty
  // result of a failed read, which would make the later comparison pass for nothing.
  ASSERT_EQ(before.size(), 8u * 6 * 4);
  // Taken after the seek, so that anything the redraw decodes would show as a larger count.
  const std::size_t decoded = decoder->asked().size();
  EXPECT_GE(decoded, 1u);
  ASSERT_TRUE(picture.held());
  EXPECT_TRUE(picture.held()->frames.at(0));

  const Shown* again = picture.redraw();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->time, frames(3));
  EXPECT_EQ(pixels(*again), before);
  EXPECT_EQ(decoder->asked().size(), decoded) << "a redraw decodes nothing";
  EXPECT_EQ(picture.composed(), 1u);
}

TEST(Picture, SourceViewDrawsTheSourceAndItsPictureWithoutTheLook) {
  const auto decoder = std::make_shared<CountingDecoder>();
  Picture picture(composition(30, 1), render::StreamSources::Seams{decoder, nullptr});
  picture.set_source_view("med_cam");
  EXPECT_FALSE(picture.shown()) << "setting the view draws nothing";

  // Only the texture is copied, as the seek's result is not kept across the redraw and compose
  // that follow.
  const FrameTexture second = picture.seek(frames(1)).second;
  EXPECT_EQ(picture.shown()->view_key, std::optional<std::string>("med_cam"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(picture.redraw()->second, second) << "a redraw of the same view keeps the second frame";
  EXPECT_NE(picture.compose_at(frames(2)).second, second) << "a new frame draws its own";

  picture.set_source_view(std::nullopt);
  // Clearing the view takes effect at the next draw, and a redraw of the held frame is enough to
  // drop the second texture.
  EXPECT_EQ(picture.redraw()->second, nullptr);
  EXPECT_FALSE(picture.shown()->view_key);
}

TEST(GraphicSeekIndex, OpensCachedGraphicsNearTheirFrames) {
  const Time fs = kFrame;
  const Time tolerance = kGraphicTolerance;
  struct Case {
    const char* name;
    Time r;
    Time o;
    bool renders_file;
    std::optional<std::int64_t> expected;
  };
  // The index comes from `r - o` in frames, out of ten. Without `renders_file` the time must lie
  // within the tolerance of a frame; with it, the nearest frame is taken. One frame beyond either
  // end still gives the end frame, so 10 becomes 9 but 11 gives nothing. A negative `r` gives
  // nothing, even one frame before the start.
  const Case cases[] = {
      {"on a frame", frames(3), Time{}, false, 3},
      {"within the tolerance", frames(3) + tolerance, Time{}, false, 3},
      {"just past the tolerance", frames(3) + tolerance + Time{1}, Time{}, false, std::nullopt},
      {"past it, rendered whole", frames(3) + tolerance + Time{1}, Time{}, true, 3},
      {"a unit before the first frame", frames(2) - Time{1}, frames(2), false, 0},
      {"the frame before the first", frames(1), frames(2), false, 0},
      {"before the clip", Time{-fs.flicks}, Time{}, true, std::nullopt},
      {"the frame after the last", frames(10), Time{}, false, 9},
      {"two after the last", frames(11), Time{}, true, std::nullopt},
      {"near the end, rendered whole", frames(10) - Time{fs.flicks / 3}, Time{}, true, 9},
      {"halfway goes up", frames(2) + Time{fs.flicks / 2}, Time{}, true, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(graphic_seek_index(c.r, fs, 10, c.o, c.renders_file), c.expected) << c.name;
  // Neither a zero frame duration nor a graphic without frames has an index to give.
  EXPECT_EQ(graphic_seek_index(frames(1), Time{}, 10, Time{}, true), std::nullopt);
  EXPECT_EQ(graphic_seek_index(frames(1), fs, 0, Time{}, true), std::nullopt);
}

TEST(ViewerContext, CapsTheCanvasAndFitsDecodeSizes) {
  struct Case {
    std::int64_t width;
    std::int64_t height;
    std::pair<double, double> expected;
  };
  // The cap is on area, 1920 x 1080 or 2,073,600 pixels, not on either side: 1080 x 1920 and 3840
  // x 1 pass unchanged. A larger canvas is scaled by the root of the ratio and each side taken
  // down to an even number. For 2560 x 1600 the factor is about 0.7115, giving 1821.5 x 1138.4 and
  // so 1820 x 1138. Sizes under the cap keep odd sides, as 1 x 1 does.
  const Case cases[] = {
      {3840, 2160, {1920, 1080}},
      {1080, 1920, {1080, 1920}},
      {2560, 1600, {1820, 1138}},
      {1, 1, {1, 1}},
      {0, 0, {0, 0}},
      {1919, 1081, {1918, 1080}},
      {1280, 720, {1280, 720}},
      {3840, 1, {3840, 1}},
  };
  const auto live = std::make_shared<LiveVideoOverrides>();
  for (const Case& c : cases) {
    Project project;
    project.settings.width = c.width;
    project.settings.height = c.height;
    const render::RenderContext context =
        viewer_context(std::move(project), project_folder::ProjectFolder::create("/p"), nullptr, live);
    EXPECT_EQ(context.assembler.output_size, c.expected) << c.width << " x " << c.height;
    EXPECT_TRUE(context.assembler.fit_decode_sizes);
    EXPECT_TRUE(context.assembler.prefer_proxies);
    EXPECT_EQ(context.assembler.live_overrides, live);
    EXPECT_EQ(context.assembler.format, std::nullopt);
  }
}

}  // namespace
}  // namespace corvelin::playback
