/*
 * Drives the camera source from start to stop, mostly with a scripted encoder and a hand-fed
 * camera, and once with a painted camera and a real encoder. A picture sent by the rig's camera
 * goes through the source's mailbox to its encoder thread, where the scripted session records it
 * and answers with a sample that lands in the movie queue. The test's thread and the encoder's
 * share the script, so its mutex guards the record and its condition variable lets a test wait for
 * a state instead of sleeping. Queue contents are drained after `stop`, when nothing more can
 * arrive.
 */
#include "record/camera/camera_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>
#include <vector>

#include "core/host_clock.h"
#include "record/camera/made_up_camera.h"
#include "record/camera/testing/decoded_pictures.h"
#include "record/camera/testing/hand_camera.h"
#include "record/capture/encoder/testing/jumping_start_clock.h"
#include "record/take/movie_queue.h"
#include "record/take/take_clock.h"
#include "record/take/testing/manual_take_clock.h"
#include "record/take/testing/test_samples.h"

namespace corvelin::record::camera {
namespace {

using namespace std::chrono_literals;

// Times count in flicks, 705,600 to the millisecond, so source_ms(1000) is exactly 705,600,000 and
// the tests can compare times for equality.
Time source_ms(std::int64_t ms) { return Time{ms * Time::per_millisecond}; }

// Everything the queue holds, in order.
std::vector<QueueItem> drained(MovieQueue& queue) {
  std::vector<QueueItem> items;
  for (;;) {
    // With a zero wait the queue is only emptied, not waited on; any answer other than an item
    // ends the loop.
    auto taken = queue.take_next(0ms);
    auto* item = std::get_if<QueueItem>(&taken);
    if (item == nullptr) return items;
    items.push_back(std::move(*item));
  }
}

// The pointers lead into `items`, so the caller's vector must stay alive and unchanged while they
// are used.
std::vector<const queue_item::Picture*> pictures_in(const std::vector<QueueItem>& items) {
  std::vector<const queue_item::Picture*> pictures;
  for (const auto& item : items)
    if (const auto* picture = std::get_if<queue_item::Picture>(&item)) pictures.push_back(picture);
  return pictures;
}

// An end without a reason becomes "-", so it still shows up in a comparison instead of vanishing.
std::vector<std::string> end_reasons(const std::vector<QueueItem>& items) {
  std::vector<std::string> reasons;
  for (const auto& item : items)
    if (const auto* ended = std::get_if<queue_item::Ended>(&item)) reasons.push_back(ended->reason.value_or("-"));
  return reasons;
}

// Polls every millisecond for up to 10 s, for conditions that have no condition variable to wait
// on, such as the queue's counts. The condition is tried before the deadline is looked at, so one
// that already holds succeeds at once.
bool soon(const std::function<bool()>& condition) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// What the scripted encoder saw and how it behaves; shared by the test and the sessions it makes.
struct SessionScript {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<Time, bool>> encoded;  // presentation, forced key frame
  std::vector<std::string> calls;
  bool stalled = false;  // encodes block while set
  bool in_encode = false;
  bool maker_held = false;  // making a session blocks while set
  // Both positions count from 0 over the pictures recorded so far: with 1, the first picture
  // passes and the second meets the fault.
  std::optional<std::size_t> refuse_at;
  std::optional<std::size_t> fail_output_at;
  // When set, the maker returns this status instead of a session and neither counter below moves.
  std::optional<av::EncodeStatus> no_session;
  int sessions_made = 0;
  // Raised by the maker and lowered by the session's destructor. It is also 0 before the first
  // session, so waiting for 0 proves an ending only once a session is known to have been made.
  int sessions_alive = 0;

