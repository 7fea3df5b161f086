#include "media/speech/speech_windows.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelin {
namespace {

constexpr double kSpeechRate = 16000;

// Noise at 0.3 from a fixed seed, with digital silence over each of the (start, end) second ranges.
std::vector<float> noise_with_pauses(double seconds, const std::vector<std::pair<double, double>>& pauses) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * kSpeechRate));
  std::uint32_t state = 2024;
  for (float& sample : samples) {
    state = state * 1664525u + 1013904223u;
    sample = 0.3f * (static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f);
  }
  for (const auto& [from, to] : pauses)
    for (auto i = static_cast<std::size_t>(from * kSpeechRate); i < static_cast<std::size_t>(to * kSpeechRate); ++i)
      samples[i] = 0;
  return samples;
}

TEST(SpeechWindows, SizesFollowTheRate) {
  struct Case {
    double rate;
    std::size_t capacity, tail, block;
  };
  const Case cases[] = {
      {16000, 480'000, 128'000, 160},
      {10, 300, 80, 1},
      {0.05, 1, 1, 1},
      {0, 1, 1, 1},
      {-16000, 1, 1, 1},
      {std::numeric_limits<double>::quiet_NaN(), 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const SpeechWindows windows = SpeechWindows::create(c.rate);
    EXPECT_EQ(windows.capacity(), c.capacity);
    EXPECT_EQ(windows.tail(), c.tail);
    EXPECT_EQ(windows.block(), c.block);
  }
}

// 70 s of speech-like noise with a half-second pause inside the last 8 s of each full window: each cut falls in
// its pause, the windows follow one another without a gap, and together they are the recording.
TEST(SpeechWindows, SeventySecondsCutInThePausesOfEachFullWindow) {
  const std::vector<std::pair<double, double>> pauses = {{25.0, 25.5}, {50.0, 50.5}};
  const std::vector<float> recording = noise_with_pauses(70, pauses);
  SpeechWindows windows = SpeechWindows::create(kSpeechRate);
  std::vector<SpeechWindow> cut;
  // Read in uneven chunks, as a decoder delivers them.
  for (std::size_t at = 0; at < recording.size(); at += 7'777) {
    const std::size_t count = std::min<std::size_t>(7'777, recording.size() - at);
    for (SpeechWindow& window : windows.push(std::span(recording).subspan(at, count))) cut.push_back(window);
  }
  ASSERT_EQ(cut.size(), 2u);
  const std::optional<SpeechWindow> last = windows.finish();
  ASSERT_TRUE(last);
  cut.push_back(*last);
  EXPECT_FALSE(windows.finish());

  std::uint64_t expected_start = 0;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cut[i].start, expected_start);
    const std::vector<float> slice(
        recording.begin() + static_cast<std::ptrdiff_t>(expected_start),
        recording.begin() + static_cast<std::ptrdiff_t>(expected_start + cut[i].samples.size()));
    EXPECT_EQ(cut[i].samples, slice);
    expected_start += cut[i].samples.size();
    if (i < pauses.size()) {
      const double seconds = static_cast<double>(cut[i].samples.size()) / kSpeechRate;
      EXPECT_GE(seconds, 22);
      EXPECT_LE(seconds, 30);
      // The quietest smoothed stretch lies wholly inside the pause, and the cut near its middle.
      const double cut_at = static_cast<double>(expected_start) / kSpeechRate;
      EXPECT_NEAR(cut_at, (pauses[i].first + pauses[i].second) / 2, 0.02);
    }
  }
  EXPECT_EQ(expected_start, recording.size());
  EXPECT_EQ(windows.consumed(), recording.size());
}

