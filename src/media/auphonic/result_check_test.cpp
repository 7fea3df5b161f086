#include "media/auphonic/result_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "media/auphonic/auphonic_texts.h"
#include "media/auphonic/testing/generated_voice.h"
#include "media/auphonic/wav/testing/wav_bytes.h"
#include "media/auphonic/write_aligned.h"

namespace corvelin::auphonic {
namespace {

namespace fs = std::filesystem;
using testing::bursts;
using testing::delayed;
using testing::ScratchFolder;
using testing::write_wav;

constexpr std::uint32_t kRate = 48'000;
constexpr std::size_t kSecond = kRate;

std::vector<float> silence(double seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * kRate)); }

std::vector<float> joined(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The sound with [from, to) seconds silenced.
std::vector<float> silenced(std::vector<float> mono, double from, double to) {
  const auto end = std::min(mono.size(), static_cast<std::size_t>(to * kRate));
  for (auto i = static_cast<std::size_t>(from * kRate); i < end; ++i) mono[i] = 0;
  return mono;
}

// Seconds of steady noise, each at its own level.
std::vector<float> levels(const std::vector<double>& per_second) {
  testing::Noise noise(7);
  std::vector<float> out;
  for (const double level : per_second)
    for (std::size_t i = 0; i < kSecond; ++i) out.push_back(static_cast<float>(level * noise.between(-1, 1)));
  return out;
}

TEST(Envelope, BinsAndSecondsKeepTheirPartialEnds) {
  struct Case {
    std::uint32_t rate;
    std::uint16_t channels;
    std::size_t frames;
    std::size_t bins;
    std::size_t seconds;
  };
  // 48049 frames: 1001 whole bins of 48 and one of a single sample; a second and one of 49 samples. Below 2 kHz
  // each sample is a bin of its own; 44.1 kHz has bins of 44 samples.
  const Case cases[] = {{48'000, 1, 48'049, 1002, 2},
                        {48'000, 2, 96'000, 2000, 2},
                        {44'100, 1, 44'100, 1003, 1},
                        {1'500, 1, 1'501, 1501, 2},
                        {48'000, 1, 0, 0, 0}};
  ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    // Every sample ±0.25 (stereo: both channels alike), so each bin's mean size and each second's RMS is 0.25
    // whatever its length.
    std::vector<float> samples;
    for (std::size_t f = 0; f < c.frames; ++f)
      for (int ch = 0; ch < c.channels; ++ch) samples.push_back(f % 2 == 0 ? 0.25F : -0.25F);
    const fs::path path = scratch.path / "sound.wav";
    ASSERT_TRUE(write_wav(path, samples, c.rate, c.channels));
    const auto outline = envelope(path);
    ASSERT_TRUE(outline) << outline.error().message;
    EXPECT_EQ(outline->frames, c.frames);
    ASSERT_EQ(outline->per_bin.size(), c.bins);
    ASSERT_EQ(outline->per_second.size(), c.seconds);
    for (const float v : outline->per_bin) ASSERT_NEAR(v, 0.25, 1e-6);
    for (const float v : outline->per_second) ASSERT_NEAR(v, 0.25, 1e-6);
  }
  EXPECT_FALSE(envelope(scratch.path / "missing.wav"));
}

// The two files of one case, written in a scratch folder.
struct Pair {
  ScratchFolder scratch;
  fs::path upload = scratch.path / "upload.wav";
  fs::path result = scratch.path / "result.wav";
  Pair(const std::vector<float>& sent, const std::vector<float>& back, std::uint32_t back_rate = kRate) {
    EXPECT_TRUE(write_wav(upload, sent));
    EXPECT_TRUE(write_wav(result, back, back_rate));
  }
};

TEST(CheckAligned, AResultThatKeptTheWaveformPasses) {
  struct Case {
    const char* name;
    std::vector<float> upload;
    std::vector<float> result;
    std::size_t windows;
    double lag;  // of every window
    std::int64_t length_difference;
  };
  const std::vector<float> loud = bursts(10, kRate);
  // Three loud seconds among quiet ones that fall below 3 % of the loudest.
  const std::vector<float> three = levels({0.3, 0.001, 0.2, 0.001, 0.001, 0.25, 0.001});
  // Ten seconds of rising level with the quietest four a few samples late: only the six loudest are measured.
  const std::vector<float> rising = levels({0.05, 0.06, 0.07, 0.08, 0.1, 0.12, 0.14, 0.16, 0.18, 0.2});
  std::vector<float> late_quiet = rising;
  for (std::size_t i = 5; i < 4 * kSecond; ++i) late_quiet[i] = rising[i - 5];
  // Eight equally loud seconds, the last two a few samples late: equals keep their time order, so the first six.
  std::vector<float> same_seconds;
  for (int i = 0; i < 8; ++i) same_seconds = joined(same_seconds, levels({0.2}));
  std::vector<float> late_end = same_seconds;
  for (std::size_t i = 6 * kSecond + 3; i < late_end.size(); ++i) late_end[i] = same_seconds[i - 3];
  std::vector<float> one_more = loud;
  one_more.push_back(0.1F);
  const Case cases[] = {
      {"identical", loud, loud, 6, 0, 0},
      {"three loud seconds", three, three, 3, 0, 0},
      {"the quietest seconds are not measured", rising, late_quiet, 6, 0, 0},
      {"equally loud seconds", same_seconds, late_end, 6, 0, 0},
      {"one sample longer", loud, one_more, 6, 0, 1},
      {"one sample late", loud, delayed(loud, 1), 6, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pair files(c.upload, c.result);
    const auto report = check(AuphonicPreset::Aligned, files.upload, files.result);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->method, "aligned");
    EXPECT_EQ(report->windows, std::vector<double>(c.windows, c.lag));
    EXPECT_EQ(report->shift_samples, 0);
    EXPECT_EQ(report->length_difference, c.length_difference);
    EXPECT_DOUBLE_EQ(report->worst_residual_ms, c.lag * 1000 / kRate);
    ASSERT_TRUE(report->correlation);
    EXPECT_GT(*report->correlation, 0.99);
  }
  const Pair same(loud, loud);
  const auto identical = check_aligned(same.upload, same.result);
  ASSERT_TRUE(identical);
  EXPECT_NEAR(*identical->correlation, 1, 1e-12);
  EXPECT_EQ(describe(*identical), "in sync to the sample over 6 windows, correlation 1.00");
}

TEST(CheckAligned, EqualCorrelationsKeepTheEarlierLag) {
  // One click in a quiet second against two clicks a sample either side: lags -1 and +1 correlate alike.
  std::vector<float> sent = silence(1);
  std::vector<float> back = silence(1);
  sent[1000] = 0.5F;
  back[999] = 0.5F;
  back[1001] = 0.5F;
  const Pair files(sent, back);
  const auto report = check_aligned(files.upload, files.result);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->windows, std::vector<double>{-1});
  EXPECT_NEAR(*report->correlation, std::sqrt(0.5), 1e-9);
}

TEST(CheckAligned, RefusalsSayWhy) {
  struct Case {
    const char* name;
    std::vector<float> upload;
    std::vector<float> result;
    std::uint32_t result_rate;
    std::string refusal;  // the whole sentence, or its start when it ends in "..."
  };
  const std::vector<float> loud = bursts(8, kRate);
  const std::vector<float> two_shorter(loud.begin(), loud.end() - 2);
  const Case cases[] = {
      {"another rate", loud, loud, 44'100, "Auphonic sent it back at 44100 Hz, not the 48000 Hz sent"},
      {"two samples shorter", loud, two_shorter, kRate,
       "Auphonic's result is 2 samples shorter than what was sent, so it isn't in sync"},
      {"a silent upload", silence(8), loud, kRate,
       "the file is silent, so there's nothing to check the result against"},
      // A loud second shorter than a tenth of a second can't be measured.
      {"too little sound", bursts(0.09, kRate), bursts(0.09, kRate), kRate,
       "too little sound to check the result against"},
      {"a rebuilt waveform", loud, bursts(8, kRate, 1, 99), kRate,
       "Auphonic's result doesn't match the original's waveform (correlation 0.0..."},
      {"three samples late", loud, delayed(loud, 3), kRate,
       "Auphonic's result is 3 samples out of sync in places, so it can't be mixed with the original"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pair files(c.upload, c.result, c.result_rate);
    const auto report = check(AuphonicPreset::Aligned, files.upload, files.result);
    ASSERT_FALSE(report);
    if (c.refusal.ends_with("...")) {
      EXPECT_TRUE(report.error().starts_with(c.refusal.substr(0, c.refusal.size() - 3))) << report.error();
      EXPECT_TRUE(
          report.error().ends_with("it looks re-synthesised, so use Studio Voice, which lines it up by the "
                                   "speech"))
          << report.error();
    } else {
      EXPECT_EQ(report.error(), c.refusal);
    }
  }
}

TEST(ResultChecks, UnreadableFilesAreRefusedWithTheReadersText) {
  ScratchFolder scratch;
  const fs::path good = scratch.path / "good.wav";
  ASSERT_TRUE(write_wav(good, bursts(3, kRate)));
  const fs::path text = scratch.put("text.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'T', 'E', 'X', 'T'});
  const fs::path missing = scratch.path / "missing.wav";
  for (const AuphonicPreset preset : {AuphonicPreset::Aligned, AuphonicPreset::StudioVoice}) {
    SCOPED_TRACE(std::string(word(preset)));
    const auto not_wav = check(preset, good, text);
    ASSERT_FALSE(not_wav);
    EXPECT_EQ(not_wav.error(), text.string() + ": not a WAV file");
    const auto gone = check(preset, missing, good);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), std::make_error_code(std::errc::no_such_file_or_directory).message());
  }
}

TEST(AlignResynthesised, ARebuiltVoiceIsLinedUpByItsSpeech) {
  struct Case {
    const char* name;
    std::vector<float> upload;
    std::vector<float> result;
    std::vector<double> windows;  // lags in bins
    std::int64_t shift;
    double worst;
    std::int64_t length_difference;
  };
  const auto each = [](std::size_t n, double lag) { return std::vector<double>(n, lag); };
  const std::vector<float> voice = bursts(30, kRate);
  const std::vector<float> rebuilt = bursts(30, kRate, 1, 42);
  // The last two windows are silent in the upload, so they are not counted: two failed of the eight left pass.
  const std::vector<float> quiet_end = silenced(voice, 24, 30);
  const std::vector<float> two_failed = silenced(silenced(quiet_end, 3, 6), 12, 15);
  // 10 ms late from the sixth window on: the upper median of five windows in time and five late is 10 ms.
  std::vector<float> late_half = voice;
  std::copy(voice.begin() + 15 * kSecond, voice.end() - 480, late_half.begin() + 15 * kSecond + 480);
  std::fill(late_half.begin() + 15 * kSecond, late_half.begin() + 15 * kSecond + 480, 0.0F);
  std::vector<double> half_and_half = each(5, 0);
  half_and_half.resize(10, 10);
  const Case cases[] = {
      {"identical", voice, voice, each(10, 0), 0, 0, 0},
      {"a new waveform over the same speech", voice, rebuilt, each(10, 0), 0, 0, 0},
      {"5 ms late", voice, delayed(rebuilt, 240), each(10, 5), 240, 0, 0},
      {"late from halfway", voice, late_half, half_and_half, 480, 10, 0},
      {"a tenth of a second longer", voice, joined(voice, std::vector<float>(4'800)), each(10, 0), 0, 0, 4'800},
      {"two of eight windows failed", quiet_end, two_failed, each(6, 0), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pair files(c.upload, c.result);
    const auto report = check(AuphonicPreset::StudioVoice, files.upload, files.result);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->method, "resynthesised");
    EXPECT_FALSE(report->correlation);
    EXPECT_EQ(report->windows, c.windows);
    EXPECT_EQ(report->shift_samples, c.shift);
    EXPECT_EQ(report->worst_residual_ms, c.worst);
    EXPECT_EQ(report->length_difference, c.length_difference);
  }
}

TEST(AlignResynthesised, RefusalsSayWhy) {
  struct Case {
    const char* name;
    std::vector<float> upload;
    std::vector<float> result;
    std::uint32_t result_rate;
    std::string refusal;
  };
  const std::vector<float> voice = bursts(30, kRate);
  // Late by 25 ms from 18 s on: the upper median of six windows in time and four late is still 0.
  std::vector<float> drifting = voice;
  std::copy(voice.begin() + 18 * kSecond, voice.end() - 1'200, drifting.begin() + 18 * kSecond + 1'200);
  std::fill(drifting.begin() + 18 * kSecond, drifting.begin() + 18 * kSecond + 1'200, 0.0F);
  const std::vector<float> three_failed = silenced(silenced(silenced(voice, 6, 9), 15, 18), 24, 27);
  const Case cases[] = {
      {"another rate", voice, voice, 44'100, "Auphonic sent it back at 44100 Hz, not the 48000 Hz sent"},
      {"4801 frames longer", voice, joined(voice, std::vector<float>(4'801)), kRate,
       "Auphonic's result is 0.10 s longer than what was sent"},
      {"a silent upload", silence(30), voice, kRate,
       "the file is silent, so there's no speech to line the result up by"},
      {"1.2 s of speech", bursts(1.2, kRate), bursts(1.2, kRate), kRate,
       "couldn't find speech in it to line Auphonic's result up by"},
      {"a silent result", voice, silence(30), kRate, "couldn't find speech in it to line Auphonic's result up by"},
      {"three of ten windows failed", voice, three_failed, kRate,
       "Auphonic's speech didn't follow the original's in 3 of 10 windows, so it can't be lined up"},
      {"drifting 25 ms", voice, drifting, kRate,
       "Studio Voice drifts 25 ms from the original in places (more than 20 ms), so it would look out of sync. Use "
       "Auphonic without Studio Voice, which stays in sync to the sample"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pair files(c.upload, c.result, c.result_rate);
    const auto report = check(AuphonicPreset::StudioVoice, files.upload, files.result);
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error(), c.refusal);
  }
}

// Spoken words at 48 kHz, or empty when espeak-ng is missing outside CI.
std::vector<float> spoken(const ScratchFolder& scratch) {
  const fs::path path = scratch.path / "spoken.wav";
  const std::string command = "espeak-ng -w '" + path.string() +
                              "' 'Every recording tells a story. The narrator reads the script slowly and "
                              "clearly, and then the editor trims the pauses between the sentences.' "
                              "> /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  auto reader = WavReader::open(path);
  if (!reader || reader->sample_rate() == 0) return {};
  const auto own = reader->read_mono(reader->frames());
  if (!own || own->empty()) return {};
  // Linear interpolation is plenty for an outline measured per millisecond.
  const double step = static_cast<double>(reader->sample_rate()) / kRate;
  std::vector<float> out(static_cast<std::size_t>(static_cast<double>(own->size() - 1) / step));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double at = static_cast<double>(i) * step;
    const auto j = static_cast<std::size_t>(at);
    const double t = at - static_cast<double>(j);
    out[i] = static_cast<float>((*own)[j] * (1 - t) + (*own)[std::min(j + 1, own->size() - 1)] * t);
  }
  // Below half of full scale a sample survives being written again unchanged, so the files compare exactly.
  float peak = 0;
  for (const float x : out) peak = std::max(peak, std::fabs(x));
  if (peak > 0)
    for (float& x : out) x *= 0.4F / peak;
  return out;
}

TEST(AlignResynthesised, SpeechTwelveMillisecondsLateIsMovedEarlier) {
  ScratchFolder scratch;
  const std::vector<float> speech = spoken(scratch);
  if (speech.empty()) {
    const char* ci = std::getenv("CI");
    if (ci != nullptr && *ci != 0) FAIL() << "espeak-ng is needed for this test";
    GTEST_SKIP() << "espeak-ng is not installed";
  }
  ASSERT_GT(speech.size(), 6 * kSecond);
  const Pair files(speech, delayed(speech, 576));
  const auto report = check(AuphonicPreset::StudioVoice, files.upload, files.result);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->shift_samples, 576);
  EXPECT_EQ(report->worst_residual_ms, 0);
  EXPECT_TRUE(describe(*report).starts_with("lined up 12.0 ms earlier, worst window 0.0 ms off")) << describe(*report);

  // The aligned file starts with the result's frame 576, which is the upload's first, and ends in 576 frames of
  // silence.
  const fs::path aligned = files.scratch.path / "aligned.wav";
  const auto written = write_aligned(files.result, aligned, report->shift_samples, speech.size());
  ASSERT_TRUE(written) << written.error().message;
  const std::vector<float> sent = testing::read_wav(files.upload);
  const std::vector<float> lined = testing::read_wav(aligned);
  ASSERT_EQ(lined.size(), sent.size());
  EXPECT_TRUE(std::equal(lined.begin(), lined.end() - 576, sent.begin()));
  EXPECT_TRUE(std::all_of(lined.end() - 576, lined.end(), [](float x) { return x == 0; }));
}

}  // namespace
}  // namespace corvelin::auphonic
