// The viewer's sound through a private PulseAudio server on a machine short of processor time: the player's
// threads pinned to two cores beside a busy loop on each, the server's monitor recorded as a person would hear
// it. The sound must come out unbroken and at real speed. Where pulseaudio is not installed the test skips,
// unless CI asks for it.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>
#include <vector>

#include "media/playback/sound.h"
#include "record/sound/system_sound.h"
#include "record/sound/testing/private_pulse.h"
#include "record/sound/testing/sound_collector.h"

namespace corvelin::record::sound {
namespace {

using playback::ViewerAudio;
using playback::ViewerMix;

constexpr double kRate = 48'000;

// A 1 kHz sine at half scale on both channels, for as long as it is asked.
class ToneStream final : public av::audio::AudioStream {
 public:
  ToneStream(std::int64_t from, std::int64_t to) : position_(from), end_(to) {}
  av::audio::StreamItem next() override {
    if (position_ >= end_) return av::audio::EndOfStream{};
    const std::int64_t stop = std::min<std::int64_t>(position_ + 1'000, end_);
    av::audio::AudioChunk chunk;
    chunk.time = av::audio::MediaTime{position_, 48'000, true};
    for (std::int64_t p = position_; p < stop; ++p) {
      const auto x = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1'000 * static_cast<double>(p) / kRate));
      chunk.samples.push_back(x);
      chunk.samples.push_back(x);
    }
    chunk.frames = static_cast<std::uint64_t>(stop - position_);
    position_ = stop;
    return chunk;
  }
  void cancel() override { position_ = end_; }

 private:
  std::int64_t position_;
  std::int64_t end_;
};

ViewerMix tone_mix(std::int64_t length) {
  ViewerMix mix;
  mix.tracks = std::make_shared<const playback::Tracks>(1);
  mix.length = length;
  mix.open = [](const playback::Tracks&, Time start,
                Time duration) -> Result<std::unique_ptr<av::audio::AudioStream>, std::string> {
    const std::int64_t from = start.flicks / Time::per_sample_48k;
    return std::make_unique<ToneStream>(from, from + duration.flicks / Time::per_sample_48k);
  };
  return mix;
}

// The recorded sound laid out by its times, silence where the recording has a hole; one value a frame.
std::vector<float> laid_out(const std::vector<CollectedChunk>& chunks) {
  std::vector<float> left;
  if (chunks.empty()) return left;
  const Time first = chunks.front().source_time;
  for (const CollectedChunk& chunk : chunks) {
    const auto at =
        static_cast<std::size_t>(std::max<std::int64_t>((chunk.source_time - first).flicks, 0) / Time::per_sample_48k);
    if (left.size() < at + chunk.frames()) left.resize(at + chunk.frames(), 0.0f);
    for (std::size_t i = 0; i < chunk.frames(); ++i) left[at + i] = chunk.samples[2 * i];
  }
  return left;
}

struct Heard {
  double seconds = 0;        // from the first loud 5 ms to the last
  double longest_break = 0;  // seconds of the longest quiet stretch in between
};

// In windows of 5 ms: loud when the window's peak is above a tenth of full scale.
Heard measure(const std::vector<float>& left) {
  constexpr std::size_t kWindow = 240;
  std::vector<bool> loud;
  for (std::size_t at = 0; at + kWindow <= left.size(); at += kWindow) {
    float peak = 0;
    for (std::size_t i = at; i < at + kWindow; ++i) peak = std::max(peak, std::abs(left[i]));
    loud.push_back(peak > 0.1f);
  }
  const auto first = std::find(loud.begin(), loud.end(), true);
  const auto last = std::find(loud.rbegin(), loud.rend(), true);
  if (first == loud.end()) return {};
  const auto from = static_cast<std::size_t>(first - loud.begin());
  const std::size_t to = loud.size() - static_cast<std::size_t>(last - loud.rbegin());
  Heard heard;
  heard.seconds = static_cast<double>(to - from) * kWindow / kRate;
  std::size_t quiet = 0;
  for (std::size_t i = from; i < to; ++i) {
    quiet = loud[i] ? 0 : quiet + 1;
    heard.longest_break = std::max(heard.longest_break, static_cast<double>(quiet) * kWindow / kRate);
  }
  return heard;
}

// The calling thread's cores, and the threads it starts from now on: the first two of the machine's.
class PinnedToTwoCores {
 public:
  PinnedToTwoCores() {
    pthread_getaffinity_np(pthread_self(), sizeof(before_), &before_);
    cpu_set_t two;
    CPU_ZERO(&two);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &two);
        ++kept;
      }
    pthread_setaffinity_np(pthread_self(), sizeof(two), &two);
  }
  ~PinnedToTwoCores() { pthread_setaffinity_np(pthread_self(), sizeof(before_), &before_); }
  PinnedToTwoCores(const PinnedToTwoCores&) = delete;
  PinnedToTwoCores& operator=(const PinnedToTwoCores&) = delete;

