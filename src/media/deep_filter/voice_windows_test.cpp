#include "media/deep_filter/voice_windows.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "media/deep_filter/denoise_job.h"

namespace corvelin::deep_filter {
namespace {

// `count` copies of `level`, appended.
void add(std::vector<double>& levels, std::size_t count, double level) { levels.insert(levels.end(), count, level); }

TEST(WindowLevels, MeasuresWholeWindowsAcrossChunksOfAnySize) {
  // Stereo, windows of 4 frames: the left channel counts 1, 2, 3, ... and the right stays silent.
  std::vector<float> sound;
  for (int f = 1; f <= 11; ++f) {
    sound.push_back(static_cast<float>(f));
    sound.push_back(0);
  }
  const auto mean_square = [](int first) {
    double sum = 0;
    for (int f = first; f < first + 4; ++f) sum += f * f;
    return sum / 8;  // over both channels' samples
  };
  const std::vector<double> expected{mean_square(1), mean_square(5)};  // frames 9 to 11 never make a window

  for (const std::size_t piece : {22u, 2u, 6u, 14u}) {  // whole, frame by frame, 3 frames, 7 frames
    WindowLevels windows(2, 4);
    std::vector<double> levels;
    for (std::size_t at = 0; at < sound.size(); at += piece)
      windows.add(std::span<const float>(sound).subspan(at, std::min(piece, sound.size() - at)), levels);
    EXPECT_EQ(levels, expected) << "pieces of " << piece / 2 << " frames";
  }
}

TEST(VoiceWindows, TheFloorIsTheQuietestTenthAndAtLeastOneWindow) {
  EXPECT_EQ(VoiceWindows{}.floor(), std::nullopt);
  EXPECT_EQ((VoiceWindows{{0.5, 0.25, 0.75}, {}}).floor(), 0.25) << "fewer than ten windows: the quietest";
  std::vector<double> twenty;
  for (int i = 20; i >= 1; --i) twenty.push_back(i);
  EXPECT_EQ((VoiceWindows{twenty, {}}).floor(), 1.5) << "the two quietest of twenty, from any order";

  // Windows that aren't numbers sort after every number and never crash the measures.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  VoiceWindows odd{{nan, 0.5, std::numeric_limits<double>::infinity(), 0.25}, {nan, nan, nan, nan}};
  EXPECT_EQ(odd.floor(), 0.25);
  (void)odd.voice_kept_db();
  (void)odd.voice_over_floor_db();
}

TEST(VoiceWindows, VoicedWindowsAreAboveZeroAndAtLeastTheThreshold) {
  const VoiceWindows windows{{0, 0.5, 0.2, 0.1, 0.5}, {}};
  EXPECT_EQ(windows.voiced(0.2), (std::vector<std::size_t>{1, 2, 4}));
  EXPECT_EQ(windows.voiced(0), (std::vector<std::size_t>{1, 2, 3, 4})) << "silence is never voice";
}

TEST(VoiceWindows, VoiceStandsAboveTheFloorOverWindowsWithin40DbOfThePeak) {
  VoiceWindows windows;
  add(windows.before, 10, 1e-12);  // the floor
  add(windows.before, 5, 1e-7);    // 50 dB above the floor but 50 dB below the peak: not voice
  add(windows.before, 5, 1e-2);
  ASSERT_EQ(windows.floor(), 1e-12);
  EXPECT_NEAR(*windows.voice_over_floor_db(), 100, 1e-9);

  VoiceWindows only_noise;
  add(only_noise.before, 20, 1e-6);
  add(only_noise.before, 1, 2e-6);  // within 15 dB of the floor
  EXPECT_EQ(only_noise.voice_over_floor_db(), std::nullopt);
  EXPECT_EQ(VoiceWindows{}.voice_over_floor_db(), std::nullopt);
}

TEST(VoiceWindows, VoiceKeptDecidesTheAutomaticAmountAtMinus10Db) {
  // Nine windows of noise and one of voice at full scale; the denoiser keeps the noise and scales the voice.
  struct Case {
    double after_voice;
    std::optional<double> kept_db;
    double amount;
  };
  const Case cases[] = {
      {1.0, 0.0, 1.0},
      {0.1, -10.0, 1.0},
      {std::pow(10.0, -1.01), -10.1, 0.5},
      {0.0, -300.0, 0.5},  // silenced: the sum counts as 1e-30
  };
  for (const Case& c : cases) {
    VoiceWindows windows;
    add(windows.before, 9, 1e-8);
    add(windows.before, 1, 1.0);
    windows.after = windows.before;
    windows.after.back() = c.after_voice;
    const std::optional<double> kept = windows.voice_kept_db();
    ASSERT_TRUE(kept);
    EXPECT_NEAR(*kept, *c.kept_db, 1e-9) << c.after_voice;
    EXPECT_EQ(automatic_amount(kept), c.amount) << c.after_voice;
  }
  EXPECT_EQ(automatic_amount(std::nullopt), 0.5) << "unmeasured voice is denoised gently";

  // The noise itself is never counted as voice, and windows the output lacks are left out.
  VoiceWindows noise_only;
  add(noise_only.before, 10, 1e-8);
  noise_only.after = noise_only.before;
  EXPECT_EQ(noise_only.voice_kept_db(), std::nullopt);
  VoiceWindows short_output{{1e-8, 1e-8, 1.0, 1.0}, {1e-8, 1e-8, 0.1}};
  EXPECT_NEAR(*short_output.voice_kept_db(), -10, 1e-9);
}

TEST(VoiceWindows, LevelsInDbCountSilenceAsMinus300) {
  EXPECT_EQ(level_db(1), 0);
  for (const double silent : {0.0, -1.0, 1e-40, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_DOUBLE_EQ(level_db(silent), -300) << silent;
}

}  // namespace
}  // namespace corvelin::deep_filter