  // `change` runs with the mutex held, so it must not call `set`, `wait` or `alive` itself: the
  // mutex isn't recursive.
  void set(const std::function<void(SessionScript&)>& change) {
    const std::lock_guard lock(mutex);
    change(*this);
    changed.notify_all();
  }
  // Returns false when the condition still doesn't hold after 10 s, so a hang becomes a failed
  // assertion. The condition is evaluated under the mutex and may read every field.
  bool wait(const std::function<bool(const SessionScript&)>& condition) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return condition(*this); });
  }
  int alive() {
    const std::lock_guard lock(mutex);
    return sessions_alive;
  }
};

// Answers synchronously: before an accepted picture's encode call returns, the output callback has
// run on the calling thread with either a sample or a failure.
class ScriptedSession final : public av::EncoderSession {
 public:
  ScriptedSession(std::shared_ptr<SessionScript> script, av::OutputCallback output)
      : script_(std::move(script)), output_(std::move(output)) {}
  ~ScriptedSession() override {
    script_->set([](SessionScript& s) { --s.sessions_alive; });
  }

  Result<void, av::EncodeStatus> encode_pixel_buffer(const av::platform::PixelBuffer&, Time presentation,
                                                     Time duration) override {
    std::size_t index = 0;
    // The request is taken off before anything can fail, so one `force_key_frame` marks one
    // attempted picture, even if that picture is refused.
    const bool key = std::exchange(key_, false);
    {
      std::unique_lock lock(script_->mutex);
      script_->in_encode = true;
      script_->changed.notify_all();
      // The wait gives up the mutex, which is what lets a test see `in_encode` and later clear
      // `stalled` while the encoder thread is held here.
      script_->changed.wait(lock, [&] { return !script_->stalled; });
      script_->in_encode = false;
      index = script_->encoded.size();
      // A refused picture leaves before it is recorded, so it appears neither in `encoded` nor at
      // the output.
      if (script_->refuse_at == index) return unexpected(av::kInvalidParameter);
      script_->encoded.emplace_back(presentation, key);
      script_->calls.push_back("encode");
      script_->changed.notify_all();
    }
    // The callback runs after the block above has released the mutex, so the source's own code
    // never runs under the script's lock. A failure here differs from a refusal: the picture was
    // accepted and recorded, and the error arrives through the output.
    if (script_->fail_output_at == index)
      (*output_)(av::EncoderFailed{av::kEncoderNotAvailableNow});
    else
      (*output_)(av::EncodedSample(av::SampleParts{{0, 0, 0, 1, 0x65}, presentation, presentation, duration, key},
                                   test_picture_format()));
    return {};
  }
  Result<void, av::EncodeStatus> encode_frame(const DecodedFrame&, Time, Time) override {
    return unexpected(av::kInvalidParameter);
  }
  void complete_frames() override {
    script_->set([](SessionScript& s) { s.calls.push_back("complete"); });
  }
  void invalidate() override {
    script_->set([](SessionScript& s) { s.calls.push_back("invalidate"); });
  }
  void force_key_frame() override { key_ = true; }
  std::optional<bool> uses_hardware() override { return false; }
  std::optional<std::string> encoder_name() override { return "scripted"; }

 private:
  std::shared_ptr<SessionScript> script_;
  av::OutputCallback output_;
  bool key_ = false;
};

SessionMaker scripted_sessions(std::shared_ptr<SessionScript> script) {
  return [script](const av::EncoderSettings&,
                  av::OutputCallback output) -> Result<std::unique_ptr<av::EncoderSession>, av::EncodeStatus> {
    std::unique_lock lock(script->mutex);
    // Holding the maker here, before either counter moves, imitates an encoder that is slow to
    // open; the encoder thread is blocked until the test clears the flag.
    script->changed.wait(lock, [&] { return !script->maker_held; });
    if (script->no_session) return unexpected(*script->no_session);
    ++script->sessions_made;
    ++script->sessions_alive;
    return std::unique_ptr<av::EncoderSession>(new ScriptedSession(script, std::move(output)));
  };
}

