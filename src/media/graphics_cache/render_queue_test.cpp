/*
 * These tests run a GraphicRenderQueue with its own workers against a store in memory and a clock
 * moved by hand, and check which makes it starts, in what order, at what class and with how many
 * threads. A test submits jobs, waits until the store has recorded a make, looks at what the queue
 * chose, then releases the key so that the make can end. Results come back on other threads, so a
 * test polls the queue's state or waits on the store's record before it checks. The last tests
 * cover the scope objects that hold a request for a scene, and the fraction a state reports.
 */
#include "media/graphics_cache/render_queue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "media/graphics_cache/missing_jobs.h"

namespace corvelin::graphics_cache {
namespace {

using namespace std::chrono_literals;
using graphics::GraphicStage;
using graphics::SceneGraphic;
using State = GraphicEntryState;

// One second in the ticks that Time counts, so `kSec + 1` is the smallest step past a second.
constexpr std::int64_t kSec = 705'600'000;

// Gives each job a renderer to point to. HeldStore::make never draws with it, so `draw` can return
// no bitmap.
class QueueRenderer final : public graphics::GraphicRenderer {
 public:
  std::string_view name() const override { return "queued"; }
  std::optional<GraphicStage> stage(const SceneClip&, const RenderScene&) const override {
    return GraphicStage::source;
  }
  std::string key_text(const SceneClip&, const RenderScene&) const override { return "queued"; }
  graphics::DrawnFrame draw(const graphics::GraphicJob&, std::int64_t) const override {
    return std::optional<text::Bitmap>{};
  }
};

// A clock that moves only when the test moves it.
struct TestClock {
  // Shared, so that copies of this struct and the closures from `clock()` all read one count. It
  // is atomic because the queue's workers may read it while a test advances it.
  std::shared_ptr<std::atomic<std::int64_t>> nanoseconds = std::make_shared<std::atomic<std::int64_t>>(0);
  SteadyClock clock() const {
    // The closure holds its own pointer to the count, so it stays valid even after the TestClock
    // is gone.
    return [n = nanoseconds] { return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(n->load())); };
  }
  // Moving the clock notifies nobody, so a test that wants a delay looked at again calls
  // `queue->wake()` afterwards.
  void advance(std::chrono::nanoseconds by) const { nanoseconds->fetch_add(by.count()); }
};

// A store in memory whose makes the test holds, releases, fails or watches being cancelled. It checks that the
// queue never calls it under the queue's lock, except to ask for readiness.
class HeldStore final : public EntryStore {
 public:
  // One call of `make`, recorded as it starts, so makes that later fail or are cancelled are here
  // too. `qos` is what `job_qos()` gives on the thread that makes.
  struct Made {
    std::string key;
    std::uint8_t qos = 0;
    unsigned threads = 0;
  };

  bool is_ready(const std::filesystem::path& folder) override {
    const std::lock_guard guard(mutex_);
    return ready_.contains(folder);
  }
  // Records the call, reports 3 frames done, then holds until the key is released or the queue
  // cancels. A released make fails if `fail_once` named its key, and otherwise marks its folder
  // ready.
  Result<MakeReport, std::string> make(const GraphicJob& job, unsigned threads, const graphics::Cancelled& cancelled,
                                       const graphics::Progress& progress) override {
    EXPECT_FALSE(GraphicRenderQueue::locked_here());
    const std::string& key = job.graphic.key;
    {
      const std::lock_guard guard(mutex_);
      made_.push_back({key, graphics::job_qos(), threads});
    }
    changed_.notify_all();
    // Comes after the make is recorded, so a test that has seen `made(key)` must still wait for
    // the 3 frames to show in the queue's state.
    progress(3, job.graphic.frames);
    std::unique_lock lock(mutex_);
    for (;;) {
      // Looked at before the cancel, so a make already released finishes even if it is cancelled
      // as well.
      if (released_.contains(key) || release_all_) break;
      // `cancelled` is the queue's code, and the queue may call `is_ready`, which takes `mutex_`,
      // under its own lock. Holding `mutex_` here could lock the two in opposite orders and
      // deadlock.
      lock.unlock();
      const bool stop = cancelled();
      lock.lock();
      if (stop) {
        cancelled_.push_back(key);
        changed_.notify_all();
        return unexpected(std::string("cancelled"));
      }
      // A cancel doesn't notify `changed_`, so the wait is kept short to ask again about every 2
      // ms. A release wakes it sooner.
      changed_.wait_for(lock, 2ms);
    }
    // A release lets one make through: the same key made again is held until it is released again,
    // unless `release_all` was called.
    released_.erase(key);
    if (const auto failure = fail_once_.find(key); failure != fail_once_.end()) {
      std::string text = failure->second;
      // Used up here, so that the next make of the key can succeed.
      fail_once_.erase(failure);
      return unexpected(std::move(text));
    }
    // Failed and cancelled makes have returned by now and leave the folder unready.
    ready_.insert(job.graphic.folder);
    return MakeReport{static_cast<std::uint64_t>(job.graphic.frames), 0, 0, 0};
  }
  std::vector<Evicted> evict_sparing(const std::filesystem::path&, std::uint64_t, const std::set<std::string>& keys,
                                     const std::set<std::string>& stems) override {
    EXPECT_FALSE(GraphicRenderQueue::locked_here());
    const std::lock_guard guard(mutex_);
    // Each call replaces the sets, so the tests see what the latest one was told to spare.
    spared_keys_ = keys;
    spared_stems_ = stems;
    return {};
  }
  void mark_used(const std::filesystem::path&) override {}
  bool housekeeping() override { return true; }

