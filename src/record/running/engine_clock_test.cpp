// The engine on a take clock that only the test moves: sources deliver exactly when the test says, so the start
// gate, roll times, deaths, returns and the restart window are checked at exact take times.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "record/package/testing/test_plan.h"
#include "record/running/engine.h"
#include "record/running/take_start.h"
#include "record/take/testing/manual_take_clock.h"
#include "record/take/testing/test_samples.h"

namespace corvelin::record::engine_on_a_clock {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr Time kFrame{23'520'000};  // 1/30 s
constexpr Time frames(std::int64_t n) { return Time{kFrame.flicks * n}; }
constexpr Time seconds(double s) { return Time{static_cast<std::int64_t>(s * Time::per_second)}; }

// A picture source that delivers only what the test hands it; every picture is a key frame. A camera's pictures
// come steadily, a screen's when it changes.
class FedPicture final : public PictureSource {
 public:
  explicit FedPicture(PictureTiming timing) : timing_(timing) {}
  PictureTiming timing() override { return timing_; }
  Result<void, std::string> start(PictureSink sink) override {
    const std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
    return {};
  }
  void request_key_frame() override {}
  void request_key_frame_from(Time) override {}
  // Hands over what it still holds, as an encoder that fell behind does when it is flushed: before each held
  // picture it waits the gap in real time and moves the clock on by it.
  void stop() override {
    std::vector<Time> held;
    {
      const std::lock_guard lock(mutex_);
      held.swap(held_);
    }
    for (const Time at : held) {
      std::this_thread::sleep_for(std::chrono::duration<double>(gap_.seconds()));
      clock_->advance(gap_);
      picture(at);
    }
  }
  // Pictures at these times come out only when the source is stopped, `gap` apart on `clock`.
  void hold_until_stop(std::vector<Time> times, std::shared_ptr<ManualTakeClock> clock, Time gap) {
    const std::lock_guard lock(mutex_);
    held_ = std::move(times);
    clock_ = std::move(clock);
    gap_ = gap;
  }
  bool started() {
    const std::lock_guard lock(mutex_);
    return sink_ != nullptr;
  }
  void picture(Time at) {
    const std::lock_guard lock(mutex_);
    if (sink_) sink_->push_picture(test_picture(at, kFrame, true));
  }
  // The source's end notice, as a closed window gives it.
  void end(std::string reason) {
    const std::lock_guard lock(mutex_);
    if (sink_) sink_->push_item(queue_item::Ended{std::move(reason), true});
  }

 private:
  PictureTiming timing_;
  std::mutex mutex_;
  PictureSink sink_;
  std::vector<Time> held_;
  std::shared_ptr<ManualTakeClock> clock_;
  Time gap_;
};

// A sound source that delivers one picture's worth of 48 kHz stereo whenever the test says.
class FedSound final : public SoundSource {
 public:
  explicit FedSound(bool gaps = false) : gaps_(gaps) {}
  bool gaps() override { return gaps_; }
  Result<void, std::string> start(SoundSink sink) override {
    const std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
    return {};
  }
  void stop() override {}
  bool started() {
    const std::lock_guard lock(mutex_);
    return sink_.has_value();
  }
  void sound(Time at) {
    static const std::vector<float> chunk(2 * 1600, 0.1f);
    const std::lock_guard lock(mutex_);
    if (sink_) sink_->sound(chunk, at);
  }

