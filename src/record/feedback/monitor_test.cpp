/*
 * Checks the monitor, which plays a microphone back to its speaker, from the choice of output down
 * to the time the voice takes to return. The first tests compare plain values: outputs read from
 * environment variables, plans and report text. The later ones start a monitor, push chunks
 * through its tap and poll its report, with the output swapped for a counter, a file, a fake
 * device or a private sound server. Several counters and the environment variables belong to the
 * whole process, so tests reset them, hold them in a scope or compare differences.
 */
#include "record/feedback/monitor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string_view>
#include <thread>

#include "core/host_clock.h"
#include "media/playback/audio_output.h"
#include "record/session/testing/scoped_env.h"
#include "record/sound/system_sound.h"
#include "record/sound/testing/private_pulse.h"
#include "record/sound/testing/sound_collector.h"
#include "record/sound/wav.h"

namespace corvelin::record::feedback {
namespace {

using session::ScopedEnv;

// Builds a chain of one step. With `enabled` false the chain still has a step, which lets a test
// tell a switched-off step from an empty chain.
VoiceChain chain_of(VoiceStepKind kind, bool enabled = true) {
  VoiceChain chain;
  chain.steps.push_back(VoiceStep{kind, enabled, {}, {}});
  return chain;
}

// Polls on the calling thread with a 1 ms sleep between tries, so it gives up after 5000 tries, at
// least five seconds. The condition can run many times and takes any lock it needs itself.
bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 5000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Holds the three output variables at null for a test, so that the settings of the calling shell
// don't choose its output. Tests declare it first: locals are destroyed in reverse order, so it
// outlasts the monitors and narrower overrides made after it.
struct Environment {
  ScopedEnv sink{"CORVELIN_MONITOR_SINK", nullptr};
  ScopedEnv no_output{"CORVELIN_VIEWER_NO_OUTPUT", nullptr};
  ScopedEnv made_up{"CORVELIN_MONITOR_OUTPUT", nullptr};
};

TEST(MonitorOutput, FromTheEnvironment) {
  Environment clean;
  // The count of starts is shared by the process and numbers the sink files, so it is set to a
  // known value before names are compared.
  monitor_starts().store(0);
  {
    ScopedEnv sink("CORVELIN_MONITOR_SINK", " count ");
    EXPECT_EQ(MonitorOutput::from_environment(), MonitorOutput{monitor_output::SinkCount{}});
  }
  {
    ScopedEnv sink("CORVELIN_MONITOR_SINK", "  \t ");
    EXPECT_EQ(MonitorOutput::from_environment(), MonitorOutput{monitor_output::Device{}}) << "blanks count as unset";
  }
  {
    // The earlier count and blank readings left the number alone, so this path comes out bare.
    // Reading it again gives "-2", which keeps a second monitor from writing over the first one's
    // file.
    ScopedEnv sink("CORVELIN_MONITOR_SINK", "/tmp/m.wav");
    EXPECT_EQ(MonitorOutput::from_environment().describe(), "sink /tmp/m.wav");
    EXPECT_EQ(MonitorOutput::from_environment().describe(), "sink /tmp/m-2.wav");
  }
  // With one start already counted the next name gets 2, then 3. A path without an extension is
  // given ".wav", while ".raw" is kept.
  monitor_starts().store(1);
  EXPECT_EQ(numbered("/tmp/m"), std::filesystem::path("/tmp/m-2.wav"));
  EXPECT_EQ(numbered("/tmp/m.raw"), std::filesystem::path("/tmp/m-3.raw"));
  {
    // This variable turns the default choice into the counting sink, and it also refuses a device
    // that is asked for outright. The refusal comes back as an error, not as a quiet switch to
    // another output.
    ScopedEnv no_output("CORVELIN_VIEWER_NO_OUTPUT", "");
    EXPECT_EQ(MonitorOutput::from_environment(), MonitorOutput{monitor_output::SinkCount{}});
    EXPECT_FALSE(default_output());
    auto refused = Monitor::start(MonitorOutput{monitor_output::Device{}}, {}, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "CORVELIN_VIEWER_NO_OUTPUT is set: no output is opened");
    // The made-up output is found although CORVELIN_VIEWER_NO_OUTPUT is still set in this scope,
    // so it takes precedence in `default_output`. Blanks around the value are trimmed.
    ScopedEnv speakers("CORVELIN_MONITOR_OUTPUT", " speakers ");
    EXPECT_EQ(default_output(), std::make_pair(std::string("Built-in Speakers (made up)"), true));
    ScopedEnv headphones("CORVELIN_MONITOR_OUTPUT", "headphones");
    EXPECT_EQ(default_output(), std::make_pair(std::string("Headphones (made up)"), false));
  }
  EXPECT_EQ(MonitorOutput{monitor_output::Device{}}.describe(), "device");
}

TEST(MonitorPlan, ThroughKeepsOnlyChainsThatProcess) {
  // A loudness step, a switched-off step and an empty chain all collapse to the default plan, even
  // though `true` is passed for denoising. The flag is kept only along with a chain that has work
  // to do.
  EXPECT_EQ(MonitorPlan::through(chain_of(VoiceStepKind::loudness), true), MonitorPlan{});
  EXPECT_EQ(MonitorPlan::through(chain_of(VoiceStepKind::eq, false), true), MonitorPlan{});
  EXPECT_EQ(MonitorPlan::through(VoiceChain{}, true), MonitorPlan{});
  const MonitorPlan plan = MonitorPlan::through(chain_of(VoiceStepKind::eq), true);
  ASSERT_TRUE(plan.chain);
  EXPECT_TRUE(plan.denoise);
}

TEST(MonitorReport, DescribesItselfOnOneLine) {
  // Values that were not measured print as a dash, so the fields keep their places in the line.
  MonitorReport empty;
  empty.output = "sink count";
  EXPECT_EQ(empty.describe(),
            "output sink count mode raw before false delay - design 0.0ms chain-hop - denoise - underruns 0 drops 0 "
            "skips 0 fell-back \"\" frames 0 error \"\"");
  MonitorReport full;
  full.output = "device Speakers";
  full.mode = MonitorMode::fell_back;
  full.before = true;
  // 4.25 is exact in binary and lies halfway between 4.2 and 4.3, and the formatting rounds such a
  // tie to the even digit, giving 4.2. The chain hop has two decimals: 1.234 becomes 1.23.
  full.delay = std::make_pair(4.25, 9.0);
  full.design_ms = 40.0;
  full.chain_hop_ms = 1.234;
  full.denoise_skipped = true;
  full.underruns = 1;
  full.drops = 2;
  full.skips = 3;
  full.frames = 48'000;
  // Quotes, the newline and the backslash must come out escaped, or the message would break the
  // one-line form.
  full.fell_back = "The voice chain stopped: \"x\"\n";
  full.error = "a\\b";
  EXPECT_EQ(full.describe(),
            "output device Speakers mode fell-back before true delay median 4.2ms worst 9.0ms design 40.0ms chain-hop "
            "1.23ms denoise kept-off underruns 1 drops 2 skips 3 fell-back \"The voice chain stopped: \\\"x\\\"\\n\" "
            "frames 48000 error \"a\\\\b\"");
  // `denoise_skipped` is still true here, so this also checks that "on" wins over "kept-off".
  full.denoises = true;
  EXPECT_NE(full.describe().find("denoise on "), std::string::npos);
}

// A processor that holds the monitor thread inside its first hop until released, noting each input's length.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  // Both flags go from false to true once and are never reset, so after release later hops pass
  // straight through.
  bool inside = false;
  bool open = false;
  std::vector<std::size_t> lengths;
};

// Passes sound through unchanged but stops in `process` until the gate opens, so a test can fill
// the monitor's queue while nothing is taken from it. The gate is shared with the test, which
// keeps it alive for whichever side ends last.
class GatedProcessor final : public MonitorProcessor {
 public:
  explicit GatedProcessor(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
  Result<void, std::string> process(std::span<const float> input, std::vector<float>& after,
                                    std::vector<float>& before) override {
    std::unique_lock lock(gate_->mutex);
    // The length is noted before the wait, so it is already there while the hop is held.
    gate_->lengths.push_back(input.size());
    gate_->inside = true;
    gate_->changed.notify_all();
    // Waiting releases the mutex, which lets the test lock the gate, see `inside` and set `open`
    // while this thread is held.
    gate_->changed.wait(lock, [&] { return gate_->open; });
    after.assign(input.begin(), input.end());
    before.assign(input.begin(), input.end());
    return {};
  }
  std::uint64_t alignment() const override { return 0; }
  std::uint64_t design_delay() const override { return 0; }
  bool denoises() const override { return false; }
  bool denoise_skipped() const override { return false; }

 private:
  std::shared_ptr<Gate> gate_;
};

TEST(Monitor, TapsMixToMonoAndDropWhatAFullQueueCannotHold) {
  Environment clean;
  auto gate = std::make_shared<Gate>();
  auto monitor = Monitor::start(
      MonitorOutput{monitor_output::SinkCount{}}, MonitorPlan::through(chain_of(VoiceStepKind::eq), false),
      [gate](const VoiceChain&, bool) -> Result<std::unique_ptr<MonitorProcessor>, std::string> {
        return std::make_unique<GatedProcessor>(gate);
      });
  ASSERT_TRUE(monitor) << monitor.error();
  // The tap is used only once the chain is running, so that the first chunk goes to the gated
  // processor and not out raw.
  ASSERT_TRUE(eventually([&] { return monitor->report().mode == MonitorMode::chain; }));
  const auto tap = monitor->tap();
  // The samples are interleaved stereo: (1, 3) and (5, 7) make two frames, and the 9 has no
  // partner and is left out.
  const std::vector<float> five = {1, 3, 5, 7, 9};
  tap(five, Time{0});
  {
    // Once the first chunk is inside the processor it no longer takes a place in the queue.
    // Without this wait it might still be queued, and the 32 chunks below would overflow one
    // early.
    std::unique_lock lock(gate->mutex);
    ASSERT_TRUE(gate->changed.wait_for(lock, std::chrono::seconds(5), [&] { return gate->inside; }));
  }
  // A chunk of one sample holds no whole frame, yet it fills a place in the queue: the limit
  // counts chunks, not samples.
  for (int i = 0; i < 32; ++i) tap(std::vector<float>{0.5f}, Time{0});
  EXPECT_EQ(monitor->report().drops, 0u);
  tap(five, Time{0});
  EXPECT_EQ(monitor->report().drops, 1u) << "the 33rd waiting chunk";
  {
    // `open` changes under the mutex, so the processor can't test it, miss the notification and
    // then go to sleep.
    std::lock_guard lock(gate->mutex);
    gate->open = true;
  }
  gate->changed.notify_all();
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(gate->mutex);
    return gate->lengths.size() >= 2;
  }));
  {
    std::lock_guard lock(gate->mutex);
    EXPECT_EQ(gate->lengths[0], 2u) << "five samples are two stereo frames";
    EXPECT_EQ(gate->lengths[1], 0u) << "one sample is none";
  }
  Monitor::stop(std::move(*monitor));
  tap(five, Time{0});  // a tap outliving its monitor does nothing
}

