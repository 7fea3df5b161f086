/*
 * Drives the viewer's screen and its live preview through whole presents, with host clock,
 * window-frame count and presented hook held by the test. A report given to the hook only waits in
 * a list; the next present takes it and matches it by number with what was drawn. Hence the tests
 * go present, hook, present, and look at the aim, offsets and timing lists after the last one. The
 * screen tests feed it a fake frame source, while the preview tests use a real paused transport,
 * since a preview is tied to the exact texture that transport has on show.
 */
#include "app/player/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <limits>
#include <memory>
#include <vector>

#include "media/image/backend/backend.h"
#include "media/image/context.h"
#include "media/playback/testing/playback_test_support.h"
#include "media/playback/testing/sound_test_support.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace corvelin::app::player {
namespace {

constexpr double kFrame30 = 1.0 / 30;

// An RGBA8 frame of one colour, as the engine leaves it.
playback::FrameTexture solid_frame(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> pixel) {
  image::Backend& backend = image::Context::shared().backend();
  playback::FrameTexture texture = backend.make_texture(width, height, image::TextureFormat::rgba8);
  std::vector<std::uint8_t> bytes(std::size_t{width} * height * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 4) std::copy(pixel.begin(), pixel.end(), bytes.begin() + at);
  backend.write(*texture, bytes, std::size_t{width} * 4);
  return texture;
}

// A transport stand-in: the picture to show, whether the clock chose it, the feed generation and the sound clock.
struct FakeFrameSource final : FrameSource {
  playback::Transport::Frame frame_for(double display_time) override {
    asked.push_back(display_time);
    return {shown, generation, playing};
  }
  const playback::Clock& clock() const override { return sound; }

  // Sets the sound clock. `position` counts samples, 48'000 to the second, so 480'000 at host time
  // 5 means 10 s of sound heard at that moment. From there the clock runs on with host time and
  // reads 10.01 s at 5.01, unless the samples handed over run out first: with 240 of them it stops
  // at 10.005 s. The infinite default sets no such end.
  void stamp(std::int64_t position, double host_time, std::uint64_t feed, double played = 0,
             double handed = std::numeric_limits<double>::infinity()) {
    playback::Stamp s;
    s.position = position;
    s.played = played;
    s.host_time = host_time;
    s.generation = feed;
    s.playing = true;
    s.handed = handed;
    sound.write(s);
  }

  playback::Shown shown;
  std::uint64_t generation = 1;
  bool playing = true;
  playback::Clock sound;
  std::vector<double> asked;
};

// A screen whose clock, frame counter and presented hook the test holds.
struct ScreenRig {
  // The screen installs its handler while it is being constructed, which writes to `hook`, so
  // `screen` must stay the last member declared. The lambdas hold `this`, so a rig must not be
  // moved or copied. Each clock reading takes the next scripted time; once the script is empty the
  // last time repeats.
  ScreenRig()
      : screen([this] { return drawn; }, [this](PresentedHandler h) { hook = std::move(h); },
               [this] {
                 if (script.empty()) return clock;
                 clock = script.front();
                 script.pop_front();
                 return clock;
               }) {
    source.shown.frame = solid_frame(4, 2, {10, 20, 30, 255});
    source.shown.time = Time{10 * Time::per_second};
  }

  // Presents as window frame `number` (the renderer's count before it is `number` − 1).
  av::libav::Frame present(std::uint64_t number) {
    drawn = number - 1;
    return screen.present(source);
  }

