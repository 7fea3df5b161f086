/*
 * Checks how the screen source turns captured pictures and still notices into a queue of encoded
 * pictures, and what its helpers decide about settings, encoder choice and the mailbox. The
 * ScreenSource tests build a SourceRig: a hand-driven screen feeds the source, a scripted encoder
 * records what it is handed, and a manual clock sets the time. Encoded pictures and stills end up
 * in the MovieQueue, which QueueWatch gathers as strings. The test and the encoder session share
 * one EncoderScript, guarded by its mutex. The last test captures a real X screen, encodes it with
 * libx264 and compares the decoded colours.
 */
#include "record/screen/screen_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

#include <fmt/format.h>

#include "core/overloaded.h"
#include "media/io/encode/avcodec_session.h"
#include "record/camera/testing/decoded_pictures.h"
#include "record/capture/encoder/testing/jumping_start_clock.h"
#include "record/screen/nv12.h"
#include "record/screen/testing/hand_screen.h"
#include "record/screen/testing/xvfb_fixture.h"
#include "record/take/testing/manual_take_clock.h"
#include "record/take/testing/test_samples.h"

namespace corvelin::record::screen {
namespace {

using namespace std::chrono_literals;

Time at_ms(std::int64_t ms) { return Time{ms * Time::per_millisecond}; }

TEST(ScreenEncoderSettings, RatesSizesAndDurations) {
  struct Case {
    std::uint32_t width, height;
    double rate;
    std::int64_t bit_rate, key_interval, duration;
  };
  // The first two rows come to three bits a pixel whatever the rate: 1920 * 1080 * 3 = 6,220,800.
  // At 640 by 480 that would be 921,600, so the expected value is a floor of 2,000,000. A second
  // is 705,600,000 flicks, hence 23,520,000 at 30 pictures a second. At a rate of 0.5 the duration
  // stops at one second instead of two, and the key interval is 1 rather than a fraction.
  const Case cases[] = {
      {3024, 1964, 30, 17'817'408, 30, 23'520'000},
      {1920, 1080, 60, 6'220'800, 60, 11'760'000},
      {640, 480, 30, 2'000'000, 30, 23'520'000},
      {640, 480, 0.5, 2'000'000, 1, 705'600'000},
  };
  for (const Case& c : cases) {
    ScreenSourceOptions options;
    options.rate = c.rate;
    const auto settings = screen_encoder_settings(c.width, c.height, options);
    EXPECT_EQ(settings.average_bit_rate, c.bit_rate) << c.width;
    EXPECT_EQ(settings.max_key_frame_interval, c.key_interval) << c.width;
    EXPECT_EQ(screen_picture_duration(c.rate).flicks, c.duration) << c.width;
    EXPECT_EQ(settings.codec, av::VideoCodec::h264);
    EXPECT_TRUE(settings.real_time);
    EXPECT_EQ(settings.allow_frame_reordering, false);
    EXPECT_EQ(settings.colour, av::ColourTagNames::bt709());
  }
  // A bit rate given in the options replaces the computed one, even when it lies below the
  // 2,000,000 that small pictures get in the table above.
  ScreenSourceOptions given;
  given.bit_rate = 1'000'000;
  EXPECT_EQ(screen_encoder_settings(1920, 1080, given).average_bit_rate, 1'000'000);
}

// A session that only says whether it runs on hardware: the card's up to a longest side, software beyond it
// (or always, on a machine without one).
class ProbedSession final : public av::EncoderSession {
 public:
  explicit ProbedSession(bool hardware) : hardware_(hardware) {}
  Result<void, av::EncodeStatus> encode_frame(const DecodedFrame&, Time, Time) override { return {}; }
  void complete_frames() override {}
  void invalidate() override {}
  void force_key_frame() override {}
  std::optional<bool> uses_hardware() override { return hardware_; }
  std::optional<std::string> encoder_name() override { return hardware_ ? "card" : "software"; }
  Result<void, av::EncodeStatus> encode_pixel_buffer(const av::platform::PixelBuffer&, Time, Time) override {
    return {};
  }

