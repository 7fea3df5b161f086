#include "record/session/live.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "record/camera/made_up_camera.h"
#include "record/camera/testing/decoded_pictures.h"
#include "record/capture/preview/preview_sink.h"
#include "record/screen/testing/xvfb_fixture.h"
#include "record/session/testing/scoped_env.h"
#include "record/sound/meter.h"
#include "record/take/movie_queue.h"
#include "record/take/queue_item.h"
#include "record/take/shared_sound.h"

namespace corvelin::record::session {
namespace {

using namespace std::chrono_literals;

// Polls about once a millisecond for up to ten seconds. The condition is tested before the clock,
// so one that already holds returns at once, and one that never holds gives false instead of
// hanging the run.
bool soon(const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Takes every picture offered and counts them.
class CountingPreview final : public PreviewSink {
 public:
  std::atomic<int> offered{0};
  // Answering true at any time means no picture is held back for the preview's rate.
  bool due(Time) override { return true; }
  void offer_nv12(std::uint32_t, std::uint32_t, Time, std::span<const std::uint8_t>, std::size_t,
                  std::span<const std::uint8_t>, std::size_t) override {
    ++offered;
  }
  void offer_bgra(std::uint32_t, std::uint32_t, Time, std::span<const std::uint8_t>, std::size_t) override {
    ++offered;
  }
};

// Small made-up cameras whose id names their rate: "cam-30000/1001", "cam-25/1"; any other id isn't connected.
Result<CameraParts, std::string> rated_camera(const DeviceChoice& choice) {
  // Default and None hold no Device, so they get the same refusal as an unknown id.
  const auto* device = std::get_if<device_choice::Device>(&choice);
  if (device == nullptr || !device->id.starts_with("cam-")) {
    return unexpected(std::string("That camera isn't connected."));
  }
  // For "cam-30000/1001" the rest is "30000/1001" and the slash is at 5, giving 30000 and 1001. An
  // id with the prefix must go on in this form, as stoll throws on text that isn't a number.
  const std::string rate = device->id.substr(4);
  const auto slash = rate.find('/');
  const std::int64_t num = std::stoll(rate.substr(0, slash));
  const std::int64_t den = std::stoll(rate.substr(slash + 1));
  // Each call builds a new feed, so an unchanged feed pointer in a test means the hub didn't open
  // the camera again.
  return CameraParts{device->id, std::make_shared<camera::MadeUpCameraFeed>(160, 120, num, den), 160, 120, {num, den}};
}

class LiveHub : public screen::XvfbClientTest {
 protected:
  void SetUp() override {
    XvfbClientTest::SetUp();
    // A skip or fatal failure in the base SetUp only leaves that function, so it has to be asked
    // about here before the display is used.
    if (IsSkipped() || HasFatalFailure()) return;
    PlatformOpener opener = PlatformOpener::defaults();
    // Naming the X display also makes through_portal() false, so the tests read X11 even when run
    // inside a Wayland session.
    opener.x_display = display();
    LiveSeams seams;
    seams.preview = [this](std::uint32_t max_side, double max_rate) {
      auto preview = std::make_shared<CountingPreview>();
      previews.push_back({max_side, max_rate});
      return preview;
    };
    // The answer is fixed, so no test depends on the encoders of the machine it runs on; only the
    // size and rate asked about are kept.
    seams.encoder = [this](std::uint32_t width, std::uint32_t height, double rate) {
      probes.push_back({width, height, rate});
      return screen::ScreenEncoderFacts{false, "software"};
    };
    seams.camera = rated_camera;
    live = std::make_unique<Live>(std::move(opener), std::move(seams));
  }

  Choice choice(DeviceChoice camera, DeviceChoice mic = device_choice::None{}) const {
    return Choice{screen_choice::Display{display_id}, std::move(camera), std::move(mic), false};
  }

  std::vector<std::pair<std::uint32_t, double>> previews;
  std::vector<std::tuple<std::uint32_t, std::uint32_t, double>> probes;
  // Declared after the two lists so that it is destroyed before them: its preview and encoder
  // steps write into them through the fixture.
  std::unique_ptr<Live> live;
};

TEST_F(LiveHub, TheSameChoiceKeepsEveryFeed) {
  const Choice all = choice(device_choice::Device{"cam-30/1"}, device_choice::Device{"corvelin-made-up-mic-speech"});
  live->update(all, true, true, true);
  EXPECT_TRUE(live->failures().empty());
  ASSERT_TRUE(live->camera() && live->mic() && live->screen());
  const auto* camera_feed = live->camera()->feed.get();
  const auto* sound = live->mic()->sound.get();
  const auto* screen_feed = live->screen()->feed.get();
  // Three feeds but two previews, since sound has no pictures to show. The comparison also fixes
  // the order in which they are made.
  EXPECT_EQ(previews, (std::vector<std::pair<std::uint32_t, double>>{{1920, 30}, {1920, 15}}));
  EXPECT_EQ(live->mic()->name, "Made-up mic (speech)");
  EXPECT_EQ(live->screen()->rate, 30);
  EXPECT_EQ(live->screen()->encoder, (screen::ScreenEncoderFacts{false, "software"}));

  live->update(all, true, true, true);
  EXPECT_TRUE(live->failures().empty());
  EXPECT_EQ(live->camera()->feed.get(), camera_feed);
  EXPECT_EQ(live->mic()->sound.get(), sound);
  EXPECT_EQ(live->screen()->feed.get(), screen_feed);
  EXPECT_EQ(previews.size(), 2u) << "no preview was made again";
  EXPECT_EQ(probes.size(), 1u);

  // The meter and the voice tap hear the live microphone.
  std::atomic<int> heard{0};
  // The tap counts into a local variable by reference, so it has to be taken off before the test
  // body ends; the hub itself lives on until the fixture is torn down.
  live->set_voice_tap(std::make_shared<const std::function<void(std::span<const float>, Time)>>(
      [&](std::span<const float>, Time) { ++heard; }));
  // Both are awaited together because the first blocks may arrive before the meter has a reading.
  EXPECT_TRUE(soon([&] { return heard > 3 && live->mic()->meter->reading(); }));
  live->set_voice_tap(nullptr);

  // Not wanted any more: closed, and a choice of none opens nothing and fails nothing.
  live->update(all, false, false, false);
  EXPECT_FALSE(live->camera() || live->mic() || live->screen());
  live->update(Choice{}, true, true, true);
  EXPECT_FALSE(live->camera() || live->mic() || live->screen());
  EXPECT_TRUE(live->failures().empty());
}

TEST_F(LiveHub, ACameraChangeClosesAndOpensInOneCallAndAFailureLeavesNone) {
  live->update(choice(device_choice::Device{"cam-30/1"}), false, true, false);
  // Holding the first feed keeps its address taken, so the comparison after the change can't be
  // fooled by a new feed landing in the same place.
  const auto first = live->camera()->feed;
  live->update(choice(device_choice::Device{"cam-24/1"}), false, true, false);
  ASSERT_TRUE(live->camera());
  EXPECT_NE(live->camera()->feed, first);
  EXPECT_EQ(live->camera()->rate, (FrameRate{24, 1}));
  EXPECT_TRUE(live->failures().empty());

  // The camera at 24 was live until here. The failed change leaves no camera at all instead of
  // falling back to it.
  live->update(choice(device_choice::Device{"gone"}, device_choice::Device{"no such microphone"}), true, true, true);
  EXPECT_FALSE(live->camera());
  EXPECT_FALSE(live->mic());
  EXPECT_TRUE(live->screen()) << "the other feeds are handled all the same";
  const std::vector<std::pair<Device, std::string>> failures = {
      {Device::camera, "That camera isn't connected."}, {Device::microphone, "That microphone isn't connected."}};
  // The whole list is compared, so the camera's failure has to come before the microphone's.
  EXPECT_EQ(live->failures(), failures);
  // All three are wanted, but this choice has neither camera nor microphone, so neither is there
  // to fail.
  live->update(choice(device_choice::None{}), true, true, true);
  EXPECT_TRUE(live->failures().empty()) << "each update starts a fresh list";
}

TEST_F(LiveHub, TheScreenReopensOnlyWhenTheCameraRateMovesMoreThanAThousandth) {
  const Choice ntsc = choice(device_choice::Device{"cam-30000/1001"});
  live->update(ntsc, true, true, false);
  ASSERT_TRUE(live->screen());
  // The screen takes over the camera's exact fraction, about 29.97003, not a rounded 30.
  EXPECT_DOUBLE_EQ(live->screen()->rate, 30000.0 / 1001.0);
  const auto at_ntsc = live->screen()->feed;

  // 29.97003 against 29.97003: the same; 2997/100 is 0.00003 away: still the same.
  live->update(choice(device_choice::Device{"cam-2997/100"}), true, true, false);
  EXPECT_EQ(live->screen()->feed, at_ntsc);

  live->update(choice(device_choice::Device{"cam-25/1"}), true, true, false);
  ASSERT_TRUE(live->screen());
  EXPECT_NE(live->screen()->feed, at_ntsc);
  EXPECT_EQ(live->screen()->rate, 25.0);
  // The three updates so far asked for two distinct rates, 29.97 and 25, at one screen size.
  EXPECT_EQ(probes.size(), 2u) << "one probe per size and rate";
  EXPECT_EQ(std::get<2>(probes.back()), 25.0);

  // Back to a rate probed before: no probe again.
  live->update(choice(device_choice::Device{"cam-30000/1001"}), true, true, false);
  // Probe answers are remembered but feeds aren't: going back to the old rate opens a new feed,
  // even though the test still holds the old one.
  EXPECT_NE(live->screen()->feed, at_ntsc);
  EXPECT_EQ(probes.size(), 2u);
  EXPECT_EQ(live->encoders().size(), 2u);

  // Without the camera the screen goes to 30.
  live->update(choice(device_choice::None{}), true, true, false);
  // From 29.97003 to 30 is a step of about 0.03, well past the margin, so the screen reopens here
  // too.
  EXPECT_EQ(live->screen()->rate, 30.0);

  const LiveOpener lending = live->opener();
  const Choice screen_only = choice(device_choice::None{});
  // The lent opener uses the same margin against the live 30: 0.0005 away still shares the screen,
  // 0.01 away doesn't.
  EXPECT_TRUE(lending.shares(screen_only, 30.0005).screen);
  EXPECT_FALSE(lending.shares(screen_only, 30.01).screen);
  // The window carries the display's own number, which shows that the kind of choice has to match
  // as well as the id.
  EXPECT_FALSE(lending.shares(Choice{screen_choice::Window{display_id}, {}, {}, false}, 30).screen);
  // The margin is an absolute 0.001, not a share of the rate: measured against 25, both gaps would
  // be far below a thousandth. The values sit on either side of the limit, so rounding doesn't
  // decide the result.
  EXPECT_TRUE(same_rate(25.0, 25.0009));
  EXPECT_FALSE(same_rate(25.0, 25.0011));
}

TEST_F(LiveHub, KeptOutWindowsAreStoredWithoutAScreenAndReachTheNextOne) {
  EXPECT_TRUE(live->keep_out({71, 72}));
  EXPECT_FALSE(live->screen());
  EXPECT_EQ(live->platform_opener().kept_out->copy(), (std::vector<std::uint32_t>{71, 72}));
  EXPECT_EQ(live->opener().opener.kept_out->copy(), (std::vector<std::uint32_t>{71, 72})) << "lent openers share it";
  live->update(choice(device_choice::None{}), true, false, false);
  ASSERT_TRUE(live->screen());
  EXPECT_TRUE(live->keep_out({73}));
  // The new list replaces 71 and 72 instead of joining them.
  EXPECT_EQ(live->opener().opener.kept_out->copy(), std::vector<std::uint32_t>{73});
}

TEST_F(LiveHub, FactsComeFromTheLiveFeedsThatAreChosen) {
  const Choice chosen = choice(device_choice::Device{"cam-25/1"}, device_choice::Device{"corvelin-made-up-mic-empty"});
  live->update(chosen, true, true, true);
  const auto facts = live->facts(chosen);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->camera, (CameraFacts{"cam-25/1", {160, 120}, {25, 1}}));
  EXPECT_EQ(facts->mic, "Microphone") << "the microphone's name is the assumed one";
  ASSERT_TRUE(facts->screen);
  EXPECT_EQ(facts->screen->identifier, std::to_string(display_id));
  EXPECT_EQ(facts->screen->size, (Size{1920, 1080}));

  // Neither the window nor the default camera is what's live, so the facts fall back to assumed
  // ones, with an empty identifier for the screen.
  const Choice other = Choice{screen_choice::Window{5}, device_choice::Default{}, device_choice::None{}, false};
  const auto assumed = live->facts(other);
  ASSERT_TRUE(assumed);
  EXPECT_EQ(assumed->camera->name, "Camera");
  EXPECT_EQ(assumed->screen->identifier, "");
  EXPECT_EQ(live->facts(Choice{}), std::nullopt);
}

TEST_F(LiveHub, ALentOpenerBorrowsWhatIsLiveAndOpensTheRestAnew) {
  const Choice chosen = choice(device_choice::Device{"cam-30/1"}, device_choice::Device{"corvelin-made-up-mic-speech"});
  live->update(chosen, false, true, true);
  const LiveOpener lending = live->opener();
  // The screen wasn't wanted in the update, so only the camera and the microphone can be lent.
  EXPECT_EQ(lending.shares(chosen, 30), (Shares{true, false, true}));

  LiveOpener opener = live->opener();
  auto other = opener.mic(device_choice::Device{"corvelin-made-up-mic-silent"});
  ASSERT_TRUE(other);
  EXPECT_EQ(other->name, "Made-up mic (silent)");
  auto borrowed = opener.mic(chosen.mic);
  ASSERT_TRUE(borrowed);
  EXPECT_EQ(borrowed->name, "Made-up mic (speech)");
  // Dropping the borrowed source must end only the borrowing; the relay checked below still has no
  // end.
  borrowed->source.reset();
  other->source.reset();
  ASSERT_TRUE(live->mic());
  EXPECT_FALSE(live->mic()->sound->relay()->end()) << "the live microphone keeps running";

  const auto clock = std::make_shared<HostClock>();
  auto screen = opener.screen(chosen.screen, clock, 30);
  ASSERT_TRUE(screen) << screen.error() << " (not live: opened anew)";
  EXPECT_EQ(screen->width, 1920u);

  // The second call checks that closing a closed hub does no harm, here while a lent opener and a
  // screen opened through it still exist.
  live->close();
  live->close();
  EXPECT_FALSE(live->camera() || live->mic() || live->screen());
}

TEST_F(LiveHub, ATakeBorrowingTheLiveCameraGetsConsecutivePictures) {
  const Choice chosen = choice(device_choice::Device{"cam-30/1"});
  live->update(chosen, false, true, false);
  ASSERT_TRUE(live->camera());
  LiveOpener opener = live->opener();
  const auto clock = std::make_shared<HostClock>();
  auto camera = opener.camera(chosen.camera, clock);
  ASSERT_TRUE(camera) << camera.error();
  EXPECT_EQ(camera->name, "cam-30/1");

  auto queue = std::make_shared<MovieQueue>(clock, 1000, 1000);
  ASSERT_TRUE(camera->source->start(queue));
  // Pictures a busy machine's encoder could not take are shed, not queued: twelve queued ones are waited for.
  ASSERT_TRUE(soon([&] {
    const auto counts = queue->counts();
    // With 15 offered and 3 shed, 12 are in the queue. Waiting on the offered count alone could
    // leave too few to check.
    return counts.pictures_offered - counts.pictures_shed >= 12;
  }));
  // Stopped before the queue is emptied, so the loop below isn't chasing a source that still adds
  // pictures.
  camera->source->stop();
  EXPECT_FALSE(live->camera()->feed->gone()) << "the preview keeps the feed";

  std::vector<queue_item::Picture> pictures;
  for (;;) {
    // With no waiting time, the first answer that isn't an item ends the loop. Items other than
    // pictures are taken out and passed over.
    auto taken = queue->take_next(0ms);
    auto* item = std::get_if<QueueItem>(&taken);
    if (item == nullptr) break;
    if (auto* picture = std::get_if<queue_item::Picture>(item)) pictures.push_back(std::move(*picture));
  }
  // More than twelve is fine, since pictures can still arrive between the wait and the stop.
  ASSERT_GE(pictures.size(), 12u);
  std::vector<const av::EncodedSample*> samples;
  for (const auto& picture : pictures) samples.push_back(&picture.sample);
  const auto decoded = camera::decode_luma(samples);
  // Decoded pictures are matched to their queue items by index below, so one missing would pair
  // the rest with the wrong shed counts.
  ASSERT_EQ(decoded.size(), pictures.size());
  // Each picture follows the one before, or says how many were shed in between.
  std::uint64_t expected = camera::painted_number(decoded[0]);
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    // If the last picture was number 7 and this one reports 2 shed before it, it must be number
    // 10.
    if (i > 0) expected += 1 + pictures[i].shed_before;
    EXPECT_EQ(camera::painted_number(decoded[i]), expected) << i;
  }
}

}  // namespace
}  // namespace corvelin::record::session