  std::uint64_t drawn = 0;
  double clock = 1.0;
  std::deque<double> script;
  PresentedHandler hook;
  FakeFrameSource source;
  Screen screen;
};

// Each case draws window frame 5 and then reports one frame. A usable time teaches the aim even
// when paused or after the feed restarted, but an offset also needs a picture chosen by the
// playing clock and a stamp of the same feed generation. A time of 0 or NaN teaches nothing, yet
// still uses up the entry of frame 5; a report for 99 leaves that entry waiting.
TEST(Screen, PresentedReportsTeachTheAimAndMeasureOnlyWhatTheyMay) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    bool playing;
    std::uint64_t reported;  // the window frame the report names; 5 is the one drawn
    double presented;        // host seconds
    std::uint64_t stamp_generation;
    std::uint64_t aim_count;
    std::size_t offsets;
    bool entry_left;
    double handed = std::numeric_limits<double>::infinity();  // samples its buffer handed to the device
    double offset = 0.01;                                     // seconds: 10.01 s heard, the picture of 10 s
  };
  const Case cases[] = {
      {"a playing frame", true, 5, 5.01, 1, 1, 1, false},
      {"never reached the display", true, 5, 0, 1, 0, 0, false},
      {"a time that means nothing", true, 5, nan, 1, 0, 0, false},
      {"a number nothing was drawn under", true, 99, 5.01, 1, 0, 0, true},
      {"paused", false, 5, 5.01, 1, 1, 0, false},
      {"the feed restarted since", true, 5, 5.01, 2, 1, 0, false},
      // The picture stands for the sound that was handed over, not for time that went by in a stall.
      {"the device stalled after 5 ms of sound", true, 5, 5.01, 1, 1, 1, false, 240, 0.005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenRig rig;
    rig.source.playing = c.playing;
    rig.present(5);
    ASSERT_TRUE(rig.screen.painted().contains(5));
    rig.source.stamp(480'000, 5.0, c.stamp_generation, 0, c.handed);  // 10 s heard from host time 5
    rig.hook(c.reported, c.presented);
    // The report has no effect until this present takes the list.
    rig.present(6);
    EXPECT_EQ(rig.screen.aim().count(), c.aim_count);
    EXPECT_EQ(rig.screen.av_offsets().size(), c.offsets);
    EXPECT_EQ(rig.screen.painted().contains(5), c.entry_left);
    if (c.offsets == 1) {
      EXPECT_NEAR(rig.screen.av_offsets()[0], c.offset, 1e-9);
    }
  }
}

// One picture stays up for window frames 1 to 3. Each report gives an offset, 10, 20 and 30 ms,
// but only the first counts as the moment the picture became new. Four presents leave three gaps
// between them, while a single new picture has no earlier one to measure a frame interval from.
TEST(Screen, APictureShownInSeveralWindowFramesCountsOnceAsNew) {
  ScreenRig rig;
  rig.source.stamp(480'000, 5.0, 1);
  rig.script = {1.000, 1.001, 1.010, 1.011, 1.020, 1.021};
  for (std::uint64_t n = 1; n <= 3; ++n) {
    rig.present(n);
    rig.hook(n, 5.0 + 0.01 * static_cast<double>(n));
  }
  rig.present(4);
  EXPECT_EQ(rig.screen.av_offsets().size(), 3u);
  EXPECT_EQ(rig.screen.first_offsets().size(), 1u);
  EXPECT_EQ(rig.screen.present_intervals().size(), 3u);
  EXPECT_TRUE(rig.screen.frame_intervals().empty());
  EXPECT_EQ(rig.screen.draw_times().size(), 1u);
  EXPECT_EQ(rig.screen.frame_summary(kFrame30), std::nullopt);  // present intervals alone say nothing
}

// The clock stands still here, so a wrongly kept interval would be 0 long but would still be
// counted in the list. Frame 3 must find no earlier playing present to measure from, although
// frame 1 was one. Draw times are not cleared by the pause: those from both sides of it remain. No
// report arrives, so there are no offsets.
TEST(Screen, APauseClearsThePacingSoTheNextPlayAddsNoInterval) {
  ScreenRig rig;
  rig.present(1);
  rig.source.playing = false;
  rig.present(2);
  rig.source.playing = true;
  rig.source.shown.time = Time{11 * Time::per_second};
  rig.present(3);
  EXPECT_TRUE(rig.screen.present_intervals().empty());
  EXPECT_TRUE(rig.screen.frame_intervals().empty());
  EXPECT_EQ(rig.screen.draw_times().size(), 2u);
  EXPECT_TRUE(rig.screen.av_offsets().empty());
}

// Nothing is ever reported here, so only the age limit removes entries. With 299 as the newest,
// frame 59 is exactly 240 behind and goes, while 60 is 239 behind and stays; frame 300 is added
// after that.
TEST(Screen, PaintedFramesFallAway240WindowFramesBehind) {
  ScreenRig rig;
  for (std::uint64_t n = 1; n <= 300; ++n) rig.present(n);
  // The prune at the start of the last present saw 299 as the newest.
  EXPECT_EQ(rig.screen.painted().begin()->first, 60u);
  EXPECT_EQ(rig.screen.painted().rbegin()->first, 300u);
}

// The steps build on each other, so their order matters: each is compared with what the step
// before left on screen. The count of retired buffers tells whether a drawing took place, as a
// present without one keeps the current buffer.
TEST(Screen, RedrawsOnlyWhenThePictureOrTheSplitChanged) {
  ScreenRig rig;
  EXPECT_EQ(rig.screen.read_picture(), std::nullopt);
  av::libav::Frame first = rig.present(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 4);

  struct Step {
    const char* name;
    bool new_image;
    bool split;
    double split_at;
    bool has_before;
    bool drawn;
  };
  const Step steps[] = {
      {"nothing changed", false, false, 0.5, false, false},
      {"a split without a before picture is no split", false, true, 0.5, false, false},
      {"a before picture makes the split real", false, true, 0.5, true, true},
      {"the same split", false, true, 0.5, true, false},
      {"the split moved", false, true, 0.25, true, true},
      {"a new picture", true, true, 0.25, true, true},
      {"split off", false, false, 0.25, true, true},
  };
  std::uint64_t n = 2;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.new_image) rig.source.shown.frame = solid_frame(4, 2, {1, 2, 3, 255});
    // The before picture is made anew only when it appears or goes away. Steps that keep it pass
    // the same texture, so a redraw there comes from the column that changed.
    if (s.has_before != (rig.source.shown.second != nullptr))
      rig.source.shown.second = s.has_before ? solid_frame(4, 2, {200, 0, 0, 255}) : nullptr;
    rig.screen.split = s.split;
    rig.screen.split_at = s.split_at;
    EXPECT_TRUE(rig.present(n++));
    EXPECT_EQ(rig.screen.retired(), s.drawn ? 1u : 0u);  // a drawing retires the buffer it replaced
    rig.present(n++);                                    // unchanged: no drawing, and what was retired is released
    EXPECT_EQ(rig.screen.retired(), 0u);
  }
}

