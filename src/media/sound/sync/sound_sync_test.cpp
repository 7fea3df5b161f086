/*
 * Checks that two recordings are lined up by their sound, first on generated signals and then on
 * files. The signal tests make a reference, derive a second recording from it with a known delay,
 * drift or noise, and compare the result of match_recordings with the numbers used to build it.
 * The file tests go through SoundSync::load, with a shell script standing in for ffmpeg so that
 * its output, its exit and the arguments it got are under the test's control. The generators have
 * fixed seeds, so a run repeats the same sounds. The script is found through environment
 * variables, which belong to the whole process, so these tests can't share a process with others
 * on parallel threads.
 */
#include "media/sound/sync/sound_sync.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/checkout.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/sound/sync/correlate.h"

namespace corvelin::sound_sync {
namespace {

// A double, so sample counts divided by it give fractional seconds.
constexpr double kRate = 8'000;

// Phrases of band-limited noise (300 Hz to 3 kHz, 0.2 to 0.7 s long, between pauses of 0.1 to 0.5 s) over a quiet
// hiss of their own, like speech at 8 kHz.
std::vector<float> phrases(double seconds, unsigned seed, bool pauses = true) {
  std::mt19937 random(seed);
  std::normal_distribution<double> white(0, 1);
  std::uniform_real_distribution<double> phrase(0.2, 0.7), pause(0.1, 0.5);
  const auto count = static_cast<std::size_t>(seconds * kRate);
  std::vector<float> out(count);
  // Coefficients of two one-pole low-passes, about 0.21 for 300 Hz and 0.91 for 3 kHz. The faster
  // follower minus the slower one, b - a, leaves the band between them.
  const double low = 1 - std::exp(-2 * std::numbers::pi * 300 / kRate);
  const double high = 1 - std::exp(-2 * std::numbers::pi * 3'000 / kRate);
  double a = 0, b = 0;
  std::size_t next_change = 0;
  bool loud = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == next_change) {
      // The flip also happens at sample 0, so with pauses the sound opens with a pause; without
      // them loud stays true throughout. The shortest stretch is 0.1 s, or 800 samples, so
      // next_change always lands ahead of i.
      loud = !pauses || !loud;
      next_change = i + static_cast<std::size_t>((loud ? phrase(random) : pause(random)) * kRate);
    }
    const double x = white(random);
    a += low * (x - a);
    b += high * (x - b);
    // The filters keep running through pauses and just their output is muted, so a phrase doesn't
    // start from a reset filter. The hiss is added in both states, so a pause is quiet but not
    // digital silence.
    out[i] = static_cast<float>((loud ? 0.5 : 0.0) * (b - a) + 0.002 * white(random));
  }
  return out;
}

SoundSyncRecording recording(std::string name, std::vector<float> samples) {
  // Taken before the samples are moved into the recording, when their size can still be read.
  const double duration = static_cast<double>(samples.size()) / kRate;
  return SoundSyncRecording{std::move(name), std::move(samples), 0, duration};
}

// The sound `seconds` later, with its own hiss added.
std::vector<float> later(const std::vector<float>& sound, double seconds, unsigned seed) {
  // Rounded rather than cut off, so a product just under a whole number doesn't lose a sample:
  // 1.25 s gives 10,000 zeros. The result is longer than the sound by the delay, and the hiss
  // covers the zeros too.
  std::vector<float> out(static_cast<std::size_t>(std::lround(seconds * kRate)), 0.0f);
  out.insert(out.end(), sound.begin(), sound.end());
  std::mt19937 random(seed);
  std::normal_distribution<float> hiss(0, 0.002f);
  for (float& s : out) s += hiss(random);
  return out;
}

// ADD_FAILURE records the sentence without stopping the test, so a refused match goes on with a
// default fit and the checks after it may fail as well.
SoundSyncFit fit_of(const SoundSyncMatch& match) {
  if (const auto* no = std::get_if<SoundSyncNoMatch>(&match)) ADD_FAILURE() << no->text();
  const auto* fit = std::get_if<SoundSyncFit>(&match);
  return fit ? *fit : SoundSyncFit{};
}

TEST(SoundSync, ADelayedCopyLinesUpAtItsDelay) {
  const std::vector<float> sound = phrases(60, 1);
  const SoundSyncFit fit =
      fit_of(match_recordings(recording("mic.wav", sound), recording("camera.mov", later(sound, 1.25, 2))));
  EXPECT_NEAR(fit.offset, 1.25, 0.001);
  EXPECT_NEAR(fit.drift, 0, 0.001);
  EXPECT_TRUE(fit.drift_reliable);
  // The overlap is told in the first recording's time: its seconds 0 to 60 are all in the copy,
  // there at 1.25 to 61.25.
  EXPECT_NEAR(fit.overlap_start, 0, 1e-9);
  EXPECT_NEAR(fit.overlap_end, 60, 0.001);
  EXPECT_GE(fit.score, kMatchScore);

  // The other way round the other recording is earlier.
  const SoundSyncFit back =
      fit_of(match_recordings(recording("camera.mov", later(sound, 1.25, 2)), recording("mic.wav", sound)));
  EXPECT_NEAR(back.offset, -1.25, 0.001);
  // The camera is the reference now, and its first 1.25 s have no counterpart in the microphone's
  // sound.
  EXPECT_NEAR(back.overlap_start, 1.25, 0.001);
}

TEST(SoundSync, AClockThatRunsSlowShowsAsDrift) {
  // Twenty minutes whose copy runs 20 ms slow over them, starting 0.5 s later: other(t) = reference((t − 0.5)(1 − k)).
  // (A drift of 50 ms smears the coarse peak over 100 lags at 2 kHz, and these twenty minutes then score about 10:
  // no match.)
  const std::vector<float> sound = phrases(1'200, 3);
  const double k = 0.02 / 1'200;
  std::vector<float> slow(sound.size());
  for (std::size_t n = 0; n < slow.size(); ++n) {
    const double at = (static_cast<double>(n) / kRate - 0.5) * (1 - k) * kRate;
    const auto i = static_cast<std::int64_t>(std::floor(at));
    // The first 4,000 samples (0.5 s) fall before the reference starts and stay zero. Sample i + 1
    // must exist too, as the interpolation reads it.
    if (i < 0 || i + 1 >= static_cast<std::int64_t>(sound.size())) continue;
    const double f = at - static_cast<double>(i);
    // The stretched positions fall between samples, so each value is a linear mix of its two
    // neighbours.
    slow[n] =
        static_cast<float>((1 - f) * sound[static_cast<std::size_t>(i)] + f * sound[static_cast<std::size_t>(i + 1)]);
  }
  const SoundSyncFit fit = fit_of(match_recordings(recording("mic.wav", sound), recording("camera.mov", slow)));
  // Reference time r is heard at r / (1 - k) + 0.5, so the offset grows from 0.5 s to nearly 0.52
  // s over the overlap; that growth is the drift.
  EXPECT_NEAR(fit.drift, 0.02, 0.002);
  EXPECT_TRUE(fit.drift_reliable);
  // At the middle of the overlap (about 600 s) the copy is 0.5 s + 10 ms behind.
  EXPECT_NEAR(fit.offset, 0.5 + (fit.overlap_start + fit.overlap_end) / 2 * k / (1 - k), 0.002);
}

TEST(SoundSync, AShortOverlapKeepsTheCoarseOffset) {
  // 4 s of overlap make 4 windows of a second, none long enough to refine.
  const std::vector<float> sound = phrases(4, 4, false);
  const SoundSyncFit fit =
      fit_of(match_recordings(recording("a.wav", sound), recording("b.wav", later(sound, 0.3, 5))));
  EXPECT_NEAR(fit.offset, 0.3, 0.001);
  // Compared exactly: with no window refined there is nothing to measure a drift from, so it stays
  // at zero.
  EXPECT_EQ(fit.drift, 0);
  EXPECT_FALSE(fit.drift_reliable);
  EXPECT_NEAR(fit.overlap_end - fit.overlap_start, 4, 0.001);
}

TEST(SoundSync, WindowsAreAMinuteEachFromFourToSixteen) {
  // Whole minutes are counted, then held to the limits: 299 s is 4.98 minutes and gives 4, 659 s
  // gives 10, and 7,200 s would be 120 but stops at 16. NaN has no defined conversion to an
  // integer, so it needs its own way to the lower limit.
  const std::vector<std::pair<double, std::int64_t>> cases = {
      {0, 4}, {4, 4}, {299, 4}, {600, 10}, {659, 10}, {960, 16}, {7'200, 16}, {-5, 4}, {std::nan(""), 4}};
  for (const auto& [overlap, count] : cases) EXPECT_EQ(window_count(overlap), count) << overlap;
}

TEST(SoundSync, SoundThatIsNotThereIsNoMatchWithItsSentence) {
  const SoundSyncMatch match =
      match_recordings(recording("take.mov", phrases(30, 6)), recording("mic.wav", std::vector<float>(240'000, 0.0f)));
  const auto* no = std::get_if<SoundSyncNoMatch>(&match);
  ASSERT_NE(no, nullptr);
  // The second recording is named first, as the one that fails to line up with the reference.
  EXPECT_EQ(*no, (SoundSyncNoMatch{"mic.wav", "take.mov", 0}));
  EXPECT_EQ(no->text(),
            "mic.wav doesn't line up with take.mov by sound: the best match scores 0, and a real one scores over 15. "
            "Check they recorded the same moment and both have sound.");
  // The sentence shows whole numbers, so 14.9 reads as 15 although it is under the limit. The 66
  // characters end just after the score.
  EXPECT_EQ((SoundSyncNoMatch{"b", "a", 14.9}).text().substr(0, 66),
            "b doesn't line up with a by sound: the best match scores 15, and a");

  // Recordings too short to decimate, or empty.
  EXPECT_TRUE(std::holds_alternative<SoundSyncNoMatch>(match_recordings(recording("a", {}), recording("b", {}))));
  EXPECT_TRUE(std::holds_alternative<SoundSyncNoMatch>(
      match_recordings(recording("a", {0.5f, -0.5f, 0.25f}), recording("b", {0.5f, -0.5f, 0.25f}))));
}

TEST(SoundSync, ScoresUnderFifteenAreNoMatchAndFromFifteenOnAMatch) {
  // The same phrases under more and more unrelated noise: the scores fall through the limit, and the outcome
  // follows the score on both sides of it.
  const std::vector<float> sound = phrases(20, 7);
  // Without these flags the loop would pass even if all levels fell on the same side of the limit.
  bool matched = false, refused = false;
  for (const double noise : {0.0, 8.0, 24.0, 30.0, 36.0, 42.0, 50.0, 100.0}) {
    std::vector<float> buried = later(sound, 0.4, 8);
    // Seeded afresh for each level, and the copy is rebuilt too, so noise doesn't pile up and the
    // levels differ in strength alone: 8 gives a deviation of 0.8, 100 gives 10.
    std::mt19937 random(9);
    std::normal_distribution<float> white(0, 0.1f * static_cast<float>(noise));
    for (float& s : buried) s += white(random);
    const SoundSyncMatch match = match_recordings(recording("a.wav", sound), recording("b.wav", buried));
    if (const auto* fit = std::get_if<SoundSyncFit>(&match)) {
      EXPECT_GE(fit->score, kMatchScore) << noise;
      matched = true;
    } else {
      EXPECT_LT(std::get<SoundSyncNoMatch>(match).score, kMatchScore) << noise;
      // Buried sound still correlates a little, unlike the silent recording above, which scores
      // exactly 0.
      EXPECT_GT(std::get<SoundSyncNoMatch>(match).score, 0) << noise;
      refused = true;
    }
  }
  EXPECT_TRUE(matched);
  EXPECT_TRUE(refused);
}

// An environment variable set for a scope, then as it was.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    // Copied into a string, because the pointer from getenv may not outlive the setenv below.
    if (const char* before = std::getenv(name_.c_str())) before_ = before;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedVariable() {
    // A variable that wasn't set is removed again rather than left empty, which programs can tell
    // apart.
    if (before_)
      ::setenv(name_.c_str(), before_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  // A copy would restore the variable a second time, possibly in the middle of another scope.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> before_;
};

bool is_executable(const char* path) { return ::access(path, X_OK) == 0; }

// A shell script named ffmpeg that notes its arguments and runs `script`, named by SV_ENGINE_FFMPEG.
class FakeFfmpeg {
 public:
  FakeFfmpeg(const testing_support::ScratchFolder& folder, const std::string& script)
      : path_(folder / "ffmpeg"), variable_("SV_ENGINE_FFMPEG", path_.string()) {
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable and run. The arguments go one per line to a file beside the script.
    std::ofstream(path_) << "#!/bin/sh\n"
                         << "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments\"\n"
                         << script;
    ::chmod(path_.c_str(), 0755);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  // Must stay before variable_, whose initial value is read from it; members are built in the
  // order they are declared.
  std::filesystem::path path_;
  ScopedVariable variable_;
};

// Gives an empty string when the script never ran and the file isn't there.
std::string arguments_in(const testing_support::ScratchFolder& folder) {
  std::ifstream in(folder / "arguments");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kMedia = checkout::testdata().string() + "/media/";

// A WAV file of an encoding no reader here knows (format tag 0x9999): the platform can't read its sound.
void write_unknown_wav(const std::filesystem::path& path) {
  // WAV numbers are little-endian, so the low byte goes first: 8,000 is 0x1F40 and becomes 40 1F.
  const auto u16 = [](std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  const auto u32 = [&](std::string& out, std::uint32_t v) {
    u16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    u16(out, static_cast<std::uint16_t>(v >> 16));
  };
  // Apart from the tag the fields agree with each other: one channel, 8,000 frames a second,
  // 16,000 bytes a second, 2 bytes a frame, 16 bits a sample. The encoding is thus the one thing
  // to refuse.
  std::string fmt;
  u16(fmt, 0x9999);
  u16(fmt, 1);
  u32(fmt, 8'000);
  u32(fmt, 16'000);
  u16(fmt, 2);
  u16(fmt, 16);
  const std::string data(8'000, '\x01');
  std::string body = "WAVEfmt ";
  u32(body, static_cast<std::uint32_t>(fmt.size()));
  body += fmt + "data";
  u32(body, static_cast<std::uint32_t>(data.size()));
  body += data;
  std::string file = "RIFF";
  // The RIFF size counts what follows it: 8 + 4 + 16 + 4 + 4 + 8,000 = 8,036 bytes.
  u32(file, static_cast<std::uint32_t>(body.size()));
  std::ofstream(path, std::ios::binary) << file << body;
}

TEST(SoundSync, FilesThePlatformCannotDecodeGoThroughFfmpeg) {
  testing_support::ScratchFolder folder("sound-sync");
  const std::filesystem::path broken = folder / "broken.wav";
  write_unknown_wav(broken);
  ASSERT_EQ(SoundSync::read_with_platform(broken).error(), MediaError::failed("Can't read the audio of broken.wav"));
  // 1.0 and -2.0 as little-endian floats, then one byte of a third.
  const FakeFfmpeg ffmpeg(folder, "printf '\\000\\000\\200\\077\\000\\000\\000\\300\\001'\n");
  const auto loaded = SoundSync::load(broken);
  ASSERT_TRUE(loaded.has_value()) << loaded.error().text();
  // The ninth byte is no whole float and is dropped, leaving two samples and a duration of 0.00025
  // s.
  EXPECT_EQ(*loaded, (SoundSyncRecording{"broken.wav", {1.0f, -2.0f}, 0, 2.0 / 8'000}));
  EXPECT_EQ(arguments_in(folder),
            "-v\nerror\n-nostdin\n-i\n" + broken.string() + "\n-vn\n-map\n0:a:0\n-ac\n1\n-ar\n8000\n-f\nf32le\n-\n");
}

TEST(SoundSync, FfmpegFailuresAndFilesWithoutSound) {
  testing_support::ScratchFolder folder("sound-sync");
  const std::filesystem::path broken = folder / "broken.wav";
  write_unknown_wav(broken);
  {
    const FakeFfmpeg ffmpeg(folder, "head -c 600 /dev/zero | tr '\\000' e >&2\nprintf ' the end  \\n' >&2\nexit 1\n");
    const auto failed = SoundSync::load(broken);
    ASSERT_FALSE(failed.has_value());
    // The script writes 600 + 11 bytes to its error output. The last 500 are kept, which is 489
    // times e and the 11 of the ending, and then the two spaces and the newline at the end are
    // trimmed.
    EXPECT_EQ(failed.error(), MediaError::failed("ffmpeg failed (1): " + std::string(489, 'e') + " the end"));
  }
  {
    const FakeFfmpeg ffmpeg(folder, "kill -9 $$\n");
    const auto killed = SoundSync::load(broken);
    ASSERT_FALSE(killed.has_value());
    // A process ended by a signal has no exit code, so -1 stands in for it; nothing was written,
    // so the message stops after the colon.
    EXPECT_EQ(killed.error(), MediaError::failed("ffmpeg failed (-1): "));
  }
  {
    // A movie without sound is refused as it is: ffmpeg is never started.
    std::filesystem::remove(folder / "arguments");
    const FakeFfmpeg ffmpeg(folder, "exit 0\n");
    const auto silent = SoundSync::load(kMedia + "frame_index_h264.mp4");
    ASSERT_FALSE(silent.has_value());
    EXPECT_EQ(silent.error(), MediaError::not_applicable("frame_index_h264.mp4 has no audio"));
    // The script writes this file before anything else, so its absence shows that it wasn't
    // started. The scripts of the blocks above left one behind, hence the removal first.
    EXPECT_FALSE(std::filesystem::exists(folder / "arguments"));
  }
  {
    // Without any ffmpeg the platform's failure stands. The search's fixed folders hold none here.
    if (is_executable("/usr/local/bin/ffmpeg") || is_executable("/opt/homebrew/bin/ffmpeg"))
      GTEST_SKIP() << "an ffmpeg in a fixed folder of the search";
    // Made and then deleted, so SV_ENGINE_FFMPEG names a file that doesn't exist, while PATH and
    // HOME lead to a folder without an ffmpeg. The old values return when the block ends.
    const FakeFfmpeg ffmpeg(folder, "exit 0\n");
    std::filesystem::remove(ffmpeg.path());
    const ScopedVariable path("PATH", folder.path().string());
    const ScopedVariable home("HOME", folder.path().string());
    const auto platform = SoundSync::load(broken);
    ASSERT_FALSE(platform.has_value());
    EXPECT_EQ(platform.error(), SoundSync::read_with_platform(broken).error());
  }
}

TEST(SoundSync, SpokenWordsReadFromAFileLineUp) {
  // A missing espeak-ng fails the test where CI is set and not empty, and skips it elsewhere, so
  // the check can't silently drop out there.
  const char* ci = std::getenv("CI");
  if (std::system("command -v espeak-ng > /dev/null 2>&1") != 0) {
    if (ci && *ci) FAIL() << "espeak-ng is needed for this test";
    GTEST_SKIP() << "espeak-ng is not installed";
  }
  testing_support::ScratchFolder folder("sound-sync");
  const std::filesystem::path speech = folder / "speech.wav";
  const std::string command = "espeak-ng -w '" + speech.string() +
                              "' 'The quick brown fox jumps over the lazy dog, and then it runs back home again "
                              "before the evening comes.' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Read at the file's own rate through the resampler.
  const auto spoken = SoundSync::load(speech);
  ASSERT_TRUE(spoken.has_value()) << spoken.error().text();
  EXPECT_EQ(spoken->name, "speech.wav");
  // Ties the resampled length to the file's stated duration, within 80 samples.
  EXPECT_NEAR(static_cast<double>(spoken->samples.size()) / kRate, spoken->duration, 0.01);
  // Binding the returned value to a const reference keeps it alive to the end of the test.
  const SoundSyncFit& fit = fit_of(match_recordings(*spoken, recording("camera.mov", later(spoken->samples, 0.7, 10))));
  EXPECT_NEAR(fit.offset, 0.7, 0.002);
}

}  // namespace
}  // namespace corvelin::sound_sync