 private:
  bool hardware_;
};

TEST(ScreenEncoderProbe, ASizeIsTooLargeOnlyForAHardwareEncoderThatTakesSmallerPictures) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> card_side;  // the longest side the card takes; none without a card
    std::uint32_t width, height;
    ScreenEncoderFacts facts;
  };
  // At 5120 by 2880 the second and fourth rows both get a software session, so one session of that
  // size can't tell them apart. Only a session for a smaller picture shows whether there is a card
  // that the size was too much for, which is what the last fact reports.
  const Case cases[] = {
      {"no card, a small window", std::nullopt, 300, 300, {false, "software", false}},
      {"no card, a large display", std::nullopt, 5120, 2880, {false, "software", false}},
      {"a card that takes the display", 4096, 3840, 2160, {true, "card", false}},
      {"a card that doesn't", 4096, 5120, 2880, {false, "software", true}},
  };
  for (const Case& c : cases) {
    const SessionMaker sessions =
        [side = c.card_side](const av::EncoderSettings& settings,
                             av::OutputCallback) -> Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus> {
      // The longer side decides, so an upright display is judged like a wide one: 3840 by 2160
      // fits a card side of 4096, 5120 by 2880 doesn't. Without a card side the answer is software
      // for any size.
      const bool card = side && std::max(settings.width, settings.height) <= *side;
      return std::unique_ptr<av::EncoderSession>(new ProbedSession(card));
    };
    const auto facts = screen_encoder(c.width, c.height, 30, sessions);
    ASSERT_TRUE(facts) << c.name;
    EXPECT_EQ(*facts, c.facts) << c.name;
  }
}

TEST(ScreenSourceMailbox, KeepsTheNewestPicturesAndStills) {
  // The mailbox holds three pictures here. Five arrive at 0 to 4 ms, so those at 0 and 1 are shed
  // and 2 is the oldest left. Each picture is 4 by 4 at four bytes a pixel, which gives rows of 16
  // bytes and 64 bytes in all.
  ScreenSourceShared shared(3);
  std::vector<std::uint8_t> pixels(4 * 4 * 4, 0);
  for (int i = 0; i < 5; ++i) shared.frame_pixels(4, 4, at_ms(i), pixels.data(), pixels.size(), 16);
  // Stills have a limit of their own, 64. Of the 70 sent at 100 to 169 ms the first six go, so the
  // oldest one left is at 106.
  for (int i = 0; i < 70; ++i) shared.still(at_ms(100 + i));
  const std::lock_guard lock(shared.mailbox_mutex);
  ASSERT_EQ(shared.mailbox.captured.size(), 3u);
  EXPECT_EQ(shared.mailbox.captured.front().time, at_ms(2)) << "the oldest were dropped";
  EXPECT_EQ(shared.mailbox.shed, 2u);
  EXPECT_EQ(shared.mailbox.newest, at_ms(4));
  ASSERT_EQ(shared.mailbox.stills.size(), 64u);
  EXPECT_EQ(shared.mailbox.stills.front(), at_ms(106));
  EXPECT_EQ(shared.mailbox.spare.size(), 1u) << "a dropped picture's buffer waits for reuse";
}

// What the scripted encoder was handed, and whether its outputs come at once or wait for the test.
struct EncoderScript {
  struct Call {
    Time presentation;
    bool key = false;
    PixelLayout layout = PixelLayout::bgra;
    std::uint32_t width = 0, height = 0;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Call> calls;
  std::vector<std::string> events;
  bool hold_outputs = false;
  std::vector<std::function<void()>> held;
  std::optional<av::EncodeStatus> no_session;
  bool maker_stalled = false;