// The 4 x 2 buffer can't hold the new picture, but it is retired rather than released at once,
// because the UI may still show it. The buffers are BGRA, so the three unequal colour values
// reveal a missing swap: it would read 30, 20, 10. The size of 72 bytes shows that the rows read
// back carry no padding.
TEST(Screen, ANewPictureSizeMakesANewPoolAndReadsBackRedFirst) {
  ScreenRig rig;
  rig.present(1);
  rig.source.shown.frame = solid_frame(6, 3, {10, 20, 30, 255});  // red 10, green 20, blue 30
  av::libav::Frame shown = rig.present(2);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 6);
  EXPECT_EQ(rig.screen.retired(), 1u);
  const std::optional<Screen::Picture> picture = rig.screen.read_picture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 6u);
  EXPECT_EQ(picture->height, 3u);
  ASSERT_EQ(picture->rgba.size(), 6u * 3 * 4);
  EXPECT_EQ(std::vector<std::uint8_t>(picture->rgba.begin(), picture->rgba.begin() + 4),
            (std::vector<std::uint8_t>{10, 20, 30, 255}));
}

// Renders are timed from end to end: 41, 58, 43 and 37 ms, so p50 is 43, the upper of the two
// middle values. New pictures end at 1.002, 1.101 and 1.144, which gives 99 and 43 ms, and took 2,
// 1 and 4 ms to draw. The four offsets, sorted, are -40, 10, 20 and 70 ms, of which two lie within
// one frame. The repeat's 20 ms is left out of the first-shown figures.
TEST(Screen, SummariesGiveTheirExactLines) {
  ScreenRig rig;
  EXPECT_EQ(rig.screen.av_summary(kFrame30), std::nullopt);
  EXPECT_EQ(rig.screen.frame_summary(kFrame30), std::nullopt);
  // Each present reads the clock when it starts and when it ends; the second and the fifth repeat a picture.
  rig.script = {1.000, 1.002, 1.040, 1.043, 1.100, 1.101, 1.140, 1.144, 1.180, 1.181};
  rig.source.stamp(480'000, 5.0, 1);
  // Offsets of 10 ms (the picture of 10 s, then again at 20 ms), −40 ms and 70 ms.
  const std::array<std::pair<double, double>, 4> shows = {{{10.0, 5.010}, {10.0, 5.020}, {10.1, 5.060}, {10.2, 5.270}}};
  std::uint64_t n = 1;
  for (const auto& [frame_time, presented] : shows) {
    rig.source.shown.time = Time::from_seconds(frame_time);
    rig.source.shown.frame = solid_frame(4, 2, {static_cast<std::uint8_t>(n), 0, 0, 255});
    // A null picture leaves the buffer on screen as it is, but the present is still noted under
    // its window-frame number, so its report yields the 20 ms offset.
    if (n == 2) rig.source.shown.frame = nullptr;  // a repeat of the picture of 10 s
    rig.present(n);
    rig.hook(n, presented);
    ++n;
  }
  // Takes the report of the fourth picture, which would otherwise be missing from both offset
  // lists.
  rig.present(n);
  EXPECT_EQ(rig.screen.av_summary(kFrame30, 3),
            "4 frames measured, picture behind sound p50 20.0 / p95 70.0 ms, 50.00 % within one frame; a new frame "
            "first shows p05 -40.0 / p50 10.0 / p95 70.0 ms behind its sound; the sound server ran out of sound 3 "
            "times");
  EXPECT_EQ(rig.screen.frame_summary(kFrame30),
            "3 new frames while playing, one every p50 99.0 / p95 99.0 / p99 99.0 ms, 1 over 50 ms; drawing one took "
            "p50 2.0 / p95 4.0 ms; a render every p50 43.0 / p95 58.0 ms");
  EXPECT_EQ(rig.screen.frame_summary(kFrame30), std::nullopt);
  EXPECT_TRUE(rig.screen.av_summary(kFrame30));  // the offsets stay
}

// At 30 fps the span runs from -33.33 to 66.67 ms, and each pair of cases sits just inside and
// just outside one end. The picture is that of 10.1 s rather than 10 s, so that even the negative
// offsets are reported after the stamp's host time: -33.3 ms becomes 5.0667, when 10.0667 s is
// heard.
TEST(Screen, OneFrameAt30FpsSpansMinusOneToTwoFrames) {
  const std::array<std::pair<double, const char*>, 4> cases = {
      {{-33.3, "100.00 %"}, {-33.4, "0.00 %"}, {66.6, "100.00 %"}, {66.7, "0.00 %"}}};
  for (const auto& [ms, share] : cases) {
    SCOPED_TRACE(ms);
    ScreenRig rig;
    rig.source.stamp(480'000, 5.0, 1);
    rig.source.shown.time = Time::from_seconds(10.1);
    rig.present(1);
    rig.hook(1, 5.0 + (ms + 100) / 1000);
    rig.present(2);
    const std::optional<std::string> summary = rig.screen.av_summary(kFrame30);
    ASSERT_TRUE(summary);
    // The leading comma is needed because "0.00 %" is also the tail of "100.00 %"; without it a
    // full share would pass for none.
    EXPECT_NE(summary->find(std::string(", ") + share + " within"), std::string::npos) << *summary;
  }
}

// A paused transport over a made-up composition, its frame at 3 shown.
struct PreviewRig {
  // The transport is built from the `composition` member, which must therefore be declared before
  // it.
  PreviewRig()
      : composition(playback::testing_support::composition(30, 1)),
        transport(
            composition,
            std::make_unique<playback::ViewerAudio>(false, std::make_shared<playback::testing_support::FakeDevice>()),
            render::StreamSources::Seams{std::make_shared<playback::testing_support::CountingDecoder>(), nullptr}) {}

  // Needs a seek first, as there is no frame to dereference before one.
  const playback::Shown& shown() const { return *transport.picture().shown(); }

  std::shared_ptr<const render::BuiltComposition> composition;
  playback::Transport transport;
  Preview preview;
};

// Follows one preview through its states: wished for, out, back and outdated. A wish with no frame
// on show is dropped, while a wish made during a draw is kept for the next start. What decides
// whether a result is shown is the texture it was drawn over, not its time: a redraw at the same
// time already outdates it.
TEST(Preview, OneDrawAtATimeShownOnlyOverTheFrameItWasDrawnOver) {
  PreviewRig rig;
  rig.preview.want();
  EXPECT_FALSE(rig.preview.start(rig.transport, rig.composition)) << "nothing on show yet";
  EXPECT_FALSE(rig.preview.pending()) << "the wish goes with it";

  (void)rig.transport.seek(playback::testing_support::frames(3));
  EXPECT_FALSE(rig.preview.start(rig.transport, rig.composition)) << "not wanted";
  rig.preview.want();
  std::optional<PreviewDraw> draw = rig.preview.start(rig.transport, rig.composition);
  ASSERT_TRUE(draw);
  EXPECT_EQ(draw->over.frame, rig.shown().frame);
  EXPECT_EQ(draw->held.time, rig.shown().time);
  rig.preview.want();
  EXPECT_FALSE(rig.preview.start(rig.transport, rig.composition)) << "one is out";
  EXPECT_TRUE(rig.preview.pending());
  EXPECT_EQ(rig.preview.over(rig.shown()), nullptr);

  playback::Shown drawn = draw->run();
  EXPECT_EQ(drawn.time, rig.shown().time);
  EXPECT_NE(drawn.frame, rig.shown().frame);
  // Kept for the comparison below, since `drawn` is moved from on the next line.
  const playback::FrameTexture texture = drawn.frame;
  rig.preview.finish(draw->over.frame, std::move(drawn));
  ASSERT_NE(rig.preview.over(rig.shown()), nullptr);
  EXPECT_EQ(rig.preview.over(rig.shown())->frame, texture);
  EXPECT_EQ(rig.preview.on_show(rig.transport), rig.preview.over(rig.shown()));
  // The one compose counted is that of the seek.
  EXPECT_EQ(rig.transport.picture().composed(), 1u) << "the preview composes nothing on the transport";

  // The wish made while the first was out starts now.
  std::optional<PreviewDraw> second = rig.preview.start(rig.transport, rig.composition);
  ASSERT_TRUE(second);
  EXPECT_TRUE(rig.preview.pending());

  // A frame drawn at once, or a seek, replaces whatever comes back later over the frame before.
  (void)rig.transport.redraw();
  EXPECT_EQ(rig.preview.over(rig.shown()), nullptr);
  EXPECT_EQ(rig.preview.on_show(rig.transport), &rig.shown());
  // The outdated result is not shown, but finishing it still frees the one slot; otherwise the
  // third draw could not start.
  rig.preview.finish(second->over.frame, second->run());
  EXPECT_EQ(rig.preview.over(rig.shown()), nullptr) << "drawn over a frame no longer shown";
  rig.preview.want();
  std::optional<PreviewDraw> third = rig.preview.start(rig.transport, rig.composition);
  ASSERT_TRUE(third);
  rig.preview.finish(third->over.frame, third->run());
  ASSERT_NE(rig.preview.over(rig.shown()), nullptr);
  (void)rig.transport.seek(playback::testing_support::frames(5));
  EXPECT_EQ(rig.preview.over(rig.shown()), nullptr);

  // The screen shows the preview in the transport's place, and a start over forgets it.
  Screen screen([] { return std::uint64_t{0}; }, [](PresentedHandler) {});
  rig.preview.want();
  std::optional<PreviewDraw> fourth = rig.preview.start(rig.transport, rig.composition);
  ASSERT_TRUE(fourth);
  // The copy is taken while the draw is out, so it is the screen's preview that gets the result.
  // The rig's own preview goes on counting that draw as out.
  screen.preview = rig.preview;
  screen.preview.finish(fourth->over.frame, fourth->run());
  EXPECT_TRUE(screen.present(rig.transport));
  ASSERT_TRUE(screen.read_picture());
  EXPECT_NE(screen.preview.over(rig.shown()), nullptr);
  screen.start_over();
  EXPECT_EQ(screen.preview.over(rig.shown()), nullptr);
  EXPECT_FALSE(screen.preview.pending());
}

// The new picture's BGRA copy is made with the draw, off the UI thread: the screen shows that very buffer, and
// its bytes are those the screen makes of the same frame itself.
TEST(Preview, APictureMadeWithTheDrawIsShownAsItIs) {
  // Two screens get the same drawn frame, one without and one with the ready-made picture, and
  // must end up with equal pixels.
  PreviewRig rig;
  (void)rig.transport.seek(playback::testing_support::frames(3));
  rig.preview.want();
  std::optional<PreviewDraw> draw = rig.preview.start(rig.transport, rig.composition);
  ASSERT_TRUE(draw);
  playback::Shown drawn = draw->run();
  std::shared_ptr<AVFrame> picture = draw->picture(drawn);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width, static_cast<int>(drawn.frame->width()));
  ASSERT_EQ(picture->height, static_cast<int>(drawn.frame->height()));

  Screen own([] { return std::uint64_t{0}; }, [](PresentedHandler) {});
  own.preview = rig.preview;
  own.preview.finish(draw->over.frame, drawn);
  const av::libav::Frame expected = own.present(rig.transport);
  ASSERT_TRUE(expected);
  EXPECT_NE(expected->data[0], picture->data[0]) << "without a picture the screen draws its own";

  Screen screen([] { return std::uint64_t{0}; }, [](PresentedHandler) {});
  screen.preview = rig.preview;
  screen.preview.finish(draw->over.frame, drawn, picture);
  const av::libav::Frame shown = screen.present(rig.transport);
  ASSERT_TRUE(shown);
  // The screen holds another reference to the same buffer, so the addresses match although the
  // frames are different objects.
  EXPECT_EQ(shown->data[0], picture->data[0]);
  // Four bytes per pixel. Rows are compared one by one because the two buffers may be padded to
  // different line sizes, and padding bytes mean nothing.
  const auto row = static_cast<std::size_t>(picture->width) * 4;
  for (int y = 0; y < picture->height; ++y) {
    SCOPED_TRACE(y);
    const std::uint8_t* want = expected->data[0] + static_cast<std::ptrdiff_t>(y) * expected->linesize[0];
    const std::uint8_t* got = shown->data[0] + static_cast<std::ptrdiff_t>(y) * shown->linesize[0];
    EXPECT_EQ(std::vector<std::uint8_t>(got, got + row), std::vector<std::uint8_t>(want, want + row));
  }
  ASSERT_TRUE(screen.read_picture());
  EXPECT_EQ(screen.read_picture()->rgba, own.read_picture()->rgba);

  // Once the transport's own frame is back on show, the screen draws that one again.
  (void)rig.transport.redraw();
  // The redraw put a new texture on show, so the preview no longer applies, and its picture must
  // go with it.
  const av::libav::Frame after = screen.present(rig.transport);
  ASSERT_TRUE(after);
  EXPECT_NE(after->data[0], picture->data[0]);
}

}  // namespace
}  // namespace corvelin::app::player