// `source` is declared last and so destroyed first: its destructor stops a running source while
// the camera, queue and script are still there. The encoder's size is 64 x 48 and the waiting room
// 3 pictures unless the options say otherwise.
struct SourceRig {
  std::shared_ptr<SessionScript> script = std::make_shared<SessionScript>();
  std::shared_ptr<HandCamera> camera = [] {
    auto made = std::make_shared<HandCamera>();
    made->first_at = source_ms(1000);
    return made;
  }();
  std::shared_ptr<MovieQueue> queue = std::make_shared<MovieQueue>(std::make_shared<ManualTakeClock>(), 100, 100);
  std::unique_ptr<CameraSource> source;

  explicit SourceRig(CameraSourceOptions options = {}, std::shared_ptr<StartClock> clock = nullptr) {
    source = CameraSource::with_feed(camera, 64, 48, {30, 1}, "Hand camera", options,
                                     {scripted_sessions(script), std::move(clock)});
  }
};

TEST(CameraSource, EncoderSettingsFollowSizeAndRate) {
  struct Case {
    std::uint32_t width, height;
    Rate rate;
    std::optional<std::int64_t> bit_rate;
    double key_interval;
    std::int64_t expected_bit_rate;
    std::int64_t expected_key_interval;
    std::int64_t expected_duration;  // flicks
  };
  // The first rate follows from 1920 x 1080 x 3 = 6,220,800, while 640 x 480 x 3 = 921,600 is
  // lifted to the floor of 2,000,000. A picture at 30000/1001 fps lasts 1601.6 samples of 48 kHz;
  // on the grid that is 1602 x 14,700 = 23,549,400 flicks. The key interval is in pictures: 60 fps
  // x 2 s = 120, and never below 1, even for an interval of 0 s.
  const Case cases[] = {
      {1920, 1080, {30, 1}, {}, 1.0, 6'220'800, 30, 23'520'000},
      {1280, 720, {30000, 1001}, {}, 1.0, 2'764'800, 30, 23'549'400},
      {640, 480, {24, 1}, {}, 1.0, 2'000'000, 24, 29'400'000},
      {640, 480, {60, 1}, 5'000'000, 2.0, 5'000'000, 120, 11'760'000},
      {640, 480, {0, 1}, {}, 0.0, 2'000'000, 1, 705'600'000},  // at least one picture a second
  };
  for (const Case& c : cases) {
    CameraSourceOptions options;
    options.bit_rate = c.bit_rate;
    options.key_frame_interval = c.key_interval;
    const auto settings = camera_encoder_settings(c.width, c.height, c.rate, options);
    EXPECT_EQ(settings.average_bit_rate, c.expected_bit_rate) << c.width;
    EXPECT_EQ(settings.max_key_frame_interval, c.expected_key_interval) << c.width;
    EXPECT_EQ(picture_duration(c.rate).flicks, c.expected_duration) << c.width;
    EXPECT_TRUE(settings.real_time && settings.prefer_hardware && !settings.require_hardware);
    EXPECT_EQ(settings.allow_frame_reordering, false);
    EXPECT_EQ(settings.colour, av::ColourTagNames::bt709());
  }
}

