// The real paths: the machine's sound through a private PulseAudio server and the microphone through PortAudio,
// which reaches that server through ALSA's pulse plugin. A tone played into the server's null output must come
// back at its pitch, in chunks whose times follow each other. Where pulseaudio is not installed the tests skip,
// unless CI asks for them.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "record/sound/machine_microphones.h"
#include "record/sound/mic.h"
#include "record/sound/portaudio_microphones.h"
#include "record/sound/pulse_microphones.h"
#include "record/sound/system_sound.h"
#include "record/sound/testing/private_pulse.h"
#include "record/sound/testing/sound_collector.h"

namespace corvelin::record::sound {
namespace {

// The tone's frequency as `tone_frequency` measures it (from 0.1 s after it begins), but with the cycles counted
// within runs of chunks that follow each other, each run over its own span: a hole where the server lost sound
// takes cycles out of the count and must take their time out too.
std::optional<double> frequency_between_holes(const std::vector<CollectedChunk>& chunks) {
  std::size_t onset = 0;  // in frames of all the chunks one after another
  bool heard = false;
  for (const auto& chunk : chunks) {
    for (std::size_t i = 0; i < chunk.frames() && !heard; ++i, ++onset) heard = std::abs(chunk.samples[2 * i]) > 0.05f;
    if (heard) break;
  }
  if (!heard) return std::nullopt;
  const std::size_t from = onset + 4'800;
  double cycles = 0, seconds = 0;
  std::vector<float> run;
  std::size_t run_start = 0, at = 0;
  const auto close_run = [&] {
    std::optional<double> first, last;
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < run.size() / 2; ++i) {
      const float a = run[2 * i], b = run[2 * i + 2];
      if (run_start + i < from || !(a < 0 && b >= 0)) continue;
      const double when = static_cast<double>(i) + a / (a - b);
      if (!first) first = when;
      last = when;
      ++count;
    }
    if (count >= 2) {
      cycles += static_cast<double>(count - 1);
      seconds += (*last - *first) / 48'000;
    }
    run.clear();
    run_start = at;
  };
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    if (i > 0 && (chunks[i].source_time - chunks[i - 1].end()).flicks > Time::per_sample_48k) close_run();
    run.insert(run.end(), chunks[i].samples.begin(), chunks[i].samples.end());
    at += chunks[i].frames();
  }
  close_run();
  if (seconds < 0.5) return std::nullopt;
  return cycles / seconds;
}

class RealSound : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivatePulse::program("pulseaudio") || !PrivatePulse::program("paplay")) {
      if (std::getenv("CI")) FAIL() << "pulseaudio and paplay are missing (Debian's pulseaudio, pulseaudio-utils)";
      GTEST_SKIP() << "pulseaudio is not installed: the real sound paths are not tested";
    }
    auto server = PrivatePulse::start(home_);
    ASSERT_TRUE(server) << server.error();
    server_ = std::move(*server);
    tone_ = home_.root() / "tone.wav";
    write_test_tone(tone_, 4);
  }

  // Records `source` while the tone plays, until 1.5 s of sound arrived; the player starts first when asked.
  void record(SoundSource& source, SoundCollector& collector, bool player_first = false,
              std::optional<av::ChildProcess>* player = nullptr) {
    std::optional<av::ChildProcess> own;
    auto& playing = player ? *player : own;
    const auto play = [&] {
      auto started = server_->play(tone_);
      ASSERT_TRUE(started) << started.error();
      playing.emplace(std::move(*started));
    };
    if (player_first && !playing) play();
    ASSERT_TRUE(source.start(collector.sink()));
    if (!playing) play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && !tone_frequency(collector.samples()))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    source.stop();
  }

  // Chunks never overlap (give or take the converter's rounding of a frame). `steady`: they follow each other,
  // but for a few holes (one chunk in twenty) where the server itself lost sound on a busy machine; a source
  // that lost chunks of its own would leave far more. Otherwise the device may leave a hole wherever it lost
  // sound.
  static void expect_tone(SoundCollector& collector, bool steady = true) {
    const auto hz = tone_frequency(collector.samples());
    ASSERT_TRUE(hz) << "no second of the tone came back in " << collector.chunks().size() << " chunks";
    const auto& chunks = collector.chunks();
    int holes = 0;
    for (std::size_t i = 1; i < chunks.size(); ++i) {
      const std::int64_t gap = (chunks[i].source_time - chunks[i - 1].end()).flicks;
      EXPECT_GE(gap, -Time::per_sample_48k) << i;
      holes += gap > Time::per_sample_48k;
    }
    if (holes == 0) {
      EXPECT_NEAR(*hz, 1'000, 1.0);
    } else {
      const auto between = frequency_between_holes(chunks);
      ASSERT_TRUE(between) << "no half second of the tone between its " << holes << " holes";
      // A server that lost sound may also have lost a little it left no hole for; a source that played its
      // sound at a wrong rate would still be off by far more.
      EXPECT_NEAR(*between, 1'000, 3.0) << holes << " holes";
    }
    if (steady) {
      EXPECT_LE(static_cast<std::size_t>(holes), std::max<std::size_t>(2, chunks.size() / 20))
          << "of " << chunks.size() << " chunks";
    }
  }

  ScratchHome home_{"real-sound"};
  std::unique_ptr<PrivatePulse> server_;
  std::filesystem::path tone_;
};

TEST_F(RealSound, TheSystemSoundRecordsTheDefaultOutput) {
  SoundCollector collector;
  SystemSoundSource source(std::nullopt, false);
  record(source, collector);
  expect_tone(collector);
  EXPECT_GE(collector.chunks().front().delay, Time{});  // an output's delay is never negative
}

TEST_F(RealSound, ChosenAppsAreRecordedFromTheirOwnStreams) {
  auto started = server_->play(tone_);
  ASSERT_TRUE(started) << started.error();
  std::optional<av::ChildProcess> player(std::move(*started));
  const auto pid = static_cast<std::int32_t>(player->pid());
  SoundCollector chosen;
  SystemSoundSource only_player(std::vector<std::int32_t>{pid}, false);
  record(only_player, chosen, true, &player);
  expect_tone(chosen);

  // Everything but this program's own sound: the player is recorded, and this process plays nothing.
  player.reset();
  SoundCollector others;
  SystemSoundSource not_ours(std::nullopt, true);
  record(not_ours, others, true);
  expect_tone(others);

  // A chosen app that plays nothing leaves nothing to record.
  SoundCollector silent;
  SystemSoundSource ours(std::vector<std::int32_t>{static_cast<std::int32_t>(::getpid())}, false);
  ASSERT_TRUE(ours.start(silent.sink()));
  auto tone = server_->play(tone_);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ours.stop();
  EXPECT_TRUE(silent.chunks().empty());
}

TEST_F(RealSound, TheDefaultOutputIsNoSpeaker) {
  const auto facts = default_output_facts();
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->name, "Null Output");
  EXPECT_FALSE(facts->speakers);
}

