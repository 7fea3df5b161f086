/*
 * Tests that a rebuilt player carries on where the old one was, that finished graphics get their
 * frames prepared, and that building a project handles the before sound and its errors. The player
 * tests run on a fake device and a counting decoder, with host times passed in by hand, so the
 * expected positions can be computed to the sample. Their rig must first see its device accept a
 * buffer, and then a playing stamp, before the sound clock can be relied on. The build tests
 * instead run `build` on a real media file made by the ffmpeg command.
 */
#include "app/player/player.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "core/files/project_folder.h"
#include "core/model/testing/test_timeline.h"
#include "media/composition/testing/composition_test_support.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/playback/testing/playback_test_support.h"
#include "media/playback/testing/sound_test_support.h"
#include "media/render/scene/live_overrides.h"

namespace corvelin::app::player {
namespace {

using playback::testing_support::CountingDecoder;
using playback::testing_support::FakeDevice;
using playback::testing_support::frames;
using playback::testing_support::handed_until;

render::StreamSources::Seams fake_seams() { return {std::make_shared<CountingDecoder>(), nullptr}; }

// A player on a fake device whose sound output has opened.
struct PlayerRig {
  // `device` is declared before `player`, so it is already set when the player's sound output is
  // made from it.
  explicit PlayerRig(std::int64_t length)
      : device(std::make_shared<FakeDevice>()),
        player(Player::make(*playback::testing_support::composition(length), 7,
                            std::make_unique<playback::ViewerAudio>(false, device), fake_seams())) {
    pump(0);
  }