  // May come before the make starts: the key waits in the set until a make takes it. Two releases
  // before that count as one.
  void release(const std::string& key) {
    {
      const std::lock_guard guard(mutex_);
      released_.insert(key);
    }
    changed_.notify_all();
  }
  // Stays in force for the store's life, for makes that start later too.
  void release_all() {
    {
      const std::lock_guard guard(mutex_);
      release_all_ = true;
    }
    changed_.notify_all();
  }
  // Must be set before the key is released, since `make` looks for it only then. A second text for
  // the same key replaces the first.
  void fail_once(const std::string& key, std::string text) {
    const std::lock_guard guard(mutex_);
    fail_once_[key] = std::move(text);
  }
  // Makes a folder count as made already, without a make.
  void set_ready(const std::filesystem::path& folder) {
    const std::lock_guard guard(mutex_);
    ready_.insert(folder);
  }
  // Waits (at most 10 s) until `what` holds for the store's record.
  template <class What>
  bool until(What what) {
    std::unique_lock lock(mutex_);
    // `what` runs with `mutex_` held, so it may read the records but must not call the methods
    // that lock, such as `release`.
    return changed_.wait_for(lock, 10s, [&] { return what(*this); });
  }
  std::vector<std::string> made_keys() const {
    std::vector<std::string> keys;
    for (const Made& m : made_) keys.push_back(m.key);
    return keys;
  }
  bool made(const std::string& key) const {
    return std::any_of(made_.begin(), made_.end(), [&](const Made& m) { return m.key == key; });
  }
  bool ready(const std::string& key) const { return ready_.contains("/cache/" + key); }

  std::vector<Made> made_;
  std::vector<std::string> cancelled_;
  std::set<std::string> spared_keys_;
  std::set<std::string> spared_stems_;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Keyed by folder, where the other sets go by key; `job_of` ties the two as "/cache/" and the
  // key.
  std::set<std::filesystem::path> ready_;
  std::set<std::string> released_;
  std::map<std::string, std::string> fail_once_;
  bool release_all_ = false;
};

// The same key gives the same clip id and folder, so two calls describe one graphic even where
// their times differ.
GraphicJob job_of(const std::string& key, std::int64_t start, std::int64_t duration) {
  GraphicJob job;
  job.clip.clip.id = "clip-" + key;
  job.clip.clip.start = Time{start};
  job.clip.clip.duration = Time{duration};
  job.graphic.key = key;
  job.graphic.folder = "/cache/" + key;
  // With the 3 frames the store reports, a held make stands at 3 of 10.
  job.graphic.frames = 10;
  job.graphic.renderer = std::make_shared<QueueRenderer>();
  // A copy, so it has to follow the lines that fill in `job.graphic`.
  job.clip.graphic = job.graphic;
  return job;
}

// Whether `what` comes true within 10 s, looked at every millisecond.
template <class What>
bool eventually(What what) {
  for (int i = 0; i < 10'000; ++i) {
    if (what()) return true;
    std::this_thread::sleep_for(1ms);
  }
  // A last look after the last sleep.
  return what();
}

class Queue : public ::testing::Test {
 protected:
  // Before the queue, so that its workers end first.
  TestClock time;
  std::shared_ptr<HeldStore> store = std::make_shared<HeldStore>();
  // 8 is the number of processors that the thread counts are worked out from.
  std::unique_ptr<GraphicRenderQueue> queue = std::make_unique<GraphicRenderQueue>(store, time.clock(), 8);