 private:
  cpu_set_t before_{};
};

TEST(ViewerSoundUnderLoad, PlaysUnbrokenAtRealSpeedBesideBusyLoops) {
  if (!PrivatePulse::program("pulseaudio") || !PrivatePulse::program("paplay")) {
    if (std::getenv("CI")) FAIL() << "pulseaudio and paplay are missing (Debian's pulseaudio, pulseaudio-utils)";
    GTEST_SKIP() << "pulseaudio is not installed: the viewer's sound under load is not tested";
  }
  ScratchHome home("viewer-load");
  auto server = PrivatePulse::start(home);
  ASSERT_TRUE(server) << server.error();

  // The recording's threads start before the pinning, so only the player is short of processor time.
  SoundCollector collector;
  SystemSoundSource monitor(std::nullopt, false);
  ASSERT_TRUE(monitor.start(collector.sink()));

  constexpr double kSeconds = 5;
  std::optional<std::string> device;
  {
    PinnedToTwoCores pinned;
    std::atomic<bool> busy{true};
    std::vector<std::thread> loops;
    for (int i = 0; i < 2; ++i)
      loops.emplace_back([&] {
        while (busy.load(std::memory_order_relaxed)) {
        }
      });
    {
      ViewerAudio audio(false);
      audio.load(tone_mix(static_cast<std::int64_t>(kSeconds * kRate)));
      audio.start(Time{}, 1.0);
      // Played to its end from the first stamp that says it plays, and a little longer for the server's buffer.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!(audio.current_stamp() && audio.current_stamp()->playing) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds + 0.5));
      device = audio.device();
      EXPECT_FALSE(audio.failed());
    }
    busy = false;
    for (auto& loop : loops) loop.join();
  }
  monitor.stop();
  ASSERT_TRUE(device);
  EXPECT_EQ(device->rfind("corvelin_test, ", 0), 0u) << *device << ": not the sound server's output";

  const Heard heard = measure(laid_out(collector.chunks()));
  EXPECT_LE(heard.longest_break, 0.020);
  EXPECT_NEAR(heard.seconds, kSeconds, kSeconds * 0.02);
}

// A sound server that stops (held by a debugger, or starved) leaves the clock where the sound handed over runs
// out: the picture holds instead of running on without sound, and once the server goes on, so does the clock,
// from where it held.
TEST(ViewerSoundUnderLoad, AStoppedServerHoldsTheClockUntilItGoesOn) {
  if (!PrivatePulse::program("pulseaudio") || !PrivatePulse::program("paplay")) {
    if (std::getenv("CI")) FAIL() << "pulseaudio and paplay are missing (Debian's pulseaudio, pulseaudio-utils)";
    GTEST_SKIP() << "pulseaudio is not installed: a stopped sound server is not tested";
  }
  ScratchHome home("viewer-stall");
  auto server = PrivatePulse::start(home);
  ASSERT_TRUE(server) << server.error();
  ViewerAudio audio(false);
  audio.load(tone_mix(static_cast<std::int64_t>(10 * kRate)));
  audio.start(Time{}, 1.0);
  const auto heard = [&] {
    const std::optional<playback::Stamp> stamp = audio.current_stamp();
    return stamp && stamp->playing ? stamp->sample_at(playback::host_now()) / kRate : 0.0;
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (heard() < 1.0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(heard(), 1.0) << "the sound never played";

  ASSERT_EQ(::kill((*server)->pid(), SIGSTOP), 0);
  const double stopped_at = heard();
  std::this_thread::sleep_for(std::chrono::milliseconds(1'500));
  const double held_at = heard();
  ASSERT_EQ(::kill((*server)->pid(), SIGCONT), 0);
  // No further than the buffer the server had been given.
  EXPECT_LT(held_at - stopped_at, 0.15);
  std::this_thread::sleep_for(std::chrono::milliseconds(1'000));
  const double went_on = heard();
  EXPECT_GT(went_on - held_at, 0.7);
  EXPECT_LT(went_on - held_at, 1.2);
  EXPECT_FALSE(audio.failed());
}

}  // namespace
}  // namespace corvelin::record::sound