 private:
  bool gaps_;
  std::mutex mutex_;
  std::optional<SoundSink> sink_;
};

// Writers handed out from the engine thread and armed from the test's: each made writer is kept under a lock.
struct ArmedWriters {
  std::mutex mutex;
  std::vector<std::pair<fs::path, std::shared_ptr<FakeMovieWriter>>> made;
  int refuse = 0;  // the next this many files are refused
  int refused = 0;
  int skip = 0;  // files made before refusals begin
  MovieWriterFactory factory() {
    return [this](const fs::path& path) -> Result<std::shared_ptr<av::MovieWriter>, std::string> {
      const std::lock_guard lock(mutex);
      if (skip > 0) {
        --skip;
      } else if (refused < refuse) {
        ++refused;
        return unexpected(std::string("the encoder is busy"));
      }
      auto writer = std::make_shared<FakeMovieWriter>();
      made.emplace_back(path, writer);
      return std::shared_ptr<av::MovieWriter>(writer);
    };
  }
  std::shared_ptr<FakeMovieWriter> last() {
    const std::lock_guard lock(mutex);
    return made.empty() ? nullptr : made.back().second;
  }
};

// One take on a manual clock. `step` moves the clock one picture on, feeds every source that is on, and gives
// the engine a moment of real time before the events are collected.
struct ClockStudio {
  fs::path folder = fs::temp_directory_path() / ("engine-clock-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  std::shared_ptr<ManualTakeClock> clock = std::make_shared<ManualTakeClock>();
  ArmedWriters writers;
  std::shared_ptr<FedPicture> camera, screen;
  std::shared_ptr<FedSound> mic, system;
  bool camera_on = true, screen_on = true, mic_on = true, system_on = true;
  std::atomic<std::uint64_t> available{1ull << 40};
  std::int64_t stride = 1;  // pictures of take time per step
  std::vector<TakeEvent> events;
  std::vector<Time> seen_at;  // the take clock when each event was collected
  std::mutex stages_mutex;
  std::vector<std::string> stages;
  std::unique_ptr<Take> take;

  ClockStudio() {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~ClockStudio() {
    if (take) {
      take->send(app_command::Stop{});
      (void)take->wait_for_end(30);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // Starts the take with the sources made so far and waits until each of them has been started.
  ::testing::AssertionResult start(format::RecordingSessionShape shape = format::RecordingSessionShape::camera,
                                   std::function<void(TakeSettings&)> tune = {}) {
    RecordingPlan plan = test_plan();
    plan.shape = shape;
    plan.sources.clear();
    if (camera || mic) plan.sources.push_back(test_source("camera"));
    if (screen || system) plan.sources.push_back(test_source("screen"));
    TakeSetup setup{
        .plan = plan,
        .chapter = std::nullopt,
        .destination = take_destination::NewProject{folder, false},
        .settings = {},
        .movies = writers.factory(),
        .clock = clock,
        .capacity = CapacityProbe([this](const fs::path&) { return std::optional<std::uint64_t>(available); }),
        .stage_hook = StageHook([this](std::string_view label) {
          const std::lock_guard lock(stages_mutex);
          stages.emplace_back(label);
        })};
    setup.settings.reserve_bytes = 1'000'000;
    setup.settings.disk_floor = 1'000;
    setup.settings.close_wait = 300ms;
    if (tune) tune(setup.settings);
    auto started = start_take(std::move(setup), session::TakeSources{camera, mic, screen, system, nullptr});
    if (!started) return ::testing::AssertionFailure() << text_of(started.error());
    take = std::move(*started);
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < limit) {
      if ((!camera || camera->started()) && (!screen || screen->started()) && (!mic || mic->started()) &&
          (!system || system->started()))
        return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(1ms);
    }
    return ::testing::AssertionFailure() << "the sources were not started";
  }

  void collect() {
    for (auto& event : take->take_events()) {
      events.push_back(std::move(event));
      seen_at.push_back(clock->now());
    }
  }
  void feed(Time at) {
    if (camera && camera_on) camera->picture(at);
    if (screen && screen_on) screen->picture(at);
    if (mic && mic_on) mic->sound(at);
    if (system && system_on) system->sound(at);
  }
  void step() {
    clock->advance(frames(stride));
    feed(clock->now());
    std::this_thread::sleep_for(3ms);
    collect();
  }
  void run_to(Time t) {
    while (clock->now() < t) step();
  }
  // Steps the clock until an event satisfies `done` (looking only at events not seen before, or from the event
  // `from` on), for at most `most` of take time (generous: the engine may lag behind a busy machine's steps);
  // also gives up after 20 s of real time. When the take time is used up, the engine still gets a few seconds of
  // real time, the clock standing still, to catch up with what it was fed. An event that follows another one
  // waited for is looked for from just after that one: a loaded machine may hand both over in one collection.
  template <class Done>
  std::optional<std::size_t> step_until(Done done, Time most, std::optional<std::size_t> from = std::nullopt) {
    const Time until = clock->now() + most;
    const auto real_limit = std::chrono::steady_clock::now() + 20s;
    std::size_t looked = from.value_or(events.size());
    for (; looked < events.size(); ++looked)
      if (done(events[looked])) return looked;
    while (clock->now() < until && std::chrono::steady_clock::now() < real_limit) {
      step();
      for (; looked < events.size(); ++looked)
        if (done(events[looked])) return looked;
    }
    return wait_until(done, 3s, looked);
  }
  // Waits in real time, the take clock standing still, until an event satisfies `done`.
  template <class Done>
  std::optional<std::size_t> wait_until(Done done, std::chrono::milliseconds limit = 5s,
                                        std::optional<std::size_t> from = std::nullopt) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::size_t looked = from.value_or(events.size());
    while (std::chrono::steady_clock::now() < end) {
      collect();
      for (; looked < events.size(); ++looked)
        if (done(events[looked])) return looked;
      std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
  }
  bool wait_for_stage(std::string_view label, std::size_t after) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      {
        const std::lock_guard lock(stages_mutex);
        if (std::count(stages.begin(), stages.end(), label) > static_cast<std::ptrdiff_t>(after)) return true;
      }
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  std::size_t stage_count(std::string_view label) {
    const std::lock_guard lock(stages_mutex);
    return static_cast<std::size_t>(std::count(stages.begin(), stages.end(), label));
  }
  // Stops the take, the clock going on so that the last pictures come, and returns its end.
  std::optional<TakeEnd> stop() {
    take->send(app_command::Stop{});
    std::optional<TakeEnd> end;
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!end && std::chrono::steady_clock::now() < limit) {
      step();
      end = take->wait_for_end(0);
    }
    collect();
    take.reset();
    return end;
  }
  template <class E>
  std::vector<E> all() const {
    std::vector<E> out;
    for (const auto& e : events)
      if (const auto* x = std::get_if<E>(&e)) out.push_back(*x);
    return out;
  }
  std::vector<SegmentWhy> opened() const {
    std::vector<SegmentWhy> out;
    for (const auto& o : all<take_event::SegmentOpened>()) out.push_back(o.why);
    return out;
  }
};

template <class E>
bool is(const TakeEvent& e) {
  return std::holds_alternative<E>(e);
}
bool opened_for(const TakeEvent& e, SegmentWhy why) {
  const auto* o = std::get_if<take_event::SegmentOpened>(&e);
  return o != nullptr && o->why == why;
}

// The first boundary: which first samples it waits for and which one it takes.
TEST(EngineOnATakeClock, TheStartGateTakesTheRightFirstSample) {
  struct Case {
    const char* name;
    // The picture from which each input delivers; -1: the source is there but silent; absent: no source.
    std::optional<int> camera, mic, screen, system;
    int run_to;             // pictures of take time the test feeds before it looks
    bool stop_first;        // Stop is pressed at `run_to`
    std::int64_t boundary;  // the expected first boundary, in pictures
  };
  const Case cases[] = {
      // Both pictures come within the wait: the later one starts the take.
      {"camera then screen 0.4 s later", 3, 3, 15, std::nullopt, 40, false, 15},
      // The screen says nothing for the whole wait: the camera's first picture starts it.
      {"screen silent past the wait", 3, 3, -1, std::nullopt, 40, false, 3},
      // No picture at all: the earlier of the first sounds. The microphone starts well after the system sound,
      // whose first chunk reaches the engine through its own writer thread and may lag on a loaded machine.
      {"sound only", std::nullopt, 30, std::nullopt, 6, 40, false, 6},
      // Stop before any picture: the latest first sample, here the microphone's.
      {"stop before the first picture", -1, 6, std::nullopt, std::nullopt, 12, true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClockStudio studio;
    if (c.camera) studio.camera = std::make_shared<FedPicture>(PictureTiming::steady);
    if (c.mic) studio.mic = std::make_shared<FedSound>();
    if (c.screen) studio.screen = std::make_shared<FedPicture>(PictureTiming::changes);
    if (c.system) studio.system = std::make_shared<FedSound>(true);
    ASSERT_TRUE(studio.start());
    const auto on = [&](const std::optional<int>& from, std::int64_t at) { return from && *from >= 0 && at >= *from; };
    std::optional<std::size_t> rolling;
    for (std::int64_t i = 1; i <= c.run_to && !rolling; ++i) {
      studio.camera_on = on(c.camera, i);
      studio.mic_on = on(c.mic, i);
      studio.screen_on = on(c.screen, i);
      studio.system_on = on(c.system, i);
      studio.step();
      for (std::size_t k = 0; k < studio.events.size() && !rolling; ++k)
        if (is<take_event::Rolling>(studio.events[k])) rolling = k;
    }
    if (c.stop_first) {
      ASSERT_FALSE(rolling) << "nothing rolls before a picture comes";
      studio.take->send(app_command::Stop{});
      rolling = studio.wait_until(is<take_event::Rolling>);
    }
    ASSERT_TRUE(rolling);
    EXPECT_EQ(std::get<take_event::Rolling>(studio.events[*rolling]).at, frames(c.boundary));
    const auto end = studio.stop();
    ASSERT_TRUE(end);
    ASSERT_FALSE(end->segments.empty());
    EXPECT_EQ(end->segments[0].boundary, frames(c.boundary));
  }
}

// A roll never goes back before the segment's own start and never lies in the future. In a take of sound alone
// no movie leads, so the roll time is the new segment's boundary itself.
TEST(EngineOnATakeClock, APressedMomentIsClampedToTheSegmentAndTheClock) {
  struct Case {
    const char* name;
    std::int64_t pressed;   // pictures
    std::int64_t expected;  // pictures
  };
  // The take rolls at picture 3 and the chapter is carried out at picture 60.
  const Case cases[] = {
      {"before the segment's boundary", 1, 3},
      {"between the boundary and the clock", 30, 30},
      {"after the clock", 90, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClockStudio studio;
    studio.mic = std::make_shared<FedSound>();
    ASSERT_TRUE(studio.start());
    studio.clock->set(frames(2));
    ASSERT_TRUE(studio.step_until(is<take_event::Rolling>, seconds(5)));
    EXPECT_EQ(studio.all<take_event::Rolling>().at(0).at, frames(3));
    studio.run_to(frames(60));
    studio.take->send(app_command::Chapter{frames(c.pressed), 0, 2});
    // The roll time is taken before anything else: the clock stands still until then.
    ASSERT_TRUE(studio.wait_for_stage("roll-begin", 0));
    const auto opened =
        studio.step_until([](const TakeEvent& e) { return opened_for(e, SegmentWhy::chapter); }, seconds(5));
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::get<take_event::SegmentOpened>(studio.events[*opened]).at, frames(c.expected));
    ASSERT_TRUE(studio.stop());
  }
}

TEST(EngineOnATakeClock, AMarkerBeforeTheFirstBoundaryIsRefused) {
  ClockStudio studio;
  studio.mic = std::make_shared<FedSound>();
  ASSERT_TRUE(studio.start());
  studio.mic_on = false;
  studio.run_to(frames(29));
  studio.mic_on = true;
  ASSERT_TRUE(studio.step_until(is<take_event::Rolling>, seconds(5)));  // the first sound at picture 30
  studio.run_to(frames(45));
  studio.take->send(app_command::Marker{"Too early", frames(10), format::RecordingMarkerType::manual});
  studio.take->send(app_command::Marker{"In time", frames(40), format::RecordingMarkerType::manual});
  studio.run_to(frames(60));
  const auto end = studio.stop();
  ASSERT_TRUE(end);
  const auto refused = studio.all<take_event::Refused>();
  ASSERT_EQ(refused.size(), 1u) << "only the marker before the boundary";
  EXPECT_EQ(refused[0].what, "marker");
}

// The package writer refusing new movies: twice the take goes on in its old segment, the third time in a row it
// stops; on a disk with next to nothing free it ends as a full disk without a word and frees the reserve.
TEST(EngineOnATakeClock, NewMoviesThatCannotBeBegun) {
  struct Case {
    const char* name;
    int refusals;
    std::uint64_t available;
    int chapters;  // chapters pressed, one after the other
    TakeEnding ending;
    std::vector<std::string> warnings;
    int chapter_segments;  // chapter segments that opened after all
  };
  const std::string busy = "the encoder is busy";
  const Case cases[] = {
      {"refused twice",
       2,
       1ull << 40,
       3,
       TakeEnding::stopped,
       {"New movies couldn't be started", "New movies couldn't be started"},
       1},
      {"refused three times",
       3,
       1ull << 40,
       3,
       TakeEnding::stopped,
       {"New movies couldn't be started", "New movies couldn't be started",
        "New movies couldn't be started, so the take stopped"},
       0},
      {"refused on a full disk", 1, 1'000'000, 1, TakeEnding::disk_full, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClockStudio studio;
    studio.mic = std::make_shared<FedSound>();
    studio.writers.skip = 1;  // the first segment's movie
    studio.writers.refuse = c.refusals;
    ASSERT_TRUE(studio.start());
    ASSERT_TRUE(studio.step_until(is<take_event::Rolling>, seconds(5)));
    // The refusal's own look at the disk has a floor of 2,000,000 bytes; the regular check's floor stays low.
    studio.available = c.available;
    for (int i = 0; i < c.chapters && studio.take; ++i) {
      studio.run_to(studio.clock->now() + seconds(0.5));
      const std::size_t begun = studio.stage_count("roll-begin");
      studio.take->chapter(2 + i);
      ASSERT_TRUE(studio.wait_for_stage("roll-begin", begun));
    }
    studio.run_to(studio.clock->now() + seconds(0.5));
    std::optional<TakeEnd> end;
    if (c.ending == TakeEnding::stopped && c.refusals < 3) {
      end = studio.stop();
    } else {
      end = studio.take->wait_for_end(30);
      studio.collect();
      studio.take.reset();
    }
    ASSERT_TRUE(end);
    EXPECT_EQ(end->ending, c.ending);
    const auto warnings = studio.all<take_event::Warning>();
    ASSERT_EQ(warnings.size(), c.warnings.size());
    for (std::size_t i = 0; i < warnings.size(); ++i) {
      EXPECT_EQ(warnings[i].sentence.rfind(c.warnings[i] + ": ", 0), 0u) << warnings[i].sentence;
      EXPECT_NE(warnings[i].sentence.find(busy), std::string::npos) << warnings[i].sentence;
    }
    const auto opened = studio.opened();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), SegmentWhy::chapter), c.chapter_segments);
    for (const auto& entry : fs::recursive_directory_iterator(studio.folder))
      EXPECT_EQ(entry.path().filename().string().rfind(".disk-reserve", 0), std::string::npos) << entry.path();
  }
}

// Writer restarts are counted over a minute of take time: failures 30 s apart give the movie up at the third,
// failures 61 s apart never do.
TEST(EngineOnATakeClock, WriterRestartsAreCountedOverAMinuteOfTakeTime) {
  struct Case {
    const char* name;
    double gap;  // seconds of take time between failures
    int restarts;
    bool given_up;
  };
  const Case cases[] = {{"30 s apart", 30, 2, true}, {"61 s apart", 61, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClockStudio studio;
    studio.screen = std::make_shared<FedPicture>(PictureTiming::changes);
    ASSERT_TRUE(studio.start(format::RecordingSessionShape::screenOnly));
    ASSERT_TRUE(studio.step_until(is<take_event::Rolling>, seconds(5)));
    studio.stride = 6;  // a picture every 0.2 s carries the take through minutes quickly
    for (int failure = 0; failure < 3; ++failure) {
      studio.run_to(studio.clock->now() + seconds(failure == 0 ? 1 : c.gap));
      const auto writer = studio.writers.last();
      ASSERT_TRUE(writer);
      writer->fail_append(av::TrackKind::video, writer->pictures().size(), "The encoder went away");
      const auto failed = studio.step_until(is<take_event::WriterFailed>, seconds(5));
      ASSERT_TRUE(failed) << "failure " << failure;
      if (failure < 2 || !c.given_up) {
        ASSERT_TRUE(studio.step_until([](const TakeEvent& e) { return opened_for(e, SegmentWhy::writer_restart); },
                                      seconds(5), *failed + 1))
            << "failure " << failure;
      }
    }
    studio.run_to(studio.clock->now() + seconds(1));
    std::optional<TakeEnd> end;
    if (c.given_up) {
      end = studio.take->wait_for_end(30);  // the screen was the only input: nothing is left
      studio.collect();
      studio.take.reset();
    } else {
      end = studio.stop();
    }
    ASSERT_TRUE(end);
    EXPECT_EQ(end->ending, c.given_up ? TakeEnding::all_sources_died : TakeEnding::stopped);
    const auto opened = studio.opened();
    EXPECT_EQ(std::count(opened.begin(), opened.end(), SegmentWhy::writer_restart), c.restarts);
    const auto died = studio.all<take_event::InputDied>();
    EXPECT_EQ(!died.empty(), c.given_up);
    for (const auto& d : died) EXPECT_EQ(d.reason, "The encoder went away");
  }
}

// A dead camera that delivers again is taken back once it has delivered for 1 s and its last picture is fresh,
// then the segment rolls; a single picture followed by silence is not enough.
TEST(EngineOnATakeClock, AReturningCameraIsTakenBackOnItsTimings) {
  struct Case {
    const char* name;
    bool blip;        // one picture at 5 s, then nothing until 6.5 s
    double earliest;  // the take time before which it must not be taken back
  };
  const Case cases[] = {{"steady return", false, 6.0}, {"a single picture, then silence", true, 6.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClockStudio studio;
    studio.camera = std::make_shared<FedPicture>(PictureTiming::steady);
    studio.mic = std::make_shared<FedSound>();
    ASSERT_TRUE(studio.start());
    ASSERT_TRUE(studio.step_until(is<take_event::Rolling>, seconds(5)));
    studio.run_to(seconds(1));
    studio.camera_on = false;
    const auto died = studio.step_until(is<take_event::InputDied>, seconds(5));
    ASSERT_TRUE(died);
    EXPECT_GE(studio.seen_at[*died], seconds(3)) << "2 s without a picture";
    EXPECT_EQ(std::get<take_event::InputDied>(studio.events[*died]).reason, "The camera stopped delivering pictures.");
    ASSERT_TRUE(studio.step_until([](const TakeEvent& e) { return opened_for(e, SegmentWhy::source_died); }, seconds(5),
                                  *died + 1));
    studio.run_to(seconds(5) - kFrame);
    studio.camera_on = true;
    if (c.blip) {
      studio.step();
      studio.camera_on = false;
      studio.run_to(seconds(6.5) - kFrame);
      studio.camera_on = true;
    }
    const auto back = studio.step_until(is<take_event::InputBackIn>, seconds(5));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::get<take_event::InputBackIn>(studio.events[*back]).input, Input::camera_picture);
    EXPECT_GE(studio.seen_at[*back], seconds(c.earliest));
    EXPECT_LT(studio.seen_at[*back], seconds(c.earliest + 1.0)) << "taken back soon after";
    ASSERT_TRUE(studio.step_until([](const TakeEvent& e) { return opened_for(e, SegmentWhy::source_back); }, seconds(5),
                                  *back + 1));
    const auto end = studio.stop();
    ASSERT_TRUE(end);
    EXPECT_EQ(studio.opened(), (std::vector{SegmentWhy::start, SegmentWhy::source_died, SegmentWhy::source_back}));
  }
}

// A screen movie is never kept as sound alone: its system sound, delivering again, waits for the screen's picture
// and comes back with it.
TEST(EngineOnATakeClock, TheScreensSoundComesBackOnlyWithItsPicture) {
  ClockStudio studio;
  studio.camera = std::make_shared<FedPicture>(PictureTiming::steady);
  studio.mic = std::make_shared<FedSound>();
  studio.screen = std::make_shared<FedPicture>(PictureTiming::changes);
  studio.system = std::make_shared<FedSound>(true);
  ASSERT_TRUE(studio.start());
  ASSERT_TRUE(studio.step_until(is<take_event::Rolling>, seconds(5)));
  studio.run_to(seconds(1));
  studio.screen_on = false;
  studio.screen->end("The window was closed.");
  ASSERT_TRUE(studio.step_until([](const TakeEvent& e) { return opened_for(e, SegmentWhy::source_died); }, seconds(5)));
  std::vector<Input> died;
  for (const auto& d : studio.all<take_event::InputDied>()) died.push_back(d.input);
  EXPECT_EQ(died, (std::vector{Input::screen_picture, Input::system_sound})) << "the sound ends with the picture";
  // The system sound goes on delivering all the while; the picture is back from 4 s.
  studio.run_to(seconds(4) - kFrame);
  EXPECT_TRUE(studio.all<take_event::InputBackIn>().empty()) << "no sound without its picture";
  studio.screen_on = true;
  ASSERT_TRUE(studio.step_until([](const TakeEvent& e) { return opened_for(e, SegmentWhy::source_back); }, seconds(5)));
  const auto back = studio.all<take_event::InputBackIn>();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].input, Input::screen_picture);
  EXPECT_EQ(back[1].input, Input::system_sound) << "taken back in the same pass as its picture";
  ASSERT_TRUE(studio.stop());
}

// The camera movie's microphone comes back whatever the camera does, here with no camera at all: the movie,
// retired when its only input died, has a file again in the segment that follows.
TEST(EngineOnATakeClock, TheCamerasMicrophoneComesBackWithoutAPicture) {
  ClockStudio studio;
  studio.mic = std::make_shared<FedSound>();
  studio.screen = std::make_shared<FedPicture>(PictureTiming::changes);
  ASSERT_TRUE(studio.start(format::RecordingSessionShape::screenOnly));
  ASSERT_TRUE(studio.step_until(is<take_event::Rolling>, seconds(5)));
  studio.run_to(seconds(1));
  studio.mic_on = false;
  const auto died = studio.step_until(is<take_event::InputDied>, seconds(5));
  ASSERT_TRUE(died);
  EXPECT_EQ(std::get<take_event::InputDied>(studio.events[*died]).reason, "The microphone stopped delivering sound.");
  ASSERT_TRUE(studio.step_until([](const TakeEvent& e) { return opened_for(e, SegmentWhy::source_died); }, seconds(5),
                                *died + 1));
  studio.run_to(seconds(4) - kFrame);
  studio.mic_on = true;
  const auto back = studio.step_until(is<take_event::InputBackIn>, seconds(5));
  ASSERT_TRUE(back);
  EXPECT_EQ(std::get<take_event::InputBackIn>(studio.events[*back]).input, Input::mic);
  EXPECT_GE(studio.seen_at[*back], seconds(5));
  ASSERT_TRUE(studio.step_until([](const TakeEvent& e) { return opened_for(e, SegmentWhy::source_back); }, seconds(5),
                                *back + 1));
  const auto end = studio.stop();
  ASSERT_TRUE(end);
  ASSERT_EQ(end->segments.size(), 3u);
  int camera_files = 0;
  {
    const std::lock_guard lock(studio.writers.mutex);
    for (const auto& [path, writer] : studio.writers.made) camera_files += path.parent_path().filename() == "camera";
  }
  EXPECT_EQ(camera_files, 2) << "the first segment and the one after the return";
}

// A screen encoder that fell behind hands over its last pictures only while the take stops, each a while after
// the one before and all of them well after the stop limit: the queue stays open while they come, so every one
// is written and the movie ends with the last picture captured.
TEST(EngineOnATakeClock, PicturesHandedOverWhileTheSourceStopsAreWritten) {
  ClockStudio studio;
  studio.screen = std::make_shared<FedPicture>(PictureTiming::changes);
  ASSERT_TRUE(studio.start(format::RecordingSessionShape::screenOnly,
                           [](TakeSettings& settings) { settings.source_stop_limit = 100ms; }));
  ASSERT_TRUE(studio.step_until(is<take_event::Rolling>, seconds(5)));
  studio.run_to(studio.clock->now() + seconds(1));
  // The encoder has the last six captured pictures still in hand when Stop is pressed.
  const Time last_written = studio.clock->now();
  studio.screen_on = false;
  std::vector<Time> held;
  std::vector<std::int64_t> held_flicks;
  for (int i = 0; i < 6; ++i) {
    studio.step();
    held.push_back(studio.clock->now());
    held_flicks.push_back(held.back().flicks);
  }
  studio.screen->hold_until_stop(held, studio.clock, Time{60 * Time::per_millisecond});
  studio.take->send(app_command::Stop{});
  const auto end = studio.take->wait_for_end(30);
  studio.collect();
  studio.take.reset();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->ending, TakeEnding::stopped);
  const auto writer = studio.writers.last();
  ASSERT_TRUE(writer);
  std::vector<std::int64_t> tail;
  for (const auto& picture : writer->pictures())
    if (picture.presentation > last_written) tail.push_back(picture.presentation.flicks);
  EXPECT_EQ(tail, held_flicks) << "flicks of the pictures written after the last one before Stop";
}