  // Retries until the device accepts a buffer, which it does once the output has opened. There is
  // no deadline here, so an output that never opens hangs the test.
  void pump(double time) {
    std::vector<float> buffer(32);
    while (!device->play(buffer, time)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // Plays device buffers heard at `time` until the sound output stamps the clock as playing.
  playback::Stamp heard(double time) {
    std::vector<float> buffer(32);
    // Two seconds of real time, unrelated to the host times given to the device.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
      // The stamp is looked at before each buffer is played, so nothing more is handed over once
      // the clock runs. The stall case below counts on that when it expects 16 samples on top of
      // its 4,800.
      auto stamp = player.transport().audio().current_stamp();
      if (stamp && stamp->playing) return *stamp;
      if (std::chrono::steady_clock::now() > until) {
        // `ASSERT_` macros can't be used in a function that returns a value, so this records the
        // failure and returns an empty stamp.
        ADD_FAILURE() << "no playing stamp";
        return {};
      }
      device->play(buffer, time);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::shared_ptr<FakeDevice> device;
  Player player;
};

// A graphic made ahead has the frames over its clip span prepared, each one-frame segment looked at once;
// once the composition is gone, a late call prepares nothing.
TEST(PlayerRenderAhead, AMadeGraphicsSpanIsPreparedWhileTheCompositionLives) {
  std::shared_ptr<const render::BuiltComposition> built = playback::testing_support::composition(10, 1, 1);
  const auto decoder = std::make_shared<CountingDecoder>();
  const auto prepare = prepare_after_graphics(built, decoder);
  prepare(frames(3), frames(2));
  // A start of frame 3 and a length of 2 ask for frames 3 and 4, in that order.
  EXPECT_EQ(decoder->asked(), (std::vector<Time>{frames(3), frames(4)}));
  // Drops the test's only strong reference; the callback holds a weak one, so the next call finds
  // nothing to lock.
  built.reset();
  prepare(frames(6), frames(2));
  EXPECT_EQ(decoder->asked().size(), 2u);
}

TEST(PlayerRebuilt, KeepsPositionRateStateAndViewAcrossTheNewComposition) {
  struct Case {
    const char* name;
    std::int64_t from;   // frame sought before the rebuild
    double rate;         // 0: paused
    std::int64_t fresh;  // frames in the new composition
    // Expected frame after the rebuild; −1 skips the check, as the reverse case does.
    std::int64_t position;
    bool playing;
    double rate_after;
  };
  const Case cases[] = {
      {"paused keeps the picture's time", 12, 0, 30, 12, false, 0},
      {"paused beyond the new end snaps to its last frame", 25, 0, 10, 9, false, 0},
      {"reverse resumes in reverse", 12, -1, 30, -1, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig(30);
    rig.player.transport().seek(frames(c.from));
    rig.player.transport().set_source_view("cam");
    // Waits for a playing stamp, so the rebuild meets a transport whose sound clock is already
    // running.
    if (c.rate != 0) {
      rig.player.transport().play_at(c.rate);
      rig.heard(100);
    }
    // Holding the old composition keeps its address from being reused, which could make the
    // comparison of pointers below fail by chance.
    const std::shared_ptr<const render::BuiltComposition> old = rig.player.composition();
    Player fresh = Player::rebuilt(
        std::move(rig.player), *playback::testing_support::composition(c.fresh), 8, [] { return 100.0; }, fake_seams());
    EXPECT_EQ(fresh.revision(), 8u);
    EXPECT_NE(fresh.composition(), old);
    EXPECT_EQ(fresh.transport().playing(), c.playing);
    if (c.playing) {
      EXPECT_EQ(fresh.transport().rate(), c.rate_after);
    }
    if (c.position >= 0) {
      EXPECT_EQ(fresh.transport().position(), frames(c.position));
    }
    EXPECT_EQ(fresh.transport().picture().source_view(), std::optional<std::string>("cam"));
    EXPECT_EQ(fresh.playhead()->load(), 0);  // the new player's playhead starts anew
  }
}

TEST(PlayerRebuilt, PlayingForwardTakesItsPositionFromTheSoundClock) {
  struct Case {
    const char* name;
    double handed;  // seconds of sound handed to the device after the first stamp
    double at;      // seconds after the first stamp that the rebuild comes
    double heard;   // samples heard by then
  };
  const Case cases[] = {
      // Whatever picture was shown last.
      {"a tenth of a second on", 0.15, 0.1, 4'800},
      // The device asks for nothing more: the sound stopped at the end of what it was handed.
      {"while the device stalls", 0.1, 2.0, 4'816},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRig rig(60);
    rig.player.transport().seek(frames(3));
    rig.player.transport().play();
    const playback::Stamp stamp = rig.heard(50);  // its buffer hands 16 samples over
    // Continues from the point the stamp's sound reaches. With 0.15 s handed over and the rebuild
    // at 0.1 s, the sound is still running; with 0.1 s handed over and the rebuild at 2 s, it
    // ended long before.
    rig.device->play_through(handed_until(stamp), stamp.host_time + c.handed);
    const double at = stamp.host_time + c.at;
    const Time expected{std::llround((static_cast<double>(stamp.position) + c.heard) * 14'700)};
    // A copy of the shared pointer, since `rebuilt` consumes the player and the counter is read
    // afterwards.
    const graphics_cache::Playhead old_playhead = rig.player.playhead();
    Player fresh = Player::rebuilt(
        std::move(rig.player), *playback::testing_support::composition(60), 2, [at] { return at; }, fake_seams());
    // The old playhead receives the exact heard time, not rounded to a frame.
    EXPECT_EQ(old_playhead->load(), expected.flicks);
    EXPECT_TRUE(fresh.transport().playing());
    EXPECT_EQ(fresh.transport().rate(), 1.0);
    const std::int64_t frame = playback::testing_support::kFrame.flicks;
    // The integer division takes the position down to the start of its frame. Ten frames last a
    // third of a second, so a frame is 23,520,000 flicks; 9,616 samples are 141,355,200 flicks,
    // which lands on frame 6 at 141,120,000.
    EXPECT_EQ(fresh.transport().position(), Time{expected.flicks / frame * frame});
  }
}

TEST(PlayerRebuilt, PlayingForwardAtTheOldEndStaysPausedOnTheLastFrame) {
  PlayerRig rig(10);
  rig.player.transport().seek(frames(9));
  rig.player.transport().play();
  const playback::Stamp stamp = rig.heard(50);
  // Playing from the last frame starts over from 0; the device is handed sound (silence past the end) beyond
  // the composition's third of a second.
  rig.device->play_through(handed_until(stamp), stamp.host_time + 0.5);
  // Long after the sound ran out: the kept position is held to the old end.
  Player fresh = Player::rebuilt(
      std::move(rig.player), *playback::testing_support::composition(10), 2, [&] { return stamp.host_time + 5; },
      fake_seams());
  // The heard time is clamped to the old duration, so the rebuild seeks there but doesn't resume.
  // The seek to the end of ten frames settles on the last one, frame 9.
  EXPECT_FALSE(fresh.transport().playing());
  EXPECT_EQ(fresh.transport().position(), frames(9));
}

// Runs `build` on a one-second clip with picture and sound. Needs an `ffmpeg` with libx264 and AAC
// on the path, and a scratch folder path without single quotes, because the shell command wraps it
// in them.
class PlayerBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string command = fmt::format(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=32x32:r=30:d=1 -f lavfi -i sine=f=440:d=1 "
        "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest '{}'",
        (folder_ / "take.mov").string());
    // A fatal failure in `SetUp` makes googletest skip the test body, so no test runs without its
    // media file.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  Project project(bool chain_on) const {
    Project p;
    p.settings.width = 32;
    p.settings.height = 32;
    MediaItem item = composition_test::video_item("med_take", "take.mov");
    item.hasAudio = true;
    item.duration = Time::from_seconds(1);
    item.width = 32;
    item.height = 32;
    p.media = {item};
    Track video;
    video.kind = TrackKind::video;
    video.id = "v";
    video.clips = {test_timeline::media_clip("clip_v", 0, 1, "med_take")};
    p.videoTracks.push_back(video);
    Track audio;
    audio.kind = TrackKind::audio;
    audio.id = "a";
    Clip sound = test_timeline::media_clip("clip_a", 0, 1, "med_take");
    sound.audio = AudioProperties{};
    VoiceChain chain;
    VoiceStep step;
    step.type = VoiceStepKind::eq;
    // The step is in the chain either way and only its switch differs, so the tests tell an active
    // chain from one that is merely present.
    step.enabled = chain_on;
    chain.steps.push_back(step);
    sound.audio->voiceChain = chain;
    audio.clips = {sound};
    p.audioTracks.push_back(audio);
    return p;
  }

  Result<render::BuiltComposition, std::string> build_of(const Project& p, BeforeSound before = {}) const {
    return build(p, project_folder::ProjectFolder::create(folder_.path()), nullptr,
                 std::make_shared<LiveVideoOverrides>(), std::move(before));
  }

  testing_support::ScratchFolder folder_{"player-build"};
};

TEST_F(PlayerBuild, AnActiveVoiceChainAddsTheBeforeSound) {
  const Result<render::BuiltComposition, std::string> on = build_of(project(true));
  ASSERT_TRUE(on) << on.error();
  EXPECT_FALSE(on->sound.empty());
  ASSERT_TRUE(on->before_sound);
  // Removing the chain changes how the sound is treated, not how many tracks are mixed.
  EXPECT_EQ(on->before_sound->size(), on->sound.size());

  const Result<render::BuiltComposition, std::string> off = build_of(project(false));
  ASSERT_TRUE(off) << off.error();
  EXPECT_FALSE(off->before_sound);
}

TEST_F(PlayerBuild, AFailingBeforeSoundLeavesOneLineAndAPlayableComposition) {
  ::testing::internal::CaptureStderr();
  const Result<render::BuiltComposition, std::string> built =
      build_of(project(true), [](Project) -> Result<std::vector<av::audio::mix::MixTrack>, std::string> {
        return unexpected(std::string("The timeline is empty."));
      });
  // Fetched before the assertions, because a failing `ASSERT_TRUE` returns early and would leave
  // standard error captured.
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(built) << built.error();
  EXPECT_FALSE(built->before_sound);
  EXPECT_GT(built->duration, Time{});
  EXPECT_NE(err.find("corvelin-app: Before's sound didn't build: The timeline is empty.\n"), std::string::npos) << err;
}

TEST_F(PlayerBuild, AnEmptyProjectGivesTheRenderErrorsSentence) {
  Project empty;
  // A valid size is set so that the missing clips are what the build fails on.
  empty.settings.width = 32;
  empty.settings.height = 32;
  const Result<render::BuiltComposition, std::string> built = build_of(empty);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), "The timeline is empty.");
}

}  // namespace
}  // namespace corvelin::app::player