TEST(Monitor, PlansRaiseTheGenerationOnlyWhenTheyChange) {
  Environment clean;
  auto monitor = Monitor::start(MonitorOutput{monitor_output::SinkCount{}}, MonitorPlan{}, voice_chain_factory());
  ASSERT_TRUE(monitor) << monitor.error();
  // A new monitor starts at generation 1. Setting an equal plan leaves it there, and setting the
  // same new plan twice raises it once, to 2, so a running chain isn't rebuilt for nothing.
  EXPECT_EQ(monitor->generation(), 1u);
  monitor->set_plan(MonitorPlan{});
  EXPECT_EQ(monitor->generation(), 1u);
  const MonitorPlan plan = MonitorPlan::through(chain_of(VoiceStepKind::eq), false);
  monitor->set_plan(plan);
  monitor->set_plan(plan);
  EXPECT_EQ(monitor->generation(), 2u);
  ASSERT_TRUE(eventually([&] { return monitor->report().mode == MonitorMode::chain; })) << monitor->report().describe();
  monitor->set_before(true);
  EXPECT_TRUE(monitor->report().before);
  // Halting twice must do no harm, and the report stays readable afterwards.
  monitor->halt();
  monitor->halt();
  EXPECT_EQ(monitor->report().output, "sink count");
}