// The made-up camera through libx264, decoded back: every painted number arrives, and key frames sit exactly
// where they were asked for.
TEST(CameraSource, MadeUpPicturesArriveInOrderWithKeyFramesWhereAsked) {
  CameraSourceOptions options;
  options.key_frame_interval = 100;  // no key frames of its own after the first
  // Room for every picture: on a loaded machine the encoder thread can fall behind the feed, and shedding is
  // another test's subject.
  options.queue_depth = 1000;
  auto queue = std::make_shared<MovieQueue>(std::make_shared<HostClock>(), 1000, 1000);
  auto source = CameraSource::with_feed(std::make_shared<MadeUpCameraFeed>(320, 240, 30, 1), 320, 240, {30, 1},
                                        "Made-up camera", options);
  ASSERT_TRUE(source->start(queue));
  // At 30 fps, 0.3 s is about nine pictures ahead, so this request is normally met well before the
  // second one is made at 20 pictures and the two can't fall on the same picture.
  const Time asked = take_time_of_seconds(host_seconds() + 0.3);
  source->request_key_frame_from(asked);
  ASSERT_TRUE(soon([&] { return queue->counts().pictures_offered >= 20; }));
  source->request_key_frame();
  ASSERT_TRUE(soon([&] { return queue->counts().pictures_offered >= 30; }));
  source->stop();

  const auto items = drained(*queue);
  const auto pictures = pictures_in(items);
  ASSERT_GE(pictures.size(), 30u);
  EXPECT_EQ(queue->counts().pictures_shed, 0u);
  std::vector<const av::EncodedSample*> samples;
  std::vector<std::size_t> keys;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    samples.push_back(&pictures[i]->sample);
    if (pictures[i]->key) keys.push_back(i);
  }
  // Each picture carries its number in its luma, so decoding shows more than a count could: a
  // lost, repeated or swapped picture would break the match between number and index.
  const auto decoded = decode_luma(samples);
  ASSERT_EQ(decoded.size(), pictures.size());
  for (std::size_t i = 0; i < decoded.size(); ++i) EXPECT_EQ(painted_number(decoded[i]), i);

  // Finds the first picture at or after the asked time, which is where the second key frame must
  // be; the bound keeps the index on the last picture if all are earlier.
  std::size_t first_after = 0;
  while (first_after + 1 < pictures.size() && pictures[first_after]->time < asked) ++first_after;
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0], 0u);
  EXPECT_EQ(keys[1], first_after);
  EXPECT_GT(keys[2], first_after);
  // The second request was made after at least 20 pictures had been offered, indices 0 to 19, so
  // its key frame can't be any of those.
  EXPECT_GE(keys[2], 20u) << "a picture after the request, not an earlier one";
}

TEST(CameraSource, AStalledEncoderKeepsTheNewestPicturesAndAnnouncesTheShed) {
  SourceRig rig;
  rig.script->stalled = true;
  ASSERT_TRUE(rig.source->start(rig.queue));
  // Once the encoder is inside its call, the picture at 1000 ms has left the mailbox and all three
  // waiting places are free.
  ASSERT_TRUE(rig.script->wait([](const SessionScript& s) { return s.in_encode; }));
  // Sends 1033, 1066, 1099, 1132 and 1165 ms into three places: the fourth pushes out 1033 and the
  // fifth 1066.
  for (int n = 1; n <= 5; ++n) rig.camera->send(source_ms(1000 + 33 * n));
  rig.camera->send(source_ms(1200), 128);  // another size than the encoder's: shed as well
  rig.script->set([](SessionScript& s) { s.stalled = false; });
  ASSERT_TRUE(rig.script->wait([](const SessionScript& s) { return s.encoded.size() == 4; }));
  rig.source->stop();

  const auto items = drained(*rig.queue);
  const auto pictures = pictures_in(items);
  ASSERT_EQ(pictures.size(), 4u);
  const std::int64_t times[] = {1000, 1099, 1132, 1165};
  // Two displaced pictures and the one of the wrong size make 3. The encoder collects the count
  // with the waiting pictures, so all of it is announced before 1099, although the wrong size came
  // after 1165.
  const std::uint64_t shed_before[] = {0, 3, 0, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(pictures[i]->time, source_ms(times[i])) << i;
    EXPECT_EQ(pictures[i]->shed_before, shed_before[i]) << i;
  }
  EXPECT_EQ(rig.queue->counts().pictures_shed, 3u);
}