// Chapter, Pause, Resume and Retake pressed a few milliseconds apart. Each press holds everything from its
// moment on back in the queues, so the rolls before the last one can never see their old files end or their
// key frames come while the next press is waiting: they go on at once with what came before it, instead of
// waiting out their limits while the queues fill up. Nothing is shed, and the retake that is kept has every
// picture and all its sound from its start on.
TEST(EngineOnATakeClock, PressesInQuickSuccessionAreCarriedOutAtOnceAndLoseNothing) {
  ClockStudio studio;
  studio.camera = std::make_shared<FedPicture>(PictureTiming::steady);
  studio.mic = std::make_shared<FedSound>();
  // The room's wait for a movie to close its old file.
  ASSERT_TRUE(studio.start(format::RecordingSessionShape::camera,
                           [](TakeSettings& settings) { settings.close_wait = 1500ms; }));
  ASSERT_TRUE(studio.step_until(is<take_event::Rolling>, seconds(5)));
  studio.run_to(studio.clock->now() + seconds(1));
  const Time pressed = studio.clock->now();
  const Time apart{5 * Time::per_millisecond};
  studio.take->chapter(1);
  studio.clock->advance(apart);
  studio.take->pause();
  studio.clock->advance(apart);
  studio.take->resume();
  studio.clock->advance(apart);
  studio.take->retake();
  const auto retake =
      studio.step_until([](const TakeEvent& e) { return opened_for(e, SegmentWhy::retake); }, seconds(30));
  ASSERT_TRUE(retake);
  EXPECT_LT(studio.seen_at[*retake] - pressed, seconds(1)) << "the rolls waited for what the next press held";
  const std::uint64_t kept = std::get<take_event::SegmentOpened>(studio.events[*retake]).index;
  studio.run_to(studio.clock->now() + seconds(1));
  const auto end = studio.stop();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->counts.at("camera"), (QueueCounts{end->counts.at("camera").pictures_offered,
                                                   end->counts.at("camera").sound_frames_offered, 0, 0}))
      << "nothing shed";
  std::shared_ptr<FakeMovieWriter> retaken;
  {
    const std::lock_guard lock(studio.writers.mutex);
    for (const auto& [path, writer] : studio.writers.made)
      if (path.filename() == fmt::format("seg-{:03}.mov", kept)) retaken = writer;
  }
  ASSERT_TRUE(retaken);
  const auto pictures = retaken->pictures();
  ASSERT_GE(pictures.size(), 30u);
  for (std::size_t i = 1; i < pictures.size(); ++i)
    ASSERT_EQ(pictures[i].presentation - pictures[i - 1].presentation, kFrame) << "picture " << i;
  ASSERT_TRUE(retaken->session_start());
  EXPECT_EQ(pictures.front().presentation, *retaken->session_start()) << "its first picture is its own";
  const Time pictured = pictures.back().presentation + kFrame - *retaken->session_start();
  const Time heard = frames_span(retaken->sound_frames());
  EXPECT_LE(std::abs((pictured - heard).flicks), kFrame.flicks) << "sound and pictures span the same time";
}

