/*
 * Drives real takes with scripted picture and sound sources and fake movie writers, then checks
 * the events, segment facts, ending and files they leave. A test builds a Studio, hands its setup
 * and a set of sources to start_take, steers the take by verbs or by silencing a source, and waits
 * for events through Studio::until. The sources deliver from their own threads, stamped on the
 * clock that the take also uses, so the engine sees real arrival times. The Studio has to outlive
 * the take, because the setup's stage hook holds its address. Waits move forward through the
 * events only, so they must follow the order in which the engine reports things.
 */
#include "record/running/engine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "record/package/testing/test_plan.h"
#include "record/running/take_start.h"
#include "record/take/testing/test_samples.h"

namespace corvelin::record {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A source that delivers on its own thread at a steady pace until told to fall silent or stopped.
class ScriptedPicture final : public PictureSource {
 public:
  ScriptedPicture(std::shared_ptr<TakeClock> clock, PictureTiming timing) : clock_(std::move(clock)), timing_(timing) {}
  // Joins before the members go: the thread works through a raw `this`, and destroying a
  // std::thread that is still joinable terminates the program.
  ~ScriptedPicture() override { stop(); }
  PictureTiming timing() override { return timing_; }
  Result<void, std::string> start(PictureSink sink) override {
    running_ = true;
    thread_ = std::thread([this, sink] {
      while (running_) {
        // 23'520'000 is the length of one picture at 30 per second, matching the sleep of about 33
        // ms. Silence skips the push but keeps the thread going, so to the engine the source looks
        // started but mute.
        if (!silent_) sink->push_picture(test_picture(clock_->now(), Time{23'520'000}, true));
        std::this_thread::sleep_for(33ms);
      }
    });
    return {};
  }
  void request_key_frame() override {}
  void request_key_frame_from(Time) override {}
  void stop() override {
    // The flag drops before the join, or the loop would not end. A second call finds nothing
    // joinable, so the take and the destructor may both stop the source.
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<bool> silent_{false};

 private:
  std::shared_ptr<TakeClock> clock_;
  PictureTiming timing_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

// Sound counterpart of ScriptedPicture: chunks of 10 ms from its own thread, with timestamps that
// abut exactly.
class ScriptedSound final : public SoundSource {
 public:
  explicit ScriptedSound(std::shared_ptr<TakeClock> clock) : clock_(std::move(clock)) {}
  ~ScriptedSound() override { stop(); }
  // Answering false puts the source under the engine's silence watch; a source that admits gaps
  // isn't judged by how long it has been mute.
  bool gaps() override { return false; }
  Result<void, std::string> start(SoundSink sink) override {
    running_ = true;
    thread_ = std::thread([this, sink] {
      // 960 values cover 480 sample times, so each sample time has two values; 480 at 48 kHz is 10
      // ms, the same as the sleep below.
      const std::vector<float> chunk(960, 0.1f);
      Time at = clock_->now();
      while (running_) {
        if (!silent_) sink.sound(chunk, at);
        // Time advances by the chunk's length, not by reading the clock, so jitter in the sleep
        // leaves no gaps or overlaps. It advances in silence too, so sound that comes back isn't
        // stamped with the moment it fell silent.
        at += Time{480 * Time::per_sample_48k};
        std::this_thread::sleep_for(10ms);
      }
    });
    return {};
  }
  void stop() override {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  std::atomic<bool> silent_{false};

 private:
  std::shared_ptr<TakeClock> clock_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

// What a test shares with its take: the folder, the clock, the fake writers, and a record of the
// events and stages seen so far.
struct Studio {
  // Process id and object address together keep test processes running side by side, and Studios
  // alive at the same time, out of each other's folders.
  fs::path folder = fs::temp_directory_path() / ("engine-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  std::shared_ptr<TakeClock> clock = std::make_shared<HostClock>();
  FakeWriters writers;
  std::vector<TakeEvent> events;
  std::size_t examined = 0;  // events already looked at by `until`
  // Guards `stages`, which the hook fills while the test runs on a thread of its own.
  std::mutex stages_mutex;
  std::vector<std::string> stages;

  Studio() {
    // An earlier process with the same id and address may have left its folder behind.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~Studio() {
    // The overload with an error code doesn't throw on a file system error, which would be fatal
    // in a destructor.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // Builds a fresh setup on each call, so a test can change its copy. The capacity probe reports
  // 2^40 bytes free whatever the real disk holds, so the host's disk doesn't decide how a test
  // ends.
  TakeSetup setup() {
    TakeSetup setup{.plan = test_plan(),
                    .chapter = std::nullopt,
                    .destination = take_destination::NewProject{folder, false},
                    .settings = {},
                    .movies = writers.factory(),
                    .clock = clock,
                    .capacity = CapacityProbe([](const fs::path&) { return std::optional<std::uint64_t>(1ull << 40); }),
                    .stage_hook = StageHook([this](std::string_view label) {
                      const std::lock_guard lock(stages_mutex);
                      stages.emplace_back(label);
                    })};
    setup.settings.reserve_bytes = 1'000'000;
    return setup;
  }

  // Collects events until one satisfies `done`, for at most `limit`.
  template <class Done>
  bool until(Take& take, Done done, std::chrono::milliseconds limit = 10s) {
    // Measured on the steady clock, so a change of the system time can't cut the wait short or
    // stretch it.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      for (auto& event : take.take_events()) events.push_back(std::move(event));
      // `examined` stays just past the match, so the next wait starts there: with events A, B, C,
      // a wait for B leaves it at 2 and the next one sees C first. An event that was passed over
      // can't be waited for again, though it stays in `events` for later checks.
      while (examined < events.size()) {
        if (done(events[examined++])) return true;
      }
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // Waits for the next event of one type, whatever it carries.
  template <class E>
  bool until_a(Take& take, std::chrono::milliseconds limit = 10s) {
    return until(
        take, [](const TakeEvent& e) { return std::holds_alternative<E>(e); }, limit);
  }
  // Reasons of the segments opened, in order, from the events collected so far; events not yet
  // fetched by `until` are missing.
  std::vector<SegmentWhy> opened() const {
    std::vector<SegmentWhy> out;
    for (const auto& e : events) {
      if (const auto* o = std::get_if<take_event::SegmentOpened>(&e)) out.push_back(o->why);
    }
    return out;
  }
};

// Takes a camera, its microphone and a screen through pause, resume, a chapter change and a stop,
// and checks that the segments, refusals and stop stages come out in exact order.
TEST(Engine, VerbsRollTheTakeAndItStopsInStages) {
  Studio studio;
  auto camera = std::make_shared<ScriptedPicture>(studio.clock, PictureTiming::steady);
  auto screen = std::make_shared<ScriptedPicture>(studio.clock, PictureTiming::changes);
  session::TakeSources sources{camera, std::make_shared<ScriptedSound>(studio.clock), screen, nullptr, nullptr};
  auto started = start_take(studio.setup(), std::move(sources));
  ASSERT_TRUE(started) << text_of(started.error());
  Take& take = **started;
  ASSERT_TRUE(studio.until_a<take_event::Rolling>(take));
  // Time for roughly nine pictures at 33 ms each, so the first segment has content before the
  // pause.
  std::this_thread::sleep_for(300ms);
  take.pause();
  take.pause();  // refused: already paused by the time it is carried out
  ASSERT_TRUE(studio.until_a<take_event::Paused>(take));
  ASSERT_TRUE(studio.until(take, [](const TakeEvent& e) { return std::holds_alternative<take_event::Refused>(e); }));
  take.chapter(2);  // while paused: no segment, the resume begins in it
  take.resume();
  ASSERT_TRUE(studio.until_a<take_event::Resumed>(take));
  // The take is running again, so this resume has to be refused; it is the second entry in the
  // list of refusals checked below.
  take.resume();
  ASSERT_TRUE(studio.until_a<take_event::Refused>(take));
  std::this_thread::sleep_for(300ms);
  // The resumed segment is in chapter 2. Asking for a chapter other than the current one is what
  // makes the engine roll; asking for 2 again would open nothing.
  take.chapter(3);
  take.marker("Here", format::RecordingMarkerType::manual);
  ASSERT_TRUE(studio.until(take, [](const TakeEvent& e) {
    const auto* o = std::get_if<take_event::SegmentOpened>(&e);
    return o != nullptr && o->why == SegmentWhy::chapter;
  }));
  take.send(app_command::Stop{});
  const auto end = take.wait_for_end(30);
  ASSERT_TRUE(end);
  // Collects what is left up to the last event, so the checks on `studio.events` below see the
  // whole take.
  ASSERT_TRUE(studio.until_a<take_event::Ended>(take, 1s));

  EXPECT_EQ(end->ending, TakeEnding::stopped);
  EXPECT_EQ(studio.opened(), (std::vector{SegmentWhy::start, SegmentWhy::resume, SegmentWhy::chapter}));
  ASSERT_EQ(end->segments.size(), 3u);
  for (const auto& facts : end->segments) EXPECT_TRUE(facts.boundary) << "every segment got its boundary";
  std::vector<std::string> refused;
  for (const auto& e : studio.events) {
    if (const auto* r = std::get_if<take_event::Refused>(&e)) refused.push_back(r->what);
  }
  // An exact match, so it also shows that the marker found a segment to land in; otherwise
  // "marker" would be listed too.
  EXPECT_EQ(refused, (std::vector<std::string>{"pause", "resume"}));
  // Counted per movie, not per input: the microphone belongs to the camera's movie, so three
  // sources give two entries.
  EXPECT_EQ(end->counts.size(), 2u);
  EXPECT_GT(end->counts.at("camera").pictures_offered, 0u);
  const std::lock_guard lock(studio.stages_mutex);
  const std::vector<std::string> expected{"first-manifest", "rolling",   "stop-begin", "stop-drained",
                                          "stop-closed",    "stop-logs", "finished"};
  // The hook may report other labels in between, so only the seven expected ones are kept and
  // compared in order.
  std::vector<std::string> main_stages;
  for (const auto& s : studio.stages) {
    if (std::find(expected.begin(), expected.end(), s) != expected.end()) main_stages.push_back(s);
  }
  EXPECT_EQ(main_stages, expected);
  for (const auto& entry : fs::recursive_directory_iterator(studio.folder)) {
    // rfind with position 0 matches only at the start of the name, so this rejects names that
    // begin with the prefix.
    EXPECT_EQ(entry.path().filename().string().rfind(".disk-reserve", 0), std::string::npos)
        << "the reserve is gone at the end";
  }
}

// The microphone keeps delivering, so the camera's movie still has an input: its death rolls a
// segment in the same recording and doesn't begin a new sitting.
TEST(Engine, ACameraThatFallsSilentDiesAndTheSegmentRolls) {
  Studio studio;
  auto camera = std::make_shared<ScriptedPicture>(studio.clock, PictureTiming::steady);
  session::TakeSources sources{camera, std::make_shared<ScriptedSound>(studio.clock), nullptr, nullptr, nullptr};
  auto setup = studio.setup();
  // The plan is cut to match the sources given, since this take has no screen.
  setup.plan.sources = {test_source("camera")};
  auto started = start_take(std::move(setup), std::move(sources));
  ASSERT_TRUE(started);
  Take& take = **started;
  ASSERT_TRUE(studio.until_a<take_event::Rolling>(take));
  camera->silent_ = true;
  ASSERT_TRUE(studio.until_a<take_event::InputDied>(take));
  ASSERT_TRUE(studio.until(take, [](const TakeEvent& e) {
    const auto* o = std::get_if<take_event::SegmentOpened>(&e);
    return o != nullptr && o->why == SegmentWhy::source_died;
  }));
  take.send(app_command::Stop{});
  const auto end = take.wait_for_end(30);
  ASSERT_TRUE(end);
  bool quiet = false;
  for (const auto& e : studio.events) {
    // Quiet is reported at half the silence that counts as death, so it should have been seen for
    // the same input by now.
    if (const auto* q = std::get_if<take_event::InputQuiet>(&e)) quiet = quiet || q->input == Input::camera_picture;
    if (const auto* d = std::get_if<take_event::InputDied>(&e)) {
      EXPECT_EQ(d->input, Input::camera_picture);
      EXPECT_EQ(d->reason, "The camera stopped delivering pictures.");
    }
  }
  EXPECT_TRUE(quiet) << "quiet before it is dead";
}

// Both inputs of the leading movie fall silent, which leaves it empty; the take must close that
// recording and go on in a new one with the screen alone.
TEST(Engine, ACameraLedTakeThatLosesTheCameraGoesOnAsAScreenSitting) {
  Studio studio;
  auto camera = std::make_shared<ScriptedPicture>(studio.clock, PictureTiming::steady);
  auto mic = std::make_shared<ScriptedSound>(studio.clock);
  auto screen = std::make_shared<ScriptedPicture>(studio.clock, PictureTiming::changes);
  session::TakeSources sources{camera, mic, screen, nullptr, nullptr};
  auto started = start_take(studio.setup(), std::move(sources));
  ASSERT_TRUE(started);
  Take& take = **started;
  ASSERT_TRUE(studio.until_a<take_event::Rolling>(take));
  camera->silent_ = true;
  mic->silent_ = true;
  ASSERT_TRUE(studio.until_a<take_event::NewSitting>(take));
  ASSERT_TRUE(studio.until(take, [](const TakeEvent& e) {
    const auto* o = std::get_if<take_event::SegmentOpened>(&e);
    return o != nullptr && o->why == SegmentWhy::new_sitting;
  }));
  take.send(app_command::Stop{});
  const auto end = take.wait_for_end(30);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->ending, TakeEnding::stopped);
  // The camera's picture and its microphone die in one pass or one after the other, with a roll for the first
  // death in between; either way the last segment begins a sitting of its own.
  ASSERT_GE(end->segments.size(), 2u);
  // Two segments if both deaths were handled in one pass, three if the first death rolled a
  // segment of its own.
  ASSERT_LE(end->segments.size(), 3u);
  const SegmentFacts& last = end->segments.back();
  EXPECT_NE(end->segments[0].recording, last.recording) << "a sitting of its own";
  EXPECT_EQ(last.why, SegmentWhy::new_sitting);
  if (end->segments.size() == 3) {
    EXPECT_EQ(end->segments[1].why, SegmentWhy::source_died);
    // The roll for the first death stays in the first recording; only losing both inputs begins
    // another.
    EXPECT_EQ(end->segments[1].recording, end->segments[0].recording);
  }
  EXPECT_NE(std::find(end->warnings.begin(), end->warnings.end(),
                      "The camera has gone, so the recording goes on without it."),
            end->warnings.end());
}

// Each failure of the screen's writer is answered with a restart until the third, when the
// screen's picture is declared dead and the camera carries on.
TEST(Engine, AWriterFailingThreeTimesWithinAMinuteIsGivenUp) {
  Studio studio;
  auto camera = std::make_shared<ScriptedPicture>(studio.clock, PictureTiming::steady);
  auto screen = std::make_shared<ScriptedPicture>(studio.clock, PictureTiming::changes);
  session::TakeSources sources{camera, nullptr, screen, nullptr, nullptr};
  auto setup = studio.setup();
  auto fakes = studio.writers.factory();
  // Wraps the fake factory so that every screen writer it makes is set to fail, the replacements
  // after a restart included. Movies are told apart by the name of the folder they are written to.
  setup.movies = [fakes, this_writers = &studio.writers](const fs::path& path) {
    auto made = fakes(path);
    if (path.parent_path().filename() == "screen") {
      this_writers->made.back().writer->fail_append(av::TrackKind::video, 3, "The encoder went away");
    }
    return made;
  };
  auto started = start_take(std::move(setup), std::move(sources));
  ASSERT_TRUE(started);
  Take& take = **started;
  ASSERT_TRUE(studio.until(take, [](const TakeEvent& e) {
    const auto* d = std::get_if<take_event::InputDied>(&e);
    return d != nullptr && d->input == Input::screen_picture;
  }));
  take.send(app_command::Stop{});
  const auto end = take.wait_for_end(30);
  ASSERT_TRUE(end);
  int failures = 0;
  for (const auto& e : studio.events) {
    if (const auto* f = std::get_if<take_event::WriterFailed>(&e)) {
      EXPECT_EQ(f->source, "screen");
      ++failures;
    }
    if (const auto* d = std::get_if<take_event::InputDied>(&e)) {
      // The death carries the writer's own message, not the sentence for a source that fell
      // silent.
      EXPECT_EQ(d->reason, "The encoder went away");
    }
  }
  EXPECT_EQ(failures, 3);
  const auto opened = studio.opened();
  // Three failures but two restarts: the third leads to the death instead of another writer.
  EXPECT_EQ(std::count(opened.begin(), opened.end(), SegmentWhy::writer_restart), 2);
  EXPECT_EQ(end->ending, TakeEnding::stopped) << "the camera goes on";
}

// The capacity probe still reports plenty of room, so the disk_full ending has to come from the
// writer's message alone.
TEST(Engine, AWriterOutOfSpaceEndsTheTakeAsDiskFullAndFreesTheReserve) {
  Studio studio;
  auto screen = std::make_shared<ScriptedPicture>(studio.clock, PictureTiming::changes);
  session::TakeSources sources{nullptr, nullptr, screen, nullptr, nullptr};
  auto setup = studio.setup();
  setup.plan.sources = {test_source("screen")};
  setup.plan.shape = format::RecordingSessionShape::screenOnly;
  auto fakes = studio.writers.factory();
  setup.movies = [fakes, writers = &studio.writers](const fs::path& path) {
    auto made = fakes(path);
    writers->made.back().writer->fail_append(av::TrackKind::video, 5, "The movie writer failed: NOT ENOUGH SPACE");
    return made;
  };
  auto started = start_take(std::move(setup), std::move(sources));
  ASSERT_TRUE(started);
  Take& take = **started;
  const auto end = take.wait_for_end(30);
  ASSERT_TRUE(end) << "the take ends by itself";
  EXPECT_EQ(end->ending, TakeEnding::disk_full);
  ASSERT_TRUE(studio.until_a<take_event::Ended>(take, 1s));
  for (const auto& e : studio.events) {
    EXPECT_FALSE(std::holds_alternative<take_event::Warning>(e)) << "the ending tells the user";
  }
  for (const auto& entry : fs::recursive_directory_iterator(studio.folder)) {
    EXPECT_EQ(entry.path().filename().string().rfind(".disk-reserve", 0), std::string::npos);
  }
}

TEST(Engine, StopBeforeTheFirstPictureStillRollsAndEnds) {
  Studio studio;
  auto camera = std::make_shared<ScriptedPicture>(studio.clock, PictureTiming::steady);
  // Set before the take starts, so not a single picture slips through.
  camera->silent_ = true;
  session::TakeSources sources{camera, nullptr, nullptr, nullptr, nullptr};
  auto setup = studio.setup();
  setup.plan.sources = {test_source("camera")};
  auto started = start_take(std::move(setup), std::move(sources));
  ASSERT_TRUE(started);
  Take& take = **started;
  take.send(app_command::Stop{});
  const auto end = take.wait_for_end(30);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->ending, TakeEnding::stopped);
  ASSERT_TRUE(studio.until_a<take_event::Ended>(take, 1s));
  // Rolling comes first even though no picture arrived and the stop was sent at once. `events`
  // can't be empty here, as the wait for Ended has just succeeded.
  EXPECT_TRUE(std::holds_alternative<take_event::Rolling>(studio.events.front()));
}

// With no sources the start must fail before it touches the destination; the Studio made the
// folder empty and it has to stay so.
TEST(Engine, NothingToRecordWritesNothing) {
  Studio studio;
  session::TakeSources sources;
  auto started = start_take(studio.setup(), std::move(sources));
  ASSERT_FALSE(started);
  EXPECT_EQ(text_of(started.error()), "There's nothing to record from.");
  EXPECT_TRUE(fs::is_empty(studio.folder));
}

TEST(Engine, FrameDurations) {
  EXPECT_EQ(frame_duration_of({30, 1, false}), Time{23'520'000});
  // A zero denominator is treated as 1, so the result is the same as on the line above.
  EXPECT_EQ(frame_duration_of({30, 0, false}), Time{23'520'000});
  // At 705'600'000 units a second, 30000/1001 pictures a second comes to 705'600'000 × 1001 /
  // 30000 = 23'543'520, a whole number with no rounding.
  EXPECT_EQ(frame_duration_of({30000, 1001, false}), Time{23'543'520});
}

}  // namespace
}  // namespace corvelin::record