  // The condition runs with the mutex held, so it must read the fields directly: calling encoded()
  // in it would lock the same mutex twice. Recording a call is what notifies here; adding to
  // events doesn't, so a wait on events alone could sleep until its limit. On a timeout the result
  // is whatever the condition says at that moment.
  bool wait(const std::function<bool(EncoderScript&)>& condition, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return condition(*this); });
  }
  std::size_t encoded() {
    const std::lock_guard lock(mutex);
    return calls.size();
  }
  // Ends the holding and runs the held outputs in the order they were encoded. They are swapped
  // out first and run without the mutex, so an output callback can't block against a thread that
  // is waiting to enter encode_frame.
  void release_outputs() {
    std::vector<std::function<void()>> outputs;
    {
      const std::lock_guard lock(mutex);
      hold_outputs = false;
      outputs.swap(held);
    }
    for (auto& output : outputs) output();
  }
};

// Encoder session that logs calls in the shared script and answers with made-up test pictures. It
// marks a picture as key only after force_key_frame, so the first picture of a stream carries no
// key mark, unlike with a real encoder.
class ScriptedScreenSession final : public av::EncoderSession {
 public:
  ScriptedScreenSession(std::shared_ptr<EncoderScript> script, av::OutputCallback output)
      : script_(std::move(script)), output_(std::move(output)) {}

  Result<void, av::EncodeStatus> encode_frame(const DecodedFrame& frame, Time presentation, Time duration) override {
    // Taking the flag and clearing it in one step makes a forced key frame apply to one picture
    // only. The flag isn't covered by the script's mutex, so force_key_frame and encode_frame must
    // not run at the same time.
    const bool key = std::exchange(key_, false);
    // The lambda holds its own copies and doesn't refer to the session, because a held output may
    // run long after this call has returned.
    auto emit = [output = output_, presentation, duration, key] {
      (*output)(test_picture(presentation, duration, key));
    };
    std::unique_lock lock(script_->mutex);
    script_->calls.push_back({presentation, key, frame.layout, frame.width, frame.height});
    script_->changed.notify_all();
    if (script_->hold_outputs) {
      script_->held.push_back(std::move(emit));
      return {};
    }
    // The call is already logged and announced, so the output can go out without the mutex. A test
    // woken by the call may therefore look at the queue before the picture has reached it, which
    // is why the queue is polled separately.
    lock.unlock();
    emit();
    return {};
  }
  void complete_frames() override {
    // This has to come before the lock, since release_outputs takes the same mutex. It also means
    // that "complete" is logged after the held pictures have been handed out.
    script_->release_outputs();
    const std::lock_guard lock(script_->mutex);
    script_->events.push_back("complete");
  }
  void invalidate() override {
    const std::lock_guard lock(script_->mutex);
    script_->events.push_back("invalidate");
  }
  void force_key_frame() override { key_ = true; }
  std::optional<bool> uses_hardware() override { return false; }
  std::optional<std::string> encoder_name() override { return "scripted"; }
  Result<void, av::EncodeStatus> encode_pixel_buffer(const av::platform::PixelBuffer&, Time, Time) override {
    return unexpected(av::kInvalidParameter);
  }

 private:
  std::shared_ptr<EncoderScript> script_;
  av::OutputCallback output_;
  bool key_ = false;
};

// Makes sessions that follow the script. The maker first waits, without a limit of its own, while
// maker_stalled is set, then fails with no_session if that holds a status. Whoever clears
// maker_stalled must also notify changed, or the maker sleeps on.
SessionMaker scripted(std::shared_ptr<EncoderScript> script) {
  return [script](const av::EncoderSettings&,
                  av::OutputCallback output) -> Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus> {
    std::unique_lock lock(script->mutex);
    script->changed.wait(lock, [&] { return !script->maker_stalled; });
    if (script->no_session) return unexpected(*script->no_session);
    return std::unique_ptr<av::EncoderSession>(new ScriptedScreenSession(script, std::move(output)));
  };
}

// Times are divided down to whole milliseconds, so a forced key picture at 3040 ms reads "picture
// 3040 key", and an end without a reason reads "ended -".
std::string item_text(const QueueItem& item) {
  return std::visit(
      Overloaded{
          [](const queue_item::Picture& p) {
            return fmt::format("picture {}{}", p.time.flicks / Time::per_millisecond, p.key ? " key" : "");
          },
          [](const queue_item::Still& s) { return fmt::format("still {}", s.time.flicks / Time::per_millisecond); },
          [](const queue_item::Ended& e) { return "ended " + e.reason.value_or("-"); },
          [](const queue_item::Sound&) { return std::string("sound"); }},
      item);
}