TEST(Monitor, SinkFileWritesTheSoundAndATimeLog) {
  Environment clean;
  // The process id in the folder name keeps test runs going on at the same time apart.
  const auto folder = std::filesystem::temp_directory_path() / ("monitor-sink-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto path = folder / "m.wav";
  auto monitor = Monitor::start(MonitorOutput{monitor_output::SinkFile{path}}, MonitorPlan{}, {});
  ASSERT_TRUE(monitor) << monitor.error();
  const auto tap = monitor->tap();
  const std::vector<float> chunk(960, 0.25f);  // 480 stereo frames
  // A chunk of 480 frames lasts 10 ms at 48 kHz, so the sleep feeds the monitor at about the speed
  // of a real microphone, 200 ms in all.
  for (int i = 0; i < 20; ++i) {
    tap(chunk, Time{0});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(eventually([&] { return monitor->report().frames >= 64 * 20; }));
  const MonitorReport report = monitor->report();
  EXPECT_EQ(report.output, "sink " + path.string());
  EXPECT_TRUE(report.delay) << "latencies are measured while the microphone runs";
  // The monitor is halted before the file is read back, so no more blocks are being written to it.
  monitor->halt();

  const auto sound = sound::wav::read(path);
  ASSERT_TRUE(sound) << sound.error().message;
  EXPECT_EQ(sound->rate, 48'000u);
  EXPECT_EQ(sound->channels, 1u);
  EXPECT_EQ(sound->samples.size() % 64, 0u);
  // Left and right are both 0.25, so their mean is 0.25 while a sum would be 0.5. Finding the
  // exact value shows that the mix averages and that the raw path leaves samples alone.
  EXPECT_NE(std::find(sound->samples.begin(), sound->samples.end(), 0.25f), sound->samples.end());

  std::ifstream log(path.string() + ".times");
  // A log line holds the index of a block's first frame and a time with six decimals. The indices
  // must run 0, 64, 128 and so on, with no gap or repeat.
  const std::regex line_form(R"((\d+) (\d+\.\d{6}))");
  std::string line;
  std::uint64_t expected = 0;
  std::size_t lines = 0;
  while (std::getline(log, line)) {
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(line, parts, line_form)) << line;
    EXPECT_EQ(std::stoull(parts[1]), expected);
    expected += 64;
    ++lines;
  }
  EXPECT_EQ(lines * 64, sound->samples.size()) << "one line a block";
  std::filesystem::remove_all(folder);
}

TEST(Monitor, SinkFileThatCannotBeCreatedNamesThePath) {
  Environment clean;
  auto refused = Monitor::start(MonitorOutput{monitor_output::SinkFile{"/nonexistent-folder/m.wav"}}, {}, {});
  ASSERT_FALSE(refused);
  // `rfind` from position 0 matches only at the start, so the path must lead the message while the
  // system's own wording after it stays open.
  EXPECT_EQ(refused.error().rfind("/nonexistent-folder/m.wav: ", 0), 0u) << refused.error();
}

class FakeStream final : public playback::OutputStream {
 public:
  explicit FakeStream(std::optional<std::string> refuse) : refuse_(std::move(refuse)) {}
  Result<void, std::string> start() override {
    if (refuse_) return unexpected(*refuse_);
    return {};
  }
  Result<void, std::string> pause() override { return {}; }

 private:
  std::optional<std::string> refuse_;
};

// Stands in for the sound card. The test sets the two refusals beforehand, and `open` keeps the
// request and the render callback so that the test can read the one and call the other itself.
class FakeDevice final : public playback::AudioDevice {
 public:
  std::optional<playback::OutputFailure> refuse_open;
  std::optional<std::string> refuse_start;
  playback::RenderBuffer render;
  std::optional<playback::OutputRequest> asked;
  Result<playback::OpenedOutput, playback::OutputFailure> open(
      const playback::OutputRequest& request,
      const std::function<playback::RenderBuffer(const playback::OutputFormat&)>& make,
      playback::DeviceFailure) override {
    asked = request;
    if (refuse_open) return unexpected(*refuse_open);
    // The rate differs from the monitor's 48 kHz on purpose, so rendering has to resample.
    const playback::OutputFormat format{44'100, 2};
    render = make(format);
    return playback::OpenedOutput{std::make_unique<FakeStream>(refuse_start), format, "Desk, 44100 Hz x 2"};
  }
};

TEST(Monitor, DeviceOutputsAndTheirFailures) {
  Environment clean;
  auto device = std::make_shared<FakeDevice>();
  // Other tests in the process may have opened devices too, so the count is compared with its
  // value from before.
  const std::uint64_t opens = device_opens().load();
  auto monitor = Monitor::start(MonitorOutput{monitor_output::Device{}}, {}, {}, MonitorDevices{device, {}});
  ASSERT_TRUE(monitor) << monitor.error();
  EXPECT_EQ(device_opens().load(), opens + 1);
  // The voice comes back through a small fixed buffer.
  ASSERT_TRUE(device->asked);
  EXPECT_EQ(device->asked->buffer_frames, std::optional<std::size_t>(64));
  EXPECT_EQ(monitor->report().output, "device Desk, 44100 Hz x 2");
  std::vector<float> buffer(512 * 2, 1.0f);
  device->render(buffer.data(), 512, 0);
  // Frames are counted at the monitor's rate: 512 frames at 44.1 kHz take 512 × 48000 / 44100 =
  // 557.3 frames at 48 kHz, of which 557 are whole.
  EXPECT_EQ(monitor->report().frames, 557u);
  monitor->halt();
  // After a halt the device's own description is gone and the plain name of the chosen output is
  // back.
  EXPECT_EQ(monitor->report().output, "device");

  device->refuse_start = "busy";
  auto refused = Monitor::start(MonitorOutput{monitor_output::Device{}}, {}, {}, MonitorDevices{device, {}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The sound output wouldn't play (busy).");
  // Each way of not opening keeps its own sentence.
  using Kind = playback::OutputFailure::Kind;
  const struct {
    playback::OutputFailure failure;
    std::string_view said;
  } failures[] = {
      {{Kind::none, ""}, "There's no sound output to hear yourself on."},
      {{Kind::no_format, "no output channels"}, "The sound output has no format to play in (no output channels)."},
      {{Kind::refused, "Device unavailable"}, "The sound output wouldn't open (Device unavailable)."},
  };
  for (const auto& [failure, said] : failures) {
    // `refuse_start` is still set from above, but opening fails first, so it plays no part in
    // these messages.
    device->refuse_open = failure;
    refused = Monitor::start(MonitorOutput{monitor_output::Device{}}, {}, {}, MonitorDevices{device, {}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), said);
  }
}

// Through a private sound server, the voice comes back about as soon as it is spoken. A mic's chunks of 10 ms
// arrive in real time, one of them loud; the server's output is recorded as a listener hears it (a recording
// also keeps the server's null output playing in real time, as a device would), and the loud chunk's first
// sample is looked for there: from its capture time to the time it was played is the round trip.
TEST(Monitor, TheVoiceComesBackQuicklyThroughASoundServer) {
  Environment clean;
  if (!sound::PrivatePulse::program("pulseaudio")) {
    // A missing server fails the test under CI, so the measurement can't drop out there unnoticed.
    // Elsewhere the test is skipped.
    if (std::getenv("CI")) FAIL() << "pulseaudio is missing (Debian's pulseaudio)";
    GTEST_SKIP() << "pulseaudio is not installed: hearing yourself through a sound server is not tested";
  }
  ScratchHome home("monitor-server");
  auto server = sound::PrivatePulse::start(home);
  ASSERT_TRUE(server) << server.error();
  sound::SoundCollector heard;
  sound::SystemSoundSource listener(std::nullopt, false);
  // The listener starts before the monitor because its recording keeps the null output running,
  // and the loop below waits for played frames.
  ASSERT_TRUE(listener.start(heard.sink()));

  auto monitor = Monitor::start(MonitorOutput{monitor_output::Device{}}, {}, {});
  ASSERT_TRUE(monitor) << monitor.error();
  // The device name shows that the sound goes to the private server and not to the machine's own
  // output.
  EXPECT_EQ(monitor->report().output.rfind("device corvelin_test, ", 0), 0u) << monitor->report().output;
  const Monitor::Tap tap = monitor->tap();
  const std::vector<float> quiet(480 * 2, 0.0f);
  const std::vector<float> loud(480 * 2, 0.5f);
  // A fresh server takes a while to start playing a new stream: the loud chunk comes half a second after the
  // output has played its first tenth of a second.
  std::optional<int> loud_at;
  double spoken = 0;
  const auto start = std::chrono::steady_clock::now();
  // Sends at most 1000 chunks, or ten seconds. If the output has played enough by chunk 20, the
  // loud chunk is number 70 and the last one sent is number 100, so quiet chunks follow it while
  // it travels.
  for (int i = 0; i < 1'000 && !(loud_at && i > *loud_at + 30); ++i) {
    // Sleeping until a time counted from `start` keeps one late chunk from delaying all that
    // follow.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * i));
    if (!loud_at && monitor->report().frames >= 4'800) loud_at = i + 50;
    // The clock is read once, so `spoken` is exactly the capture time handed to the tap.
    const double now = host_seconds();
    if (loud_at == i) spoken = now;
    tap(loud_at == i ? loud : quiet, Time::from_seconds(now));
  }
  ASSERT_TRUE(loud_at) << "the output never played";
  // Gives the last chunks time to pass through the server and be recorded before the listener
  // stops.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  listener.stop();
  const MonitorReport report = monitor->report();

  std::optional<double> played;
  // Looks at the left channel for the first sample above 0.25, half the loud level, so a softened
  // edge still counts. Sample i of a chunk was heard i / 48000 seconds after the chunk's own time.
  for (const sound::CollectedChunk& chunk : heard.chunks()) {
    for (std::size_t i = 0; i < chunk.frames() && !played; ++i)
      if (chunk.samples[2 * i] > 0.25f) played = chunk.source_time.seconds() + static_cast<double>(i) / 48'000;
    if (played) break;
  }
  ASSERT_TRUE(played) << "the loud chunk never came back; " << report.describe();
  const double round_trip_ms = (*played - spoken) * 1000;
  std::printf("hear yourself through a private sound server: round trip %.1f ms; %s\n", round_trip_ms,
              report.describe().c_str());
  // A round trip of zero or less would mean that the sound found was not the chunk sent, or that
  // the two clocks disagree.
  EXPECT_GT(round_trip_ms, 0);
  EXPECT_LT(round_trip_ms, 60) << report.describe();
}

}  // namespace
}  // namespace corvelin::record::feedback
