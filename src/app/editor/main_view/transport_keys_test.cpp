/*
 * Checks the transport keys on a real transport that runs over a fake sound device and a counting
 * decoder. A table seeks to a frame, presses keys in turn and compares whether the transport
 * plays, its rate and its position. Two further tests cover a shown frame that differs from the
 * position, and the last frame's time for zero and negative durations.
 */
#include "app/editor/main_view/transport_keys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "media/playback/testing/playback_test_support.h"
#include "media/playback/testing/sound_test_support.h"
#include "media/playback/transport.h"

namespace corvelin::app::editor {
namespace {

using playback::testing_support::composition;
using playback::testing_support::CountingDecoder;
using playback::testing_support::FakeDevice;
using playback::testing_support::frames;
using playback::testing_support::kFrame;

constexpr std::int64_t kLength = 30;  // frames

// A transport over a fake sound device, 30 frames long.
struct Player {
  Player()
      : device(std::make_shared<FakeDevice>()),
        transport(composition(kLength, 1), std::make_unique<playback::ViewerAudio>(false, device),
                  render::StreamSources::Seams{std::make_shared<CountingDecoder>(), nullptr}) {
    // Tries again every millisecond until the device's play returns true, so no test presses a key
    // before that. The wait has no time limit.
    std::vector<float> buffer(32);
    while (!device->play(buffer, 0)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  // Passes no shown frame, so the keys step from the transport's own position. The namespace is
  // spelled out because this member hides the free function of the same name.
  void press(TransportKey key) {
    editor::press(key, PlayerKeys{transport, std::nullopt, kFrame, frames(kLength), render_ahead});
  }

  // Declared before the transport, since members are initialised in this order and the transport's
  // initialiser uses the device.
  std::shared_ptr<FakeDevice> device;
  playback::Transport transport;
  std::atomic<std::int64_t> render_ahead{-1};
};

TEST(TransportKeys, EachKeyFromWhereTheTransportStands) {
  using K = TransportKey;
  struct Case {
    const char* what;
    std::int64_t from;    // frame
    std::vector<K> keys;  // pressed in turn
    bool playing;
    double rate;            // when playing
    std::int64_t position;  // frame
  };
  // Frames count from 0, so the last of the 30 is 29: a step right from there asks for 30 and is
  // held at 29.
  const std::vector<Case> cases = {
      {"l twice stays at 1", 5, {K::shuttle_forward, K::shuttle_forward}, true, 1.0, 5},
      {"j after l plays backward", 5, {K::shuttle_forward, K::shuttle_back}, true, -1.0, 5},
      {"j twice stays at -1", 5, {K::shuttle_back, K::shuttle_back}, true, -1.0, 5},
      {"j at 0 stays stopped", 0, {K::shuttle_back}, false, 0, 0},
      {"l at the last frame plays from the start", kLength - 1, {K::shuttle_forward}, true, 1.0, 0},
      {"k stops where it is", 5, {K::shuttle_forward, K::stop}, false, 0, 5},
      {"left at 0 stays at 0", 0, {K::frame_back}, false, 0, 0},
      {"left steps one frame back", 5, {K::frame_back}, false, 0, 4},
      {"right steps one frame on", 5, {K::frame_forward}, false, 0, 6},
      {"right at the last frame stays there", kLength - 1, {K::frame_forward}, false, 0, kLength - 1},
      {"right pauses playback first", 5, {K::shuttle_forward, K::frame_forward}, false, 0, 6},
      {"home", 12, {K::shuttle_forward, K::go_to_start}, false, 0, 0},
      {"end goes to the last frame's start", 3, {K::go_to_end}, false, 0, kLength - 1},
  };
  for (const Case& c : cases) {
    // A new player for each row, so no rate or position carries over from the row before.
    Player player;
    player.transport.seek(frames(c.from));
    for (K key : c.keys) player.press(key);
    EXPECT_EQ(player.transport.playing(), c.playing) << c.what;
    // Stopped rows hold a rate of 0 only to fill the field; it is not compared.
    if (c.playing) {
      EXPECT_EQ(player.transport.rate(), c.rate) << c.what;
    }
    EXPECT_EQ(player.transport.position(), frames(c.position)) << c.what;
  }
}

// The two times differ so that the result tells which one was used: a step from the shown frame 9
// lands on 10, one from the position would land on 6. The cell holds 9 and not 10 because it is
// stored before the step.
TEST(TransportKeys, TheShownFrameIsThePlayheadAndGoesToTheRenderAhead) {
  Player player;
  player.transport.seek(frames(5));
  // The player shows frame 9 while the transport's position still says 5.
  press(TransportKey::frame_forward,
        PlayerKeys{player.transport, frames(9), kFrame, frames(kLength), player.render_ahead});
  EXPECT_EQ(player.render_ahead.load(), frames(9).flicks);
  EXPECT_EQ(player.transport.position(), frames(10));
}

TEST(TransportKeys, LastFrameTime) {
  EXPECT_EQ(last_frame_time(frames(30), kFrame), frames(29));
  EXPECT_EQ(last_frame_time(Time{}, kFrame), Time{});
  // A frame duration below two flicks counts as one, so nothing divides by zero.
  EXPECT_EQ(last_frame_time(Time{10}, Time{0}), Time{9});
  // A negative duration is raised to 0 and a negative frame duration counts as one flick, which
  // gives 0.
  EXPECT_EQ(last_frame_time(Time{-5}, Time{-3}), Time{});
}

}  // namespace
}  // namespace corvelin::app::editor