// The queue's items as text, once the condition holds on them (gathered as they come).
struct QueueWatch {
  std::shared_ptr<MovieQueue> queue;
  std::vector<std::string> seen;

  // Polls every 2 ms and adds what it finds to seen, which is kept between calls, so a later
  // condition also sees the items gathered earlier. The queue is read before the condition is
  // tested, so even a limit of 0 ms looks at it once.
  bool until(const std::function<bool(const std::vector<std::string>&)>& condition,
             std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (const auto& item : queue_items(*queue)) seen.push_back(item_text(item));
      if (condition(seen)) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(2ms);
    }
  }
};

// The members are built in the order they are declared: the queue needs the clock, and the watch
// needs the queue. The source comes last and so is destroyed first, while the objects it works
// with are still there.
struct SourceRig {
  std::shared_ptr<EncoderScript> script = std::make_shared<EncoderScript>();
  std::shared_ptr<HandScreen> screen = std::make_shared<HandScreen>();
  std::shared_ptr<ManualTakeClock> clock = std::make_shared<ManualTakeClock>(at_ms(1000));
  std::shared_ptr<MovieQueue> queue = std::make_shared<MovieQueue>(clock, 100, 100);
  QueueWatch watch{queue, {}};
  std::unique_ptr<ScreenSource> source;

  explicit SourceRig(ScreenSourceOptions options = {}, std::shared_ptr<StartClock> start_clock = nullptr) {
    // The rate is fixed whatever the caller's options say. One step is then 33.3 ms, which the key
    // frame test's clock times depend on.
    options.rate = 30;
    source = ScreenSource::with_feed(screen, 64, 48, options, clock, {scripted(script), std::move(start_clock)});
  }
  void picture(std::int64_t ms, std::uint32_t width = 64, std::uint32_t height = 48) {
    screen->picture(width, height, at_ms(ms));
  }
};

TEST(ScreenSource, AStillScreenIsEncodedOnceAndThenToldAsStills) {
  SourceRig rig;
  ASSERT_TRUE(rig.source->start(rig.queue));
  {
    const std::lock_guard lock(rig.script->mutex);
    // Held from before the first picture, so the picture counts as submitted but not yet encoded
    // when the two stills arrive.
    rig.script->hold_outputs = true;
  }
  rig.picture(1000);
  rig.screen->receiver->still(at_ms(1100));
  rig.screen->receiver->still(at_ms(1200));
  ASSERT_TRUE(rig.script->wait([](EncoderScript& s) { return s.calls.size() == 1; }));
  // Gives a still that wrongly overtakes the picture time to reach the queue; without the pause
  // the check for emptiness could pass too early.
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(rig.watch.until([](const auto& seen) { return seen.empty(); }, 0ms))
      << "a still waits for the pictures submitted before it";
  rig.script->release_outputs();
  ASSERT_TRUE(rig.watch.until([](const auto& seen) { return seen.size() >= 2; }));
  // The two stills are told as one, the newest: 1200 already says that nothing changed at 1100.
  EXPECT_EQ(rig.watch.seen, (std::vector<std::string>{"picture 1000", "still 1200"}));
  rig.source->stop();
  EXPECT_EQ(rig.script->encoded(), 1u) << "nothing new was drawn";
  EXPECT_EQ(rig.script->events, (std::vector<std::string>{"complete", "invalidate"}));
}