// Verbs in any order and number, some of them at once: the take answers each, never hangs, and ends with every
// segment it opened given a boundary and the segments of the one sitting closed in order.
TEST(EngineOnATakeClock, VerbsInAnyOrderEndInATakeEnd) {
  for (const std::uint32_t seed : {1u, 7u, 42u}) {
    SCOPED_TRACE(seed);
    ClockStudio studio;
    studio.camera = std::make_shared<FedPicture>(PictureTiming::steady);
    studio.mic = std::make_shared<FedSound>();
    studio.screen = std::make_shared<FedPicture>(PictureTiming::changes);
    ASSERT_TRUE(studio.start());
    std::uint32_t state = seed;
    const auto next = [&state](std::uint32_t n) {
      state = state * 1'103'515'245u + 12'345u;
      return (state >> 16) % n;
    };
    for (int i = 0; i < 40; ++i) {
      switch (next(6)) {
        case 0: studio.take->pause(); break;
        case 1: studio.take->resume(); break;
        case 2: studio.take->chapter(static_cast<std::int64_t>(next(3))); break;
        case 3: studio.take->retake(); break;
        case 4: studio.take->marker("Mark", format::RecordingMarkerType::manual); break;
        default: break;
      }
      const int steps = static_cast<int>(next(8));
      for (int k = 0; k < steps; ++k) studio.step();
    }
    const auto end = studio.stop();
    ASSERT_TRUE(end) << "the take ended";
    EXPECT_EQ(end->ending, TakeEnding::stopped);
    ASSERT_FALSE(studio.events.empty());
    EXPECT_TRUE(is<take_event::Ended>(studio.events.back()));
    ASSERT_FALSE(end->segments.empty());
    for (std::size_t i = 0; i < end->segments.size(); ++i) {
      EXPECT_TRUE(end->segments[i].boundary) << "segment " << i;
      EXPECT_EQ(end->segments[i].index, i + 1) << "one sitting, numbered in order";
      if (i > 0 && end->segments[i].boundary && end->segments[i - 1].boundary) {
        EXPECT_GE(*end->segments[i].boundary, *end->segments[i - 1].boundary);
      }
    }
  }
}

}  // namespace
}  // namespace corvelin::record::engine_on_a_clock