  void TearDown() override {
    // Lets go of makes still held before the queue ends, so that no worker sits in a make nobody
    // will release.
    store->release_all();
    queue.reset();
  }
  RequestId submit(std::vector<GraphicJob> jobs, GraphicPriority priority, std::chrono::nanoseconds delay = 0ns,
                   Playhead playhead = nullptr, OnReady on_ready = {}) {
    return queue->submit(std::move(jobs), priority, delay, std::move(playhead), std::move(on_ready), {});
  }
  // Asks with a newly built graphic, so the queue has to know the entry by its values, not by the
  // object submitted.
  State state(const std::string& key) { return queue->entry_states({job_of(key, 0, kSec).graphic}).front(); }
  template <class Variant>
  bool until_state(const std::string& key) {
    // Polled, because the queue changes its state after `make` has returned, when the store has
    // nothing left to notify.
    return eventually([&] { return std::holds_alternative<Variant>(state(key).value); });
  }
};

TEST_F(Queue, OneMakeForTwoRequestsCallsBothBack) {
  std::mutex m;
  std::vector<std::string> called;
  const auto note = [&](std::string who) {
    return [&, who](const GraphicJob& job) {
      EXPECT_FALSE(GraphicRenderQueue::locked_here());
      const std::lock_guard guard(m);
      called.push_back(who + " " + job.graphic.key);
    };
  };
  // The make is held until both requests are in, so the second has to join the first one's make.
  const RequestId first = submit({job_of("k", 0, kSec)}, GraphicPriority::export_, 0ns, nullptr, note("first"));
  submit({job_of("k", 0, kSec)}, GraphicPriority::background, 0ns, nullptr, note("second"));
  ASSERT_TRUE(store->until([](HeldStore& s) { return s.made("k"); }));
  // Named while the make is still held, so the stem is known before the make can finish.
  queue->spare(first, {"stem"});
  store->release("k");
  ASSERT_TRUE(eventually([&] {
    const std::lock_guard guard(m);
    return called.size() == 2;
  }));
  EXPECT_EQ(store->made_keys(), std::vector<std::string>{"k"});
  const std::lock_guard guard(m);
  EXPECT_EQ(called, (std::vector<std::string>{"first k", "second k"}));
  EXPECT_EQ(store->spared_keys_, std::set<std::string>{"k"});
  EXPECT_EQ(store->spared_stems_, std::set<std::string>{"stem"});
}

TEST_F(Queue, BackgroundWaitsForItsDelayAndExportDoesNot) {
  submit({job_of("later", 0, kSec)}, GraphicPriority::background, 500ms);
  submit({job_of("now", 0, kSec)}, GraphicPriority::export_);
  store->release("now");
  ASSERT_TRUE(until_state<State::Ready>("now"));
  // The clock began at 0 and "later" is due at 500 ms: at 499 ms it is still queued, and the next
  // millisecond starts it.
  time.advance(499ms);
  queue->wake();
  EXPECT_FALSE(store->made("later"));
  EXPECT_TRUE(std::holds_alternative<State::Queued>(state("later").value));
  time.advance(1ms);
  queue->wake();
  EXPECT_TRUE(store->until([](HeldStore& s) { return s.made("later"); }));
}

TEST_F(Queue, BackgroundGoesNearestThePlayheadFirstWithPassedClipsCountedDouble) {
  auto playhead = std::make_shared<std::atomic<std::int64_t>>(10 * kSec);
  // Submitted out of order on purpose. With the playhead at 10 s, "9-12" is under it, "2-6" ended
  // 4 s before it and counts as 8 s, and "20-21" begins 10 s after it.
  submit({job_of("20-21", 20 * kSec, kSec), job_of("2-6", 2 * kSec, 4 * kSec), job_of("9-12", 9 * kSec, 3 * kSec)},
         GraphicPriority::background, 0ns, playhead);
  for (const char* key : {"9-12", "2-6", "20-21"}) {
    ASSERT_TRUE(store->until([&](HeldStore& s) { return s.made(key); })) << key;
    EXPECT_EQ(store->made_.size(), store->made_keys().size());
    store->release(key);
  }
  EXPECT_EQ(store->made_keys(), (std::vector<std::string>{"9-12", "2-6", "20-21"}));
  // 0 s, 8 s and 10 s from the playhead: all at utility class with two drawing threads.
  for (const HeldStore::Made& m : store->made_) {
    EXPECT_EQ(m.qos, 1) << m.key;
    EXPECT_EQ(m.threads, 2u) << m.key;
  }
}

TEST_F(Queue, TenSecondsAwayIsUtilityAndOneFlickMoreIsBackground) {
  // Without a playhead the distance counts from 0, so this start is exactly 10 s away, and the
  // limit itself still counts as near.
  submit({job_of("near", 10 * kSec, kSec)}, GraphicPriority::background);
  ASSERT_TRUE(store->until([](HeldStore& s) { return s.made("near"); }));
  store->release("near");
  submit({job_of("far", 10 * kSec + 1, kSec)}, GraphicPriority::background);
  ASSERT_TRUE(store->until([](HeldStore& s) { return s.made("far"); }));
  store->release("far");
  ASSERT_EQ(store->made_.size(), 2u);
  EXPECT_EQ(store->made_[0].qos, 1);
  EXPECT_EQ(store->made_[1].qos, 0);
}

TEST_F(Queue, TwoExportMakesHoldBackAThirdButNotBackground) {
  submit({job_of("e1", 0, kSec), job_of("e2", 0, kSec), job_of("e3", 0, kSec)}, GraphicPriority::export_);
  submit({job_of("b", 0, kSec)}, GraphicPriority::background);
  ASSERT_TRUE(store->until([](HeldStore& s) { return s.made("e1") && s.made("e2") && s.made("b"); }));
  // Looked at only once the other three have started, with both export makes still held.
  EXPECT_FALSE(store->made("e3"));
  EXPECT_TRUE(std::holds_alternative<State::Queued>(state("e3").value));
  // Export makes get half the processors less one: 8 give 3.
  for (const HeldStore::Made& m : store->made_) {
    EXPECT_EQ(m.threads, m.key == "b" ? 2u : 3u) << m.key;
    EXPECT_EQ(m.qos, m.key == "b" ? 1 : 2) << m.key;
  }
  // Frees one of the two export places while "e2" keeps the other.
  store->release("e1");
  EXPECT_TRUE(store->until([](HeldStore& s) { return s.made("e3"); }));
}

TEST_F(Queue, StopCancelsRenderAheadButNotAnExport) {
  submit({job_of("bg", 0, kSec)}, GraphicPriority::background);
  submit({job_of("ex", 0, kSec)}, GraphicPriority::export_);
  ASSERT_TRUE(store->until([](HeldStore& s) { return s.made("bg") && s.made("ex"); }));
  // Waits for the progress as well as the make, so that the counts checked after the stop are
  // settled.
  const auto three_done = [&](const std::string& key) {
    const State now = state(key);
    const auto* rendering = std::get_if<State::Rendering>(&now.value);
    return rendering != nullptr && rendering->done == 3;
  };
  ASSERT_TRUE(eventually([&] { return three_done("bg") && three_done("ex"); }));
  queue->stop({"bg", "ex"});
  ASSERT_TRUE(store->until([](HeldStore& s) { return !s.cancelled_.empty(); }));
  EXPECT_EQ(store->cancelled_, std::vector<std::string>{"bg"});
  // A stopped entry keeps how far it had come: 3 of 10 frames.
  EXPECT_EQ(state("bg"), (State{State::Stopped{3, 10}}));
  const State exporting = state("ex");
  ASSERT_TRUE(std::holds_alternative<State::Rendering>(exporting.value));
  EXPECT_EQ(std::get<State::Rendering>(exporting.value).done, 3);
  EXPECT_DOUBLE_EQ(*exporting.fraction(), 0.3);
  store->release("ex");
  EXPECT_TRUE(until_state<State::Ready>("ex"));
  // Retried, a stopped graphic is made again.
  queue->retry({"bg"});
  // The third make is the second one of "bg", after one each for "bg" and "ex".
  EXPECT_TRUE(store->until([](HeldStore& s) { return s.made_keys().size() == 3; }));
}

TEST_F(Queue, AFailureIsKeptUntilRetry) {
  const std::string crash = "the web view's browser ended (unknown error)";
  store->fail_once("k", crash);
  submit({job_of("k", 0, kSec)}, GraphicPriority::background);
  ::testing::internal::CaptureStderr();
  // Stderr is captured while the make is still held, so the line written on failure can't come too
  // early to be caught.
  store->release("k");
  ASSERT_TRUE(until_state<State::Failed>("k"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "corvelin: the graphics cache couldn't make clip-k: " + crash + "\n");
  EXPECT_EQ(state("k"), (State{State::Failed{crash}}));
  EXPECT_FALSE(state("k").fraction());
  // A failed key answers at once: the clock never moves, so a wait would never end.
  EXPECT_FALSE(queue->wait_for(job_of("k", 0, kSec).graphic, 1h));
  queue->retry({"k"});
  ASSERT_TRUE(store->until([](HeldStore& s) { return s.made_keys().size() == 2; }));
  store->release("k");
  EXPECT_TRUE(until_state<State::Ready>("k"));
  EXPECT_TRUE(queue->wait_for(job_of("k", 0, kSec).graphic, 1h));
}

TEST_F(Queue, WithdrawingTheOnlyRequestCancelsItsMake) {
  const RequestId id = submit({job_of("k", 0, kSec)}, GraphicPriority::background);
  ASSERT_TRUE(store->until([](HeldStore& s) { return s.made("k"); }));
  queue->withdraw(id);
  ASSERT_TRUE(store->until([](HeldStore& s) { return !s.cancelled_.empty(); }));
  // With its only request gone the entry goes back to idle, not to stopped, which is what `stop`
  // leaves.
  ASSERT_TRUE(until_state<State::Idle>("k"));
  EXPECT_FALSE(queue->wait_for(job_of("k", 0, kSec).graphic, 1h)) << "nobody wants it";
  queue->withdraw(id + 100);  // unknown ids change nothing
}

TEST(RenderAhead, RequestsOnlyForCompositionsWithGraphics) {
  TestClock time;
  auto store = std::make_shared<HeldStore>();
  GraphicRenderQueue queue(store, time.clock(), 2);
  RenderScene scene;
  EXPECT_FALSE(GraphicRenderAhead::start(scene, nullptr, {}, &queue).request());
  EXPECT_FALSE(ExportGraphics::start(scene, Time{}, Time{kSec}, &queue).request());

  SceneClip clip;
  clip.clip.id = "c";
  clip.clip.duration = Time{kSec};
  clip.graphic = job_of("k", 0, kSec).graphic;
  scene.clips.emplace("c", clip);
  // Ready before the start, so the request below has nothing to make.
  store->set_ready("/cache/k");
  std::optional<RequestId> id;
  {
    const GraphicRenderAhead ahead = GraphicRenderAhead::start(scene, nullptr, {}, &queue);
    ASSERT_TRUE(ahead.request()) << "a request without jobs still spares the entries";
    id = ahead.request();
    EXPECT_TRUE(std::holds_alternative<State::Ready>(queue.entry_states({*clip.graphic}).front().value));
  }
  // Dropped, it withdrew its request: a later one gets the next id.
  const GraphicRenderAhead again = GraphicRenderAhead::start(scene, nullptr, {}, &queue);
  // Ids count up by one, so the next id also shows that no other request was made in between.
  EXPECT_EQ(again.request(), *id + 1);
  store->release_all();
}

TEST(EntryStateFraction, ClampsAndNeedsFrames) {
  // Zero frames in all gives 0 and no division by zero. The next two show 15 of 10 held to 1 and
  // -1 of 10 held to 0.
  EXPECT_EQ((State{State::Rendering{5, 0, {}}}).fraction(), 0.0);
  EXPECT_EQ((State{State::Rendering{15, 10, {}}}).fraction(), 1.0);
  EXPECT_EQ((State{State::Rendering{-1, 10, {}}}).fraction(), 0.0);
  // A stopped entry has no fraction, though it carries its counts.
  EXPECT_FALSE((State{State::Stopped{1, 2}}).fraction());
}

}  // namespace
}  // namespace corvelin::graphics_cache
