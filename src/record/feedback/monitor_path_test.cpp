/*
 * Checks the ring, the device callback and the monitor loop one at a time, without audio hardware.
 * The ring tests call write and pull by hand and compare fills, counters and gains with worked
 * values. The loop tests inject a clock that moves only when a chunk is fed or the scripted
 * processor spends time, so hop costs and lateness are exact. Chain builds still run on real
 * threads, so those tests turn the loop until the mode leaves loading before they feed it.
 */
#include "record/feedback/monitor_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "record/feedback/monitor.h"

namespace corvelin::record::feedback {
namespace {

std::vector<float> ones(std::size_t n, float value = 1.0f) { return std::vector<float>(n, value); }

// A ring that has been written `held` samples of ones in chunks of `chunk` and primed by a first pull.
Ring primed_ring(std::size_t chunk, std::size_t held) {
  Ring ring;
  ring.write(ones(held), 0.0, chunk);
  std::vector<float> none;
  // A zero-length pull primes the ring without taking samples or underrunning. It also counts as
  // the first pull of the drift window.
  ring.pull(none, 0);
  return ring;
}

TEST(MonitorRing, TargetsFollowTheLargestChunk) {
  Ring ring;
  EXPECT_EQ(ring.target(), 192u);
  ring.write(ones(32), std::nullopt, 32);
  EXPECT_EQ(ring.target(), 192u);
  ring.write({}, std::nullopt, 480);
  EXPECT_EQ(ring.target(), 608u) << "an empty hop still counts its chunk";
  EXPECT_EQ(ring.written(), 32u);
}

TEST(MonitorRing, UnprimedPullIsSilentAndCountsNoUnderrun) {
  Ring ring;
  ring.write(ones(100), 0.0, 100);
  // Starting from 7 proves that pull overwrites the whole buffer. 100 held is below the target of
  // 228, so the ring stays unprimed and its samples stay put.
  std::vector<float> out(512, 7.0f);
  ring.pull(out, 0);
  EXPECT_EQ(out, std::vector<float>(512, 0.0f));
  EXPECT_EQ(ring.underruns(), 0u);
  EXPECT_EQ(ring.frames(), 512u);
  EXPECT_EQ(ring.held(), 100u);
}

TEST(MonitorRing, PrimingCutsToTheTargetAndAnOverfullRingSkips) {
  Ring ring;
  ring.write(ones(1000), 0.0, 100);  // target 228
  std::vector<float> out(64);
  ring.pull(out, 0);
  EXPECT_TRUE(ring.primed());
  EXPECT_EQ(ring.held(), 228u - 64u);
  EXPECT_EQ(ring.skips(), 0u) << "priming cuts without counting";
  // Priming drops 772 samples and the pull takes 64, so read stands at 836.
  EXPECT_EQ(ring.read(), 1000u - 164u);
  ring.write(ones(400), std::nullopt, 100);  // 564 held: more than twice 228
  ring.pull(out, 0);
  EXPECT_EQ(ring.skips(), 1u);
  EXPECT_EQ(ring.held(), 228u - 64u);
}

TEST(MonitorRing, UnderrunFadesBackIn) {
  Ring ring = primed_ring(64, 192);
  std::vector<float> out(256);
  // 192 samples are held, so the pull plays them all, runs dry and unprimes the ring.
  ring.pull(out, 0);
  EXPECT_EQ(ring.underruns(), 1u);
  EXPECT_FALSE(ring.primed());
  EXPECT_EQ(out[191], 1.0f);
  EXPECT_EQ(out[192], 0.0f) << "the rest is silence";
  // Primed again, the sound rises from silence over 240 samples, across pulls.
  ring.write(ones(400), std::nullopt, 64);
  std::vector<float> first(150), second(150);
  // The 400 held are cut to the target of 192 first, and 150 of those are played.
  ring.pull(first, 0);
  ASSERT_TRUE(ring.primed());
  // Only 42 samples are left. Without this refill to 192 the second pull would run dry and start
  // the fade over.
  ring.write(ones(150), std::nullopt, 64);
  ring.pull(second, 0);
  EXPECT_EQ(ring.underruns(), 1u);
  EXPECT_EQ(first[0], 0.0f);
  EXPECT_FLOAT_EQ(first[120], 0.5f);
  EXPECT_FLOAT_EQ(second[0], 150.0f / 240.0f);
  EXPECT_FLOAT_EQ(second[89], 239.0f / 240.0f);
  EXPECT_EQ(second[90], 1.0f);
}

TEST(MonitorRing, DriftWindowTrimsToTheLead) {
  struct Case {
    std::size_t lowest;
    std::uint64_t dropped;
  };
  // The trim removes the lowest fill minus 128, and only from 161 up: 300 loses 172, 161 loses 33,
  // 160 loses nothing.
  for (const Case c : {Case{300, 172}, Case{160, 0}, Case{161, 33}}) {
    // Chunks of 200 make the target 328. The first window sees 328 held throughout and trims it to 128;
    // the second sees `lowest` throughout.
    Ring ring = primed_ring(200, 328);
    std::vector<float> out(64);
    // Each round writes 64 and pulls 64, so the fill after every pull stays level. The helper's
    // pull was number one, so pull 39 ends the first window of 40 and pull 79 the second.
    for (int pull = 1; pull < 80; ++pull) {
      // Lifts the fill from the trimmed 128 to the case's level just as the second window opens.
      if (pull == 40) ring.write(ones(c.lowest - 128), std::nullopt, 200);
      ring.write(ones(64), std::nullopt, 200);
      ring.pull(out, 0);
      if (pull == 39) {
        ASSERT_EQ(ring.skips(), 1u);
        ASSERT_EQ(ring.held(), 128u);
      }
    }
    EXPECT_EQ(ring.underruns(), 0u);
    EXPECT_EQ(ring.skips(), c.dropped ? 2u : 1u) << c.lowest;
    EXPECT_EQ(ring.held(), c.dropped ? 128u : c.lowest) << c.lowest;
  }
}

TEST(MonitorRing, SwitchFadesOutWhatIsHeld) {
  Ring few;
  few.write(ones(100), 0.0, 100);
  few.switch_route();
  ASSERT_EQ(few.held(), 100u);
  // With 100 held the fade spans just those: 1 - 1/100 at the start and 0 at the end.
  EXPECT_FLOAT_EQ(few.samples()[0], 0.99f);
  EXPECT_EQ(few.samples()[99], 0.0f);

  Ring many;
  many.write(ones(500), 1.0, 500);
  many.write(ones(500), 2.0, 500);
  many.switch_route();
  EXPECT_EQ(many.held(), 240u);
  EXPECT_EQ(many.written(), 240u);
  EXPECT_EQ(many.samples()[239], 0.0f);
  ASSERT_EQ(many.stamps().size(), 1u) << "the stamp at 500 is past the new end";
  EXPECT_EQ(many.stamps()[0].first, 0u);
}

TEST(MonitorRing, LatencyFromTheStamps) {
  Ring ring;
  ring.write(ones(192), 10.0, 64);
  std::vector<float> out(64);
  ring.pull(out, 10.05);
  ring.pull(out, 10.1);
  ASSERT_EQ(ring.latencies_ms().size(), 2u);
  EXPECT_NEAR(ring.latencies_ms()[0], 50.0, 1e-9);
  // The second pull starts at sample 64, captured 1.333 ms after the stamp, so its latency is
  // 98.667 ms.
  EXPECT_NEAR(ring.latencies_ms()[1], (0.1 - 64.0 / 48'000) * 1000, 1e-9);
}

TEST(MonitorDevice, ResamplesToTheDeviceAndFillsEveryChannel) {
  auto shared = std::make_shared<MonitorShared>();
  std::vector<float> ramp(2000);
  // Each sample's value is its own index, so the output shows directly which position was read.
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
  shared->ring.write(ramp, 0.0, 600);  // target 728: priming keeps samples 1272 on
  DeviceRender render(shared, 44'100, 2);
  EXPECT_EQ(render.wanted(512), 557u);
  std::vector<float> buffer(512 * 2, -1.0f);
  render.render(buffer.data(), 512, 1.0);
  EXPECT_EQ(shared->ring.frames(), 557u);
  for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(buffer[2 * i], buffer[2 * i + 1]) << i;
  EXPECT_EQ(buffer[0], 1272.0f);
  // Frame 256 falls at 278.5 in the pulled block, so the expected value is 1550.5, between two
  // samples.
  EXPECT_FLOAT_EQ(buffer[2 * 256], 1272.0f + 557.0f * 256 / 512) << "linear steps of 557/512";

  std::unique_lock busy(shared->ring_mutex);
  const std::uint64_t frames = shared->ring.frames();
  render.render(buffer.data(), 512, 1.2);
  EXPECT_EQ(buffer[10], 0.0f) << "a busy ring plays silence";
  EXPECT_EQ(shared->ring.frames(), frames) << "and is not touched";
}

// The loop with an injected clock and processors made by the test.
struct FakeClock {
  double now = 100;
};

// Returns silence as the processed signal and the input as the dry one, so the mix can be read
// straight from the output. Each call moves the clock by cost_, which the loop then measures as
// its processing time.
class ScriptedProcessor final : public MonitorProcessor {
 public:
  ScriptedProcessor(FakeClock& clock, double cost, std::shared_ptr<int> fail_after = nullptr)
      : clock_(clock), cost_(cost), fail_after_(std::move(fail_after)) {}
  Result<void, std::string> process(std::span<const float> input, std::vector<float>& after,
                                    std::vector<float>& before) override {
    clock_.now += cost_;
    // The counter is tested before it is lowered: a start of 2 allows two good calls and fails the
    // third. The test shares it and can raise it again for a later processor.
    if (fail_after_ && (*fail_after_)-- <= 0) return unexpected(std::string("the chain broke"));
    after.assign(input.size(), 0.0f);
    before.assign(input.begin(), input.end());
    return {};
  }
  std::uint64_t alignment() const override { return 0; }
  std::uint64_t design_delay() const override { return 480; }
  bool denoises() const override { return false; }
  bool denoise_skipped() const override { return true; }

 private:
  FakeClock& clock_;
  double cost_;
  std::shared_ptr<int> fail_after_;
};

VoiceChain processing_chain() {
  VoiceChain chain;
  chain.steps.push_back(VoiceStep{VoiceStepKind::eq, true, {}, {}});
  return chain;
}

// Holds what the monitor and its taps would share. Nothing pulls from the ring in these tests, so
// what the loop writes stays there to be inspected.
class MonitorLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    shared = std::make_shared<MonitorShared>();
    shared->plan = MonitorPlan::through(processing_chain(), false);
    queue = std::make_shared<ChunkQueue>(32);
  }

  std::unique_ptr<MonitorLoop> loop_with(ChainFactory factory) {
    // The loop reads the fixture's clock through this, so it must not outlive the fixture.
    auto loop = std::make_unique<MonitorLoop>(shared, queue, std::move(factory), [this] { return clock.now; });
    loop->begin();
    return loop;
  }

  MonitorState state() {
    // Copied under the lock, so a test compares one consistent state.
    std::lock_guard lock(shared->state_mutex);
    return shared->state;
  }

  // Turns until the mode leaves loading (the build runs on its own thread).
  void settle(MonitorLoop& loop) {
    // With an empty queue each turn waits up to 1 ms of real time for a chunk, so a build has
    // roughly five seconds to answer.
    for (int i = 0; i < 5000; ++i) {
      loop.turn(std::chrono::milliseconds(1));
      if (state().mode != MonitorMode::loading) return;
    }
    FAIL() << "the build never answered";
  }

  void feed(MonitorLoop& loop, std::size_t n = 480, float value = 1.0f) {
    loop.feed(Chunk{ones(n, value), clock.now});
    // Moves on by the chunk's own length, 10 ms for 480 samples, so successive chunks carry the
    // times of an unbroken recording.
    clock.now += static_cast<double>(n) / 48'000;
  }

  FakeClock clock;
  std::shared_ptr<MonitorShared> shared;
  std::shared_ptr<ChunkQueue> queue;
};

TEST_F(MonitorLoopTest, BuildFailuresPlayRaw) {
  struct Case {
    ChainFactory factory;
    std::string fell_back;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {[](const VoiceChain&, bool) -> Result<std::unique_ptr<MonitorProcessor>, std::string> {
         return unexpected(std::string("no model"));
       },
       "The voice chain couldn't start: no model", "no model"},
      {[](const VoiceChain&, bool) -> Result<std::unique_ptr<MonitorProcessor>, std::string> {
         // The throw is caught on the build thread, so the loop sees an ended build without a
         // result: the general message and no error text.
         throw std::runtime_error("crash");
       },
       "The voice chain couldn't start: you're hearing the raw mic.", std::nullopt},
  };
  for (const Case& c : cases) {
    // Gives each case fresh shared state, so the ring count at the end covers one chunk only.
    SetUp();
    auto loop = loop_with(c.factory);
    settle(*loop);
    const MonitorState s = state();
    EXPECT_EQ(s.mode, MonitorMode::fell_back);
    EXPECT_EQ(s.fell_back, c.fell_back);
    EXPECT_EQ(s.error, c.error);
    feed(*loop);
    EXPECT_EQ(shared->ring.held(), 480u) << "the raw mic plays";
  }
}

TEST_F(MonitorLoopTest, FallsBackOnceTwentySlowHopsWereMeasured) {
  auto loop = loop_with([this](const VoiceChain&, bool) -> Result<std::unique_ptr<MonitorProcessor>, std::string> {
    // 9 ms for a 10 ms hop is a ratio of 0.9, over the limit of 0.8, while the lateness stays far
    // under 150 ms.
    return std::make_unique<ScriptedProcessor>(clock, 0.009);
  });
  settle(*loop);
  ASSERT_EQ(state().mode, MonitorMode::chain);
  EXPECT_EQ(state().design, 480u);
  EXPECT_TRUE(state().denoise_skipped);
  for (int hop = 1; hop < 20; ++hop) feed(*loop);
  EXPECT_EQ(state().mode, MonitorMode::chain) << "19 hops are not enough to judge";
  // feed bypasses the queue, so this chunk stays waiting until the fallback clears it.
  queue->offer(Chunk{ones(10), 0});
  feed(*loop);
  EXPECT_EQ(state().mode, MonitorMode::fell_back);
  EXPECT_EQ(state().fell_back,
            "The voice chain couldn't keep up (a 10 ms hop takes 9 ms here): you're hearing the raw mic.");
  EXPECT_FALSE(state().error);
  EXPECT_FALSE(loop->running_processor());
  EXPECT_EQ(queue->size(), 0u) << "the backlog is thrown away";
  EXPECT_EQ(state().hop_ms.size(), 20u);
}

TEST_F(MonitorLoopTest, FallsBackWhenTooFarBehind) {
  auto loop = loop_with([this](const VoiceChain&, bool) -> Result<std::unique_ptr<MonitorProcessor>, std::string> {
    // A cost of zero keeps the ratios at 0, so only lateness can cause the fallback.
    return std::make_unique<ScriptedProcessor>(clock, 0.0);
  });
  settle(*loop);
  // Stamped 200 ms in the past, over the 150 ms limit, but 49 late chunks are one short of the 50
  // needed.
  for (int i = 0; i < 49; ++i) loop->feed(Chunk{ones(480), clock.now - 0.2});
  EXPECT_EQ(state().mode, MonitorMode::chain);
  loop->feed(Chunk{ones(480), clock.now - 0.2});
  EXPECT_EQ(state().fell_back, "The voice chain couldn't keep up (200 ms behind): you're hearing the raw mic.");
}

TEST_F(MonitorLoopTest, AProcessorFailureStopsTheChainAndANewPlanRestartsIt) {
  auto fail_after = std::make_shared<int>(2);
  auto loop = loop_with([&](const VoiceChain&, bool) -> Result<std::unique_ptr<MonitorProcessor>, std::string> {
    return std::make_unique<ScriptedProcessor>(clock, 0.0, fail_after);
  });
  settle(*loop);
  feed(*loop);
  feed(*loop);
  feed(*loop);
  EXPECT_EQ(state().mode, MonitorMode::fell_back);
  EXPECT_EQ(state().fell_back, "The voice chain stopped: the chain broke");
  EXPECT_EQ(state().error, "the chain broke");
  {
    std::lock_guard lock(shared->plan_mutex);
    shared->plan.denoise = true;
    // The loop compares only the generation, so without this step the edited plan would go
    // unnoticed.
    ++shared->generation;
  }
  *fail_after = 100;
  settle(*loop);
  EXPECT_EQ(state().mode, MonitorMode::chain);
  EXPECT_FALSE(state().fell_back) << "cleared by the plan change";
  EXPECT_FALSE(state().error) << "cleared when a processor starts";
  {
    std::lock_guard lock(shared->plan_mutex);
    shared->plan = MonitorPlan{};
    ++shared->generation;
  }
  // A plan without a chain needs no build, so a single turn reaches raw.
  loop->turn(std::chrono::milliseconds(0));
  EXPECT_EQ(state().mode, MonitorMode::raw);
  EXPECT_FALSE(loop->running_processor());
  EXPECT_EQ(state().design, 0u);
}

TEST_F(MonitorLoopTest, BeforeGlidesToTheDrySignalOverTenMilliseconds) {
  auto loop = loop_with([this](const VoiceChain&, bool) -> Result<std::unique_ptr<MonitorProcessor>, std::string> {
    return std::make_unique<ScriptedProcessor>(clock, 0.0);
  });
  settle(*loop);
  // The fade-in covers 240 samples and would otherwise be multiplied into the glide measured next.
  feed(*loop, 480);  // the switch's fade-in passes
  shared->before = true;
  const std::uint64_t start = shared->ring.written();
  feed(*loop, 480);
  const auto& samples = shared->ring.samples();
  // Counts back from the end by what the second feed wrote, so it doesn't matter how much the ring
  // held before.
  const std::size_t at = samples.size() - (shared->ring.written() - start);
  // The processed signal is 0 and the dry one 1, so each sample equals the mix: 1/480 first,
  // 240/480 at the 240th and 1 at the 480th.
  EXPECT_NEAR(samples[at], 1.0f / 480, 1e-6);
  EXPECT_NEAR(samples[at + 239], 0.5f, 1e-5);
  EXPECT_NEAR(samples[at + 479], 1.0f, 1e-5);
  EXPECT_NEAR(loop->mix(), 1.0f, 1e-6);
  shared->before = false;
  // 240 steps of 1/480 bring the mix back down from 1 to a half.
  feed(*loop, 240);
  EXPECT_NEAR(loop->mix(), 0.5f, 1e-5) << "and back at the same pace";
}

}  // namespace
}  // namespace corvelin::record::feedback