TEST(ScreenSource, StillsBetweenPicturesComeJustBeforeTheNextOne) {
  SourceRig rig;
  ASSERT_TRUE(rig.source->start(rig.queue));
  rig.picture(1000);
  // The picture must have been encoded before the still at 900 ms is sent, so that the still
  // really is older than what the encoder has had.
  ASSERT_TRUE(rig.script->wait([](EncoderScript& s) { return s.calls.size() == 1; }));
  rig.screen->receiver->still(at_ms(900));  // covered by the picture already encoded
  rig.screen->receiver->still(at_ms(1500));
  rig.picture(2000);
  rig.picture(2000);  // the same time again: a millisecond later
  ASSERT_TRUE(rig.watch.until([](const auto& seen) { return seen.size() >= 4; }));
  // The still at 900 is gone, the one at 1500 sits between its neighbours, and the second picture
  // at 2000 moves to 2001, so the times in the queue keep rising.
  EXPECT_EQ(rig.watch.seen, (std::vector<std::string>{"picture 1000", "still 1500", "picture 2000", "picture 2001"}));
  rig.source->stop();
}

TEST(ScreenSource, AKeyFrameWhileIdleRepeatsTheLastPicture) {
  SourceRig rig;
  ASSERT_TRUE(rig.source->start(rig.queue));
  rig.source->request_key_frame();
  std::this_thread::sleep_for(60ms);
  // The manual clock moves only when set. Going from 1000 to 1100 ms passes the 33.3 ms step after
  // which an idle source would repeat its picture, but none has come yet.
  rig.clock->set(at_ms(1100));
  std::this_thread::sleep_for(120ms);
  EXPECT_EQ(rig.script->encoded(), 0u) << "with nothing to repeat, the request is dropped";
  rig.picture(1000);
  ASSERT_TRUE(rig.script->wait([](EncoderScript& s) { return s.calls.size() == 1; }));
  // A request that was kept instead of dropped would show up here as a forced key.
  EXPECT_FALSE(rig.script->calls[0].key);

  rig.clock->set(at_ms(3000));
  rig.source->request_key_frame_from(at_ms(3000));
  std::this_thread::sleep_for(120ms);
  EXPECT_EQ(rig.script->encoded(), 1u) << "a picture may still come within a step";
  // 40 ms after the request is more than one step of 33.3 ms, so the last picture is encoded
  // again. It takes the clock's time, 3040, and not its old time of 1000.
  rig.clock->set(at_ms(3040));
  ASSERT_TRUE(rig.script->wait([](EncoderScript& s) { return s.calls.size() == 2; }));
  EXPECT_TRUE(rig.script->calls[1].key);
  EXPECT_EQ(rig.script->calls[1].presentation, at_ms(3040));

  // A picture taken at or after the request becomes the key frame itself.
  rig.clock->set(at_ms(4000));
  rig.source->request_key_frame_from(at_ms(4000));
  rig.picture(4010);
  ASSERT_TRUE(rig.script->wait([](EncoderScript& s) { return s.calls.size() == 3; }));
  // Well past the step again: if the picture at 4010 hadn't used up the request, a fourth call
  // would appear now.
  rig.clock->set(at_ms(5000));
  std::this_thread::sleep_for(120ms);
  ASSERT_EQ(rig.script->encoded(), 3u);
  EXPECT_TRUE(rig.script->calls[2].key);
  EXPECT_EQ(rig.script->calls[2].presentation, at_ms(4010));
  rig.source->stop();
}

TEST(ScreenSource, PicturesOfAnotherSizeAreScaledIntoTheEncodersSize) {
  SourceRig rig;
  ASSERT_TRUE(rig.source->start(rig.queue));
  rig.picture(1000, 64, 48);
  rig.picture(1100, 32, 40);
  ASSERT_TRUE(rig.script->wait([](EncoderScript& s) { return s.calls.size() == 2; }));
  // A picture that already has the encoder's 64 by 48 goes in with its BGRA layout, while the 32
  // by 40 one arrives as 4:2:0 video at the encoder's size.
  EXPECT_EQ(rig.script->calls[0].layout, PixelLayout::bgra);
  EXPECT_EQ(rig.script->calls[1].layout, PixelLayout::video_range_420);
  EXPECT_EQ(std::pair(rig.script->calls[1].width, rig.script->calls[1].height), std::pair(64u, 48u));
  rig.source->stop();
}

