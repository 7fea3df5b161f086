/*
 * Drives a Transport by hand and checks the frame, position, rate and sound generation it reports.
 * Rig joins the transport to a fake sound device; a test hands over buffers stamped with host
 * times of its own choosing, then asks frame_for about a display time near those stamps. A play
 * therefore goes in a fixed order: play, heard for the first playing stamp, play_until to hand
 * over enough sound, then frame_for. Expected frames follow from 30 frames a second, so 0.1 s of
 * sound moves the picture by 3 frames.
 */
#include "media/playback/transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "media/playback/testing/playback_test_support.h"
#include "media/playback/testing/sound_test_support.h"

namespace corvelin::playback {
namespace {

using testing_support::composition;
using testing_support::CountingDecoder;
using testing_support::FakeDevice;
using testing_support::frames;
using testing_support::handed_until;

struct Rig {
  explicit Rig(std::int64_t length = 30)
      : device(std::make_shared<FakeDevice>()),
        transport(composition(length, 1), std::make_unique<ViewerAudio>(false, device),
                  render::StreamSources::Seams{std::make_shared<CountingDecoder>(), nullptr}) {
    // Offers buffers until the device takes one, so that a test's first call doesn't run ahead of
    // the device's start.
    std::vector<float> buffer(32);
    while (!device->play(buffer, 0)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // Hands the device's sound over without a break from the current stamp's buffer on, until host time `until`.
  void play_until(double until) {
    const std::optional<Stamp> stamp = transport.audio().current_stamp();
    // A failed ASSERT leaves this helper alone; the calling test goes on after it.
    ASSERT_TRUE(stamp && stamp->playing);
    // Starting at the end of the stamped buffer keeps the sound free of a gap or an overlap, which
    // would shift the frames expected later.
    device->play_through(handed_until(*stamp), until);
  }

  // Plays device buffers heard at `time` until the sound output stamps the clock as playing.
  Stamp heard(double time) {
    // Each try uses the same `time`, so the stamp's host time doesn't depend on how many buffers
    // it took. The two-second limit is real time and turns a sound that never starts into a
    // failure instead of a hang; the empty stamp returned then lets the test run to its end.
    std::vector<float> buffer(32);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      auto stamp = transport.audio().current_stamp();
      if (stamp && stamp->playing) return *stamp;
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "no playing stamp";
        return {};
      }
      device->play(buffer, time);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Declared before the transport, because members are initialised in this order and the
  // transport's initialiser reads the device.
  std::shared_ptr<FakeDevice> device;
  Transport transport;
};

TEST(Transport, PlaysEveryRateAtNormalSpeedInItsDirection) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::int64_t from;  // frame
    double first;       // 0: start paused
    double rate;
    bool playing;
    double rate_after;
    std::int64_t position;  // frame
    bool new_generation;
  };
  // Frame 29 is the last of the rig's 30. A rate that pauses or is refused leaves the earlier rate
  // in place: 0 after playing backward still reports -1, and backward at frame 0 still reports 1.
  const Case cases[] = {
      {"2 plays forward, on the primed feed", 10, 0, 2.0, true, 1.0, 10, false},
      {"-0.5 plays backward", 10, 0, -0.5, true, -1.0, 10, true},
      {"2 again while playing forward", 10, 1.0, 2.0, true, 1.0, 10, false},
      {"NaN while playing pauses", 10, 1.0, nan, false, 1.0, 10, true},
      {"0 while playing pauses", 10, -1.0, 0, false, -1.0, 10, true},
      {"NaN while paused does nothing", 10, 0, nan, false, 1.0, 10, false},
      {"infinity while paused does nothing", 10, 0, INFINITY, false, 1.0, 10, false},
      {"backward at 0 stays paused", 0, 0, -1.0, false, 1.0, 0, false},
      {"forward at the last frame rewinds", 29, 0, 1.0, true, 1.0, 0, true},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.transport.seek(frames(c.from));
    if (c.first != 0) rig.transport.play_at(c.first);
    // Read after the seek and the first play, so that a change counts for the second play_at
    // alone.
    const std::uint64_t generation = rig.transport.audio().generation();
    rig.transport.play_at(c.rate);
    EXPECT_EQ(rig.transport.playing(), c.playing) << c.name;
    EXPECT_EQ(rig.transport.rate(), c.rate_after) << c.name;
    EXPECT_EQ(rig.transport.position(), frames(c.position)) << c.name;
    EXPECT_EQ(rig.transport.audio().generation() != generation, c.new_generation) << c.name;
  }
}

TEST(Transport, SeeksSnapToFrameStarts) {
  Rig rig;
  // Half a frame past frame 7 must go down to 7, not to the nearest start. The other two cases lie
  // outside the composition and end at its first and last frames.
  const Time half{testing_support::kFrame.flicks / 2};
  const std::pair<Time, Time> cases[] = {
      {Time{-5 * Time::per_second}, Time{}},
      {frames(7) + half, frames(7)},
      {Time{60 * Time::per_second}, frames(29)},
  };
  for (const auto& [to, expected] : cases) {
    rig.transport.seek(to);
    EXPECT_EQ(rig.transport.position(), expected);
    EXPECT_EQ(rig.transport.picture().shown()->time, expected);
    EXPECT_EQ(rig.transport.audio().fed_position(), expected) << "the sound is primed at the playhead";
  }
  // With no frames at all there is still a frame 0 to show, so a seek and a frame_for need no
  // special case.
  Rig empty(0);
  empty.transport.seek(Time{5 * Time::per_second});
  EXPECT_EQ(empty.transport.position(), Time{});
  EXPECT_EQ(empty.transport.frame_for(1).shown.time, Time{});
}

TEST(Transport, ThePictureFollowsTheClockAndStopsAtTheEnds) {
  Rig rig;
  rig.transport.seek(frames(20));
  rig.transport.play();
  // Before the sound has started, the frame at the playhead.
  auto early = rig.transport.frame_for(100);
  EXPECT_FALSE(early.clocked);
  EXPECT_EQ(early.shown.time, frames(20));

  const Stamp stamp = rig.heard(100);
  // The stamp counts samples at 48 kHz: frame 20 is two thirds of a second, or sample 32,000.
  EXPECT_EQ(stamp.position, frames(20).flicks / Time::per_sample_48k);
  // 99.9 comes before the first sound is heard at 100, so the clock can't choose the frame yet.
  auto before_heard = rig.transport.frame_for(99.9);
  EXPECT_FALSE(before_heard.clocked);
  // Sound has to be handed over past the display time asked next, since the picture doesn't go
  // beyond the end of the sound. At 100.1, 0.1 s has been heard: frame 20 + 3 = 23.
  rig.play_until(100.2);
  auto clocked = rig.transport.frame_for(100.1);
  EXPECT_TRUE(clocked.clocked);
  EXPECT_EQ(clocked.shown.time, frames(23));
  EXPECT_EQ(clocked.generation, rig.transport.audio().generation());

  rig.play_until(110);
  auto ended = rig.transport.frame_for(110);
  EXPECT_FALSE(ended.clocked);
  EXPECT_FALSE(rig.transport.playing());
  EXPECT_EQ(rig.transport.position(), frames(29));
  EXPECT_EQ(ended.shown.time, frames(29));

  rig.transport.play_at(-1);
  EXPECT_TRUE(rig.transport.playing());
  const Stamp back = rig.heard(200);
  EXPECT_TRUE(back.reverse);
  rig.play_until(200.2);
  // Backward from frame 29, 0.1 s of sound gives 29 - 3 = 26.
  EXPECT_EQ(rig.transport.frame_for(200.1).shown.time, frames(26));
  rig.play_until(210);
  // The result isn't needed, but the call is: frame_for is where the transport finds that the
  // sound has reached the end and stops playing.
  rig.transport.frame_for(210);
  EXPECT_FALSE(rig.transport.playing());
  EXPECT_EQ(rig.transport.position(), Time{});
}

// The device stops asking for sound for a second and a half (a paused sound server, a starved callback), then
// asks again from where it stopped: the picture holds at the end of the sound it was handed, never steps back,
// and goes on from there.
TEST(Transport, AStalledDeviceHoldsThePictureWhereItsSoundEnds) {
  Rig rig(600);
  rig.transport.play();
  rig.heard(100);
  rig.play_until(101);  // one second handed over: frame 30 is the last one under sound
  EXPECT_EQ(rig.transport.frame_for(100.5).shown.time, frames(15));
  for (const double display : {101.0, 101.5, 102.0, 102.5}) {
    const Transport::Frame held = rig.transport.frame_for(display);
    EXPECT_TRUE(held.clocked) << display;
    EXPECT_EQ(held.shown.time, frames(30)) << display;
  }

  // The device is back: its first buffer is heard a little after the display time asked next.
  std::vector<float> buffer(2 * 480);
  rig.device->play(buffer, 102.6);
  // Counting back from the new stamp, 0.05 s before the end of the first second would be 0.95 s,
  // which is frame 28. The picture has already shown frame 30 and must stay there.
  EXPECT_EQ(rig.transport.frame_for(102.55).shown.time, frames(30)) << "not back to the sound's count from then";
  rig.play_until(103);
  // 0.1 s after the sound came back at 102.6: 30 + 3 = 33. The stall itself adds nothing.
  EXPECT_EQ(rig.transport.frame_for(102.7).shown.time, frames(33)) << "on from where it held";
  EXPECT_TRUE(rig.transport.playing());
}

TEST(Transport, StampsOfAnEarlierGenerationAreIgnored) {
  Rig rig;
  rig.transport.play();
  rig.heard(100);
  EXPECT_TRUE(rig.transport.frame_for(100.2).clocked);
  rig.transport.seek(frames(10));
  EXPECT_TRUE(rig.transport.playing());
  // Read against the stamp from before the seek, 100.5 would give a clocked frame. The seek began
  // a new generation that has no sound heard yet, so the target stays on show.
  auto after_seek = rig.transport.frame_for(100.5);
  EXPECT_FALSE(after_seek.clocked);
  EXPECT_EQ(after_seek.shown.time, frames(10));
  rig.heard(101);
  rig.play_until(101.2);
  auto resumed = rig.transport.frame_for(101.1);
  EXPECT_TRUE(resumed.clocked);
  EXPECT_EQ(resumed.shown.time, frames(13));
}

TEST(Transport, ADragForwardComposesFromTheRunningStreamsAndAJumpSeeks) {
  Rig rig(200);
  rig.transport.seek(frames(10));
  const struct {
    const char* name;
    std::int64_t to;  // frame, at 30 fps
    bool seeks;
  } steps[] = {{"a step forward", 16, false},
               {"the same frame again", 16, false},
               {"2 s ahead, still read ahead", 76, false},
               {"a step back", 70, true},
               {"more than 2 s ahead", 140, true}};
  // The steps share one rig, and each is measured from the frame the step before it showed. From
  // 16 to 76 is 60 frames, exactly the two seconds the streams reach; from 70 to 140 is 70 frames
  // and goes past it.
  for (const auto& s : steps) {
    const std::uint64_t seeks = rig.transport.picture().seeks();
    rig.transport.scrub(frames(s.to));
    EXPECT_EQ(rig.transport.frame_for(1).shown.time, frames(s.to)) << s.name;
    EXPECT_EQ(rig.transport.picture().seeks(), seeks + (s.seeks ? 1 : 0)) << s.name;
  }
}

TEST(Transport, ScrubsSilentlyAndShowsTheTargetOnTheNextFrame) {
  Rig rig;
  rig.transport.play();
  rig.transport.scrub(frames(12) + Time{5});
  EXPECT_FALSE(rig.transport.playing());
  EXPECT_EQ(rig.transport.pending_scrub(), frames(12));
  // Read after the first scrub, which had a running play to stop; from here on a scrub must leave
  // the generation alone.
  const std::uint64_t generation = rig.transport.audio().generation();
  rig.transport.scrub(frames(14));
  EXPECT_EQ(rig.transport.audio().generation(), generation) << "scrubbing makes no sound";

  auto shown = rig.transport.frame_for(1);
  EXPECT_EQ(shown.shown.time, frames(14));
  EXPECT_FALSE(rig.transport.pending_scrub());
  EXPECT_EQ(rig.transport.position(), frames(14));

  rig.transport.end_scrub();  // nothing pending: the sound is primed at the playhead
  EXPECT_EQ(rig.transport.audio().fed_position(), frames(14));
  EXPECT_EQ(rig.transport.audio().feed_state(), FeedState::forward);
  const std::uint64_t primed = rig.transport.audio().generation();
  // The sound is already primed at the playhead, so a second end_scrub must not start it afresh.
  rig.transport.end_scrub();
  EXPECT_EQ(rig.transport.audio().generation(), primed);

  rig.transport.scrub(frames(3));
  rig.transport.end_scrub();
  // No frame_for came between, so end_scrub itself has to show the pending target.
  EXPECT_EQ(rig.transport.picture().shown()->time, frames(3));
  EXPECT_EQ(rig.transport.audio().fed_position(), frames(3));
}

// The wait from a play to its first sound heard: none before any play, and none again until a new play's sound
// begins. The device here hears its first playing buffer 0.4 s after the press.
TEST(Transport, TellsHowLongAPlayTookToBeHeard) {
  Rig rig;
  EXPECT_EQ(rig.transport.play_start_wait(), std::nullopt);
  // The second pass checks that a new play clears the wait left by the first.
  for (int play = 0; play < 2; ++play) {
    const double pressed = host_now();
    rig.transport.play();
    EXPECT_EQ(rig.transport.play_start_wait(), std::nullopt);
    const Stamp stamp = rig.heard(pressed + 0.4);
    rig.transport.frame_for(stamp.host_time);
    ASSERT_TRUE(rig.transport.play_start_wait()) << play;
    // The margin covers the time between reading `pressed` here and the transport's own reading of
    // the clock inside play.
    EXPECT_NEAR(*rig.transport.play_start_wait(), 0.4, 0.05) << play;
    rig.transport.pause();
  }
}

TEST(Transport, HandsTheSoundOutputOn) {
  Rig rig;
  rig.transport.play();
  // The rig's transport is moved from here and must not be used again in this test.
  auto audio = Transport::into_audio(std::move(rig.transport));
  EXPECT_FALSE(audio->playing());
  EXPECT_EQ(audio->feed_state(), FeedState::none);
}

}  // namespace
}  // namespace corvelin::playback