TEST(CameraSource, TimesRiseAndKeyRequestsAreHonouredOnTheNextPictureAtOrAfterThem) {
  for (const bool honour : {true, false}) {
    CameraSourceOptions options;
    options.honour_key_requests = honour;
    options.queue_depth = 8;  // room for every picture, however late the encoder looks
    SourceRig rig(options);
    // Asked for before the start and for a time long before the first picture, so the first
    // picture at 1000 ms must honour it.
    rig.source->request_key_frame_from(source_ms(150));
    ASSERT_TRUE(rig.source->start(rig.queue));  // the first picture, at 1000 ms... below
    rig.camera->send(source_ms(1000));          // the same time again
    rig.camera->send(source_ms(500));           // earlier
    rig.camera->send(source_ms(2000));
    // With all four pictures encoded, the next request can only fall on the picture at 3000 ms;
    // otherwise one still waiting might take it.
    ASSERT_TRUE(rig.script->wait([](const SessionScript& s) { return s.encoded.size() == 4; }));
    rig.source->request_key_frame();
    rig.camera->send(source_ms(3000));
    rig.source->stop();  // what still waits is encoded, then the session is flushed

    // A time that doesn't rise is moved to 1 ms after the previous one: the second 1000 becomes
    // 1001, and 500 becomes 1002. The picture at 2000 ms is already later and keeps its time.
    const std::vector<std::pair<Time, bool>> expected = {{source_ms(1000), honour},
                                                         {source_ms(1001), false},
                                                         {source_ms(1002), false},
                                                         {source_ms(2000), false},
                                                         {source_ms(3000), honour}};
    EXPECT_EQ(rig.script->encoded, expected) << honour;
    ASSERT_GE(rig.script->calls.size(), 2u);
    EXPECT_EQ(rig.script->calls[rig.script->calls.size() - 2], "complete");
    EXPECT_EQ(rig.script->calls.back(), "invalidate");
    // Only the count is used here, since the drained items are gone by the end of the statement.
    EXPECT_EQ(pictures_in(drained(*rig.queue)).size(), 5u);
  }
}

TEST(CameraSource, ADeviceLossEndsTheSourceOnceAndSendsNothingMore) {
  SourceRig rig;
  ASSERT_TRUE(rig.source->start(rig.queue));
  rig.camera->send(source_ms(1033));
  // Both pictures must be in the queue before the loss, as pictures still waiting when the source
  // ends are not encoded.
  ASSERT_TRUE(soon([&] { return rig.queue->counts().pictures_offered == 2; }));
  rig.camera->receiver->gone("The camera was disconnected.");
  // A second loss with another reason shows that the first one is kept and only one end is queued.
  rig.camera->receiver->gone("The camera stopped: later");
  rig.camera->send(source_ms(1066));
  rig.source->stop();
  rig.source->stop();

  const auto items = drained(*rig.queue);
  EXPECT_EQ(pictures_in(items).size(), 2u) << "the pictures encoded so far stay";
  EXPECT_EQ(end_reasons(items), std::vector<std::string>{"The camera was disconnected."});
  EXPECT_EQ(rig.script->encoded.size(), 2u);
  EXPECT_EQ(std::count(rig.script->calls.begin(), rig.script->calls.end(), "complete"), 0) << "no flush after a loss";
  // The second `stop` must not reach the feed again.
  EXPECT_EQ(rig.camera->stops, 1);
}

TEST(CameraSource, EncoderFailuresEndTheSourceWithTheirStatus) {
  struct Case {
    std::function<void(SessionScript&)> script;
    std::string reason;
  };
  const Case cases[] = {
      {[](SessionScript& s) { s.refuse_at = 1; }, "The camera's encoder refused a picture (-12902)."},
      {[](SessionScript& s) { s.fail_output_at = 1; }, "Encoding the camera failed (-12915)."},
  };
  for (const Case& c : cases) {
    SourceRig rig;
    rig.script->set(c.script);
    ASSERT_TRUE(rig.source->start(rig.queue));
    rig.camera->send(source_ms(1033));
    rig.camera->send(source_ms(1066));
    // `start` has already waited for the session, so 0 here means that the encoder thread gave it
    // up after the failure, without any call to `stop`.
    ASSERT_TRUE(rig.script->wait([](const SessionScript& s) { return s.sessions_alive == 0; })) << c.reason;
    rig.source->stop();
    const auto items = drained(*rig.queue);
    EXPECT_EQ(end_reasons(items), std::vector<std::string>{c.reason});
    EXPECT_EQ(pictures_in(items).size(), 1u) << c.reason;
  }
}