TEST(ScreenSource, StartFailuresInWords) {
  {
    SourceRig rig;
    rig.script->no_session = av::kNoEncoder;
    // The caller gets the plain sentence, while the queue's end item also carries the encoder's
    // status number.
    EXPECT_EQ(rig.source->start(rig.queue).error(), "There's no H.264 encoder for the screen.");
    ASSERT_TRUE(rig.watch.until([](const auto& seen) { return !seen.empty(); }));
    EXPECT_EQ(rig.watch.seen, std::vector<std::string>{"ended There's no H.264 encoder for the screen (-12908)."});
  }
  {
    SourceRig rig;
    rig.screen->refuse = "That display is no longer available (display ID 7).";
    EXPECT_EQ(rig.source->start(rig.queue).error(), "That display is no longer available (display ID 7).");
    EXPECT_FALSE(rig.screen->running());
    EXPECT_TRUE(rig.source->shared()->ended.load()) << "given up";
  }
  {
    SourceRig rig({}, std::make_shared<JumpingStartClock>());
    // With the maker stalled, start can return only through its time limit. The feed's count of
    // starts stays 0, which shows that the screen isn't started before the encoder is there.
    rig.script->maker_stalled = true;
    EXPECT_EQ(rig.source->start(rig.queue).error(), "The screen's encoder took over 30 s to start.");
    // Answering late, it finds the source given up and ends.
    {
      const std::lock_guard lock(rig.script->mutex);
      rig.script->maker_stalled = false;
    }
    // The stalled maker sleeps on this condition variable, so clearing the flag alone wouldn't
    // wake it.
    rig.script->changed.notify_all();
    EXPECT_EQ(rig.screen->starts, 0);
  }
}

TEST(ScreenSource, StoppingEncodesWhatWaitsAndFlushes) {
  ScreenSourceOptions slow;
  // At 30 ms a picture, some of the three are still waiting when stop is called, so the count of 3
  // shows that stop encodes them rather than dropping them.
  slow.encode_delay = std::chrono::milliseconds(30);
  SourceRig rig(slow);
  ASSERT_TRUE(rig.source->start(rig.queue));
  for (int i = 0; i < 3; ++i) rig.picture(1000 + 100 * i);
  // Copied before stop, so that the test can still deliver a picture afterwards as a slow capture
  // thread might.
  const ScreenDeliver late = *rig.screen->receiver;
  rig.source->stop();
  EXPECT_EQ(rig.script->encoded(), 3u);
  EXPECT_EQ(rig.script->events, (std::vector<std::string>{"complete", "invalidate"}));
  EXPECT_FALSE(rig.screen->running());
  std::vector<std::uint8_t> pixels(64 * 48 * 4);
  late.frame_pixels(64, 48, at_ms(2000), pixels.data(), pixels.size(), 64 * 4);
  const std::lock_guard lock(rig.source->shared()->mailbox_mutex);
  EXPECT_TRUE(rig.source->shared()->mailbox.captured.empty()) << "a stopped source refuses pictures";
}

// libx264 always, whatever the machine has.
SessionMaker software() {
  return [](const av::EncoderSettings& settings,
            av::OutputCallback output) -> Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus> {
    auto session = av::AvcodecSession::create(settings, std::move(output), 1);
    if (!session) return unexpected(session.error());
    return std::unique_ptr<av::EncoderSession>(std::move(*session));
  };
}

class ScreenSourceOverX : public XvfbTest {
 public:
  ScreenSourceOverX() : XvfbTest(640, 480) {}
};