TEST(SpeechWindows, WithoutQuietPlacesEveryFullWindowStillEndsInItsTail) {
  // Steady full-scale noise: wherever the cut falls, it is within the last 8 s of 30.
  const std::vector<float> recording = noise_with_pauses(95, {});
  SpeechWindows windows = SpeechWindows::create(kSpeechRate);
  const std::vector<SpeechWindow> cut = windows.push(recording);
  ASSERT_EQ(cut.size(), 3u);
  for (const SpeechWindow& window : cut) {
    EXPECT_GT(window.samples.size(), 352'000u);
    EXPECT_LE(window.samples.size(), 480'000u);
  }
}

TEST(SpeechWindows, ShortRecordingsAreOneWindowAtTheEnd) {
  struct Case {
    std::size_t samples;
    std::size_t pushed_windows;
    std::size_t last_length;  // 0: none
  };
  const Case cases[] = {
      {0, 0, 0},
      {1, 0, 1},
      {1'599, 0, 1'599},
      {479'999, 0, 479'999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    SpeechWindows windows = SpeechWindows::create(kSpeechRate);
    EXPECT_EQ(windows.push(std::vector<float>(c.samples, 0.1f)).size(), c.pushed_windows);
    const std::optional<SpeechWindow> last = windows.finish();
    EXPECT_EQ(last ? last->samples.size() : 0u, c.last_length);
    if (last) {
      EXPECT_EQ(last->start, 0u);
    }
  }
}

TEST(SpeechWindows, TheQuietestPlace) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 1000 samples in blocks of 10, loud except where a case makes them otherwise.
  const auto buffer = [](std::size_t from, std::size_t to, float value) {
    std::vector<float> samples(1000, 0.5f);
    for (std::size_t i = from; i < to; ++i) samples[i] = value;
    return samples;
  };
  struct Case {
    std::string what;
    std::vector<float> samples;
    std::size_t length, low, high, block;
    std::size_t cut;
  };
  const std::vector<Case> cases = {
      // Silence over blocks 60 to 89: smoothing over 21 blocks leaves blocks 70 to 79 equally quiet, and the cut is
      // at the centre of the middle one of them.
      {"the middle of an equally quiet run", buffer(600, 900, 0), 1000, 500, 1000, 10, 755},
      {"a run reaching the end", buffer(800, 1000, 0), 1000, 500, 1000, 10, 955},
      {"the end of the search stops at high", buffer(600, 900, 0), 1000, 500, 800, 10, 755},
      {"steady sound: the middle of the stretch searched", buffer(0, 0, 0), 1000, 500, 1000, 10, 755},
      {"not a number never wins", buffer(0, 1000, nan), 1000, 500, 1000, 10, 1000},
      {"not-a-number blocks beside silence",
       [&] {
         std::vector<float> s = buffer(600, 900, 0);
         for (std::size_t i = 500; i < 600; ++i) s[i] = nan;
         return s;
       }(),
       1000, 500, 1000, 10, 755},
      {"no more than a block above low", buffer(0, 0, 0), 510, 500, 1000, 10, 510},
      {"shorter than a block", buffer(0, 0, 0), 9, 0, 1000, 10, 9},
      {"high below the length", buffer(0, 0, 0), 1000, 500, 505, 10, 505},
      {"a length past the buffer is the buffer's", buffer(600, 900, 0), 5000, 500, 5000, 10, 755},
      {"blocks of one: never at low itself",
       [] {
         std::vector<float> s(100, 0.5f);
         for (std::size_t i = 0; i < 6; ++i) s[i] = 0;
         return s;
       }(),
       100, 5, 100, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SpeechWindows::quietest(c.samples, c.length, c.low, c.high, c.block), c.cut);
  }
}

TEST(SpeechWindows, NotANumberThroughoutStillCutsEveryFullWindow) {
  SpeechWindows windows = SpeechWindows::create(kSpeechRate);
  const std::vector<float> recording(1'000'000, std::numeric_limits<float>::quiet_NaN());
  const std::vector<SpeechWindow> cut = windows.push(recording);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].samples.size(), 480'000u);
  EXPECT_EQ(cut[1].start, 480'000u);
  EXPECT_EQ(windows.finish()->samples.size(), 40'000u);
}

}  // namespace
}  // namespace corvelin