TEST(CameraSource, StartFailuresSayWhyAndLeaveNothingRunning) {
  struct Case {
    const char* name;
    std::function<void(HandCamera&, SessionScript&)> change;
    std::string failure;
    std::vector<std::string> queued_ends;
    int feed_stops;
    double first_picture_wait = 5.0;
  };
  // A feed that started is stopped once when the start fails later; one that refused, threw or was
  // never reached is not stopped. The movie queue gets an end only for a device loss or a missing
  // encoder, while the other failures go to the caller alone.
  const Case cases[] = {
      {"no picture",
       [](HandCamera& f, SessionScript&) { f.first_at.reset(); },
       "The camera sent no picture in 5 s.",
       {},
       1},
      {"no picture in a shorter wait",
       [](HandCamera& f, SessionScript&) { f.first_at.reset(); },
       "The camera sent no picture in 2.5 s.",
       {},
       1,
       2.5},
      {"unplugged before its first picture",
       [](HandCamera& f, SessionScript&) {
         f.first_at.reset();
         f.gone_at_start = "The camera was disconnected.";
       },
       "The camera was disconnected.",
       {"The camera was disconnected."},
       1},
      {"the feed refuses",
       [](HandCamera& f, SessionScript&) { f.refusal = "The camera's frames can't be read."; },
       "The camera's frames can't be read.",
       {},
       0},
      {"the feed throws",
       [](HandCamera& f, SessionScript&) { f.throws = true; },
       "The camera stopped: the capture call threw an exception (no device).",
       {},
       0},
      {"no encoder",
       [](HandCamera&, SessionScript& s) { s.no_session = av::kNoEncoder; },
       "There's no H.264 encoder for the camera.",
       {"There's no H.264 encoder for the camera (-12908)."},
       0},
  };
  for (const Case& c : cases) {
    CameraSourceOptions options;
    options.first_picture_wait = std::chrono::duration<double>(c.first_picture_wait);
    SourceRig rig(options, std::make_shared<JumpingStartClock>());
    c.change(*rig.camera, *rig.script);
    // For a missing encoder the caller's text has no status number, while the queued end carries
    // it.
    EXPECT_EQ(rig.source->start(rig.queue).error(), c.failure) << c.name;
    EXPECT_EQ(rig.script->alive(), 0) << c.name << ": the encoder thread is joined";
    EXPECT_EQ(rig.camera->stops, c.feed_stops) << c.name;
    rig.source->stop();
    EXPECT_EQ(rig.camera->stops, c.feed_stops) << c.name << ": stopping a source that never ran does nothing";
    EXPECT_EQ(end_reasons(drained(*rig.queue)), c.queued_ends) << c.name;
  }
}

TEST(CameraSource, AnEncoderThatDoesNotAnswerIsLeftToEndByItself) {
  SourceRig rig({}, std::make_shared<JumpingStartClock>());
  rig.script->maker_held = true;
  EXPECT_EQ(rig.source->start(rig.queue).error(), "The camera's encoder took over 30 s to start.");
  // The feed is started only after the encoder's session is there, so a silent encoder leaves the
  // camera untouched.
  EXPECT_EQ(rig.camera->starts, 0);
  rig.script->set([](SessionScript& s) { s.maker_held = false; });
  // It answers late, finds the source ended and quits without encoding.
  ASSERT_TRUE(rig.script->wait([](const SessionScript& s) { return s.sessions_made == 1 && s.sessions_alive == 0; }));
  // The source holds the session maker, and with it the script, so it has to go before the count
  // can fall to the rig's single reference.
  rig.source.reset();
  ASSERT_TRUE(soon([&] { return rig.script.use_count() == 1; })) << "the thread has let go of everything";
  EXPECT_TRUE(rig.script->encoded.empty());
}

}  // namespace
}  // namespace corvelin::record::camera