TEST_F(ScreenSourceOverX, EncodesTheScreenOnceThenStillsAndRepeatsItForAKeyFrame) {
  auto client = XClient::connect(display());
  client->map({0, 0, 320, 240, 0xFF0000});
  client->map({320, 0, 320, 240, 0x00FF00});
  client->map({0, 240, 320, 240, 0x0000FF});
  client->map({320, 240, 320, 240, 0xFFFFFF});
  auto x = XConnection::open(display());
  ScreenSourceOptions options;
  options.display = display();
  options.rate = 30;
  // Captures the first monitor listed, which on this server is the whole 640 by 480 screen with
  // its four coloured quarters.
  auto feed = ScreenCaptureFeed::create(screen_target::Display{(*monitors(**x)).front().id, {}}, options);
  ASSERT_TRUE(feed) << feed.error();
  const auto [width, height] = (*feed)->size();
  auto clock = std::make_shared<HostClock>();
  auto queue = std::make_shared<MovieQueue>(clock, 100, 100);
  auto source = ScreenSource::with_feed(std::move(*feed), width, height, options, clock, {software(), nullptr});
  ASSERT_TRUE(source->start(queue));

  std::vector<av::EncodedSample> samples;
  std::vector<std::string> kinds;
  const auto gather = [&] {
    for (auto& item : queue_items(*queue)) {
      if (auto* picture = std::get_if<queue_item::Picture>(&item)) {
        kinds.push_back(picture->key ? "key" : "picture");
        samples.push_back(std::move(picture->sample));
      } else if (std::holds_alternative<queue_item::Still>(item)) {
        // A run of stills is noted once, since how many come depends on how long the test waits.
        // The order of kinds can then be compared exactly.
        if (kinds.empty() || kinds.back() != "still") kinds.push_back("still");
      }
    }
  };
  const auto until = [&](const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!condition() && std::chrono::steady_clock::now() < end) {
      gather();
      std::this_thread::sleep_for(5ms);
    }
    return condition();
  };
  ASSERT_TRUE(until([&] { return kinds.size() >= 2; }));
  source->request_key_frame();
  ASSERT_TRUE(until([&] { return samples.size() >= 2; }));
  source->stop();
  // Stopping can still add items to the queue, and the loop above no longer runs to collect them.
  gather();
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 3),
            (std::vector<std::string>{"key", "still", "key"}))
      << "one picture, stills while nothing changes, the same picture again as a key frame";

  std::vector<const av::EncodedSample*> encoded;
  // These point into samples, so nothing may be added to that vector from here on.
  for (const auto& sample : samples) encoded.push_back(&sample);
  const auto decoded = camera::decode_luma(encoded);
  ASSERT_EQ(decoded.size(), samples.size());
  struct Quarter {
    std::uint32_t x, y;
    std::uint8_t b, g, r;
  };
  // The points are the centres of the quarters, far from the edges where compression and halved
  // chroma mix neighbouring colours.
  for (const Quarter& q : {Quarter{160, 120, 0, 0, 255}, Quarter{480, 120, 0, 255, 0}, Quarter{160, 360, 255, 0, 0},
                           Quarter{480, 360, 255, 255, 255}}) {
    const std::uint8_t block[16] = {q.b, q.g, q.r, 255, q.b, q.g, q.r, 255, q.b, q.g, q.r, 255, q.b, q.g, q.r, 255};
    // The expected values come from the source's own conversion of a 2 by 2 block in one colour,
    // with rows of 8 bytes. Plane 0 holds luma, and plane 1 holds Cb and Cr side by side.
    const DecodedFrame expected = bgra_to_nv12(block, sizeof block, 8, 2, 2, 1, 0);
    for (const auto& picture : decoded) {
      ASSERT_EQ(picture.width, 640u);
      // Chroma has half the width and height: the point 160,120 is at 60 * 320 + 80 = 19,280
      // there, and at 120 * 640 + 160 = 76,960 in luma. The tolerance of 3 allows for lossy
      // encoding.
      const std::size_t c = std::size_t{q.y / 2} * (picture.width / 2) + q.x / 2;
      EXPECT_NEAR(picture.luma[std::size_t{q.y} * picture.width + q.x], expected.planes[0].data[0], 3)
          << q.x << "," << q.y;
      EXPECT_NEAR(picture.cb[c], expected.planes[1].data[0], 3) << q.x << "," << q.y;
      EXPECT_NEAR(picture.cr[c], expected.planes[1].data[1], 3) << q.x << "," << q.y;
    }
  }
}

}  // namespace
}  // namespace corvelin::record::screen