TEST_F(RealSound, ThePortAudioMicrophoneHearsTheMonitor) {
  const auto devices = portaudio_microphones()->input_devices();
  if (devices.empty()) {
    if (std::getenv("CI")) FAIL() << "PortAudio lists no input: ALSA's pulse plugin (libasound2-plugins) is missing";
    GTEST_SKIP() << "PortAudio lists no input device";
  }
  SoundCollector collector;
  MicSource mic(std::nullopt, portaudio_microphones());
  record(mic, collector);
  expect_tone(collector, false);
  EXPECT_LT(collector.chunks().front().delay, Time{});  // an input's delay is negative
}

// With a server, the microphones are its sources by their descriptions, and each is recorded from as itself,
// its latency told once for the whole capture.
TEST_F(RealSound, TheServersSourcesAreTheMicrophones) {
  const MicListing listed = machine_microphones()->listing();
  EXPECT_EQ(listed.no_server, std::nullopt);
  ASSERT_EQ(listed.devices.size(), 1u);
  EXPECT_EQ(listed.devices[0].name, "Monitor of Null Output");
  EXPECT_EQ(listed.devices[0].id, "pulse:corvelin_test.monitor");
  EXPECT_EQ(listed.default_id, std::optional<std::string>("pulse:corvelin_test.monitor"));
  EXPECT_EQ(input_devices(), listed.devices);

  for (const std::optional<std::string>& id :
       {std::optional<std::string>(listed.devices[0].id), std::optional<std::string>()}) {
    SoundCollector collector;
    MicSource mic(id);
    record(mic, collector);
    expect_tone(collector);
    const Time delay = collector.chunks().front().delay;
    EXPECT_LE(delay, Time{});
    for (const CollectedChunk& chunk : collector.chunks()) ASSERT_EQ(chunk.delay, delay) << "the latency changed";
    // The voice in the middle: each side carries the half-scale tone at -3 dB, so their sum over the square
    // root of 2 (the camera movie's one channel) is the tone at its own level.
    const std::vector<float> both = collector.samples();
    double left = 0, right = 0;
    std::size_t frames = 0;
    for (std::size_t i = both.size() / 4 & ~std::size_t{1}; i + 1 < both.size() * 3 / 4; i += 2, ++frames) {
      left += double(both[i]) * both[i];
      right += double(both[i + 1]) * both[i + 1];
    }
    ASSERT_GT(frames, 0u);
    EXPECT_NEAR(std::sqrt(left / double(frames)), 0.25, 0.005);
    EXPECT_NEAR(std::sqrt(right / double(frames)), 0.25, 0.005);
  }

  SoundCollector collector;
  MicSource gone("pulse:nobody");
  const auto started = gone.start(collector.sink());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "That microphone isn't connected.");
}

TEST(SystemSoundWithoutAServer, SaysSoAndAnswersNoOutput) {
  ScratchHome home("no-sound-server");
  home.set("PULSE_SERVER", "unix:" + (home.root() / "nobody-here").string());
  SoundCollector collector;
  SystemSoundSource source(std::nullopt, false);
  const auto started = source.start(collector.sink());
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().rfind("The system's sound can't be recorded: ", 0), 0u) << started.error();
  EXPECT_EQ(default_output_facts(), std::nullopt);
  // The microphones are then what ALSA alone reaches, and the listing says why.
  const MicListing listed = machine_microphones()->listing();
  ASSERT_TRUE(listed.no_server);
  EXPECT_FALSE(listed.no_server->empty());
  for (const InputDevice& device : listed.devices) EXPECT_FALSE(device.id.starts_with(kPulseSourcePrefix)) << device.id;
}

}  // namespace
}  // namespace corvelin::record::sound
