/*
 * Checks WaveformJob at each of its steps: measure turns blocks of sound into a list of peaks,
 * write stores that list as a JSON header beside a file of raw floats, read takes the pair back,
 * and run goes from a sound file to the stored pair. The measuring tests feed a scripted reader
 * and count what reaches a recording job context. The reading tests build the folder by hand, so
 * that header and peaks can disagree. Writing and running are checked by what is left on disk and
 * by reading it back.
 */
#include "media/analysis/waveform_job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/read_whole_file.h"
#include "core/testing/checkout.h"
#include "media/analysis/testing/scripted_sound.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/jobs/job_context.h"
#include "media/jobs/testing/recording_job_context.h"

namespace corvelin {
namespace {

using testing::RecordingJobContext;
using testing::scripted_reader;
using testing::sound_block;
using testing_support::ScratchFolder;

// n frames of one value on every channel.
std::vector<float> frames_of(std::size_t n, float value, std::size_t channels = 1) {
  // Samples are interleaved, so the list holds n * channels values: 10 frames of stereo are 20
  // floats.
  return std::vector<float>(n * channels, value);
}
// The first list is taken by value and extended, so calls can nest: joined(joined(a, b), c) lays
// three runs end to end in time.
std::vector<float> joined(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// At 1,000 frames a second and 100 peaks a second a bucket is 10 frames.
TEST(WaveformJob, MeasurePlacesBlocksInBuckets) {
  struct Case {
    const char* name;
    std::uint32_t channels;
    double duration;
    double start;
    std::vector<av::audio::AudioChunk> blocks;
    std::vector<float> peaks;
  };
  std::vector<float> left_silent;
  // Ten interleaved stereo frames, silent on the left and 0.5 on the right. Looking at the first
  // channel alone would give 0, and averaging the two 0.25, so the expected 0.5 can come from
  // neither.
  for (int f = 0; f < 10; ++f) left_silent.insert(left_silent.end(), {0.0f, 0.5f});
  // The numbers behind the less obvious cases: 10.005 s is 1000.5 buckets, rounded up to 1001. The
  // straddling block runs from 1.99 to 2.01, so its ten frames of 0.9 lie before the start at 2.0
  // and must not show. The block at 0.005 s covers frames 5 to 14, which touches buckets 0 and 1.
  // Fifty frames fill 5 buckets where 0.02 s promised 2. The block at 1e9 s would need about 1e11
  // buckets if the list grew to reach it, so it has to be dropped instead.
  const std::vector<Case> cases = {
      {"a duration with a fraction promises its last part too", 1, 10.005, 0, {}, std::vector<float>(1001, 0.0f)},
      {"samples past full scale either way give 1, a silent bucket 0",
       1,
       0.03,
       0,
       {sound_block(joined(joined(frames_of(10, 1.5f), frames_of(10, -1.5f)), frames_of(10, 0.0f)), 1, 0)},
       {1.0f, 1.0f, 0.0f}},
      {"a block straddling the range's start gives only its frames from the start",
       1,
       0.01,
       2.0,
       {sound_block(joined(frames_of(10, 0.9f), frames_of(10, 0.25f)), 1, 1.99)},
       {0.25f}},
      {"a block wholly before the start gives nothing",
       1,
       0.01,
       2.0,
       {sound_block(frames_of(10, 0.9f), 1, 0.5)},
       {0.0f}},
      {"the loudest channel decides", 2, 0.01, 0, {sound_block(left_silent, 2, 0)}, {0.5f}},
      {"a block starting inside a bucket fills it and the next",
       1,
       0.02,
       0,
       {sound_block(frames_of(10, 0.3f), 1, 0.005)},
       {0.3f, 0.3f}},
      {"more sound than promised grows the list",
       1,
       0.02,
       0,
       {sound_block(frames_of(50, 0.5f), 1, 0)},
       std::vector<float>(5, 0.5f)},
      {"a block without a time follows the one before",
       1,
       0.02,
       0,
       {sound_block(frames_of(10, 0.1f), 1, 0), sound_block(frames_of(10, 0.7f), 1, 0, false)},
       {0.1f, 0.7f}},
      {"a block at a time far past the sound adds nothing",
       1,
       0.02,
       0,
       {sound_block(frames_of(10, 0.5f), 1, 1e9), sound_block(frames_of(10, 0.5f), 1, -1e12)},
       {0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    av::audio::AudioReader reader = scripted_reader(1000, c.channels, c.duration, c.blocks);
    RecordingJobContext context;
    const auto peaks = WaveformJob::measure(reader, 100, context, c.start);
    // A failed measurement ends the whole test here, because the next line dereferences the
    // result; later cases then don't run.
    ASSERT_TRUE(peaks) << peaks.error().text();
    // Exact comparison works because each expected peak is the very float put in, its magnitude,
    // the limit 1 or 0.
    EXPECT_EQ(*peaks, c.peaks);
  }
}

// 130 blocks of 0.01 s make 1.3 s of sound, so checks fall at blocks 64 and 128 and the last two
// blocks bring none. The reader promises 1.28 s, which makes the reported fractions exact: 0.64 /
// 1.28 is 0.5 and 1.28 / 1.28 is 1.
TEST(WaveformJob, MeasureChecksEverySixtyFourthBlock) {
  std::vector<av::audio::AudioChunk> blocks;
  for (int b = 0; b < 130; ++b) blocks.push_back(sound_block(frames_of(10, 0.5f), 1, b * 0.01));

  RecordingJobContext context;
  av::audio::AudioReader reader = scripted_reader(1000, 1, 1.28, blocks);
  ASSERT_TRUE(WaveformJob::measure(reader, 100, context, 0));
  EXPECT_EQ(context.checks, 2);
  EXPECT_EQ(context.fractions, (std::vector<double>{0.5, 1.0}));

  // This context cancels at its first check. One check and no fraction recorded mean that
  // cancellation is asked about before progress is reported; the other order would leave 0.5 in
  // the list.
  RecordingJobContext cancelling(1);
  av::audio::AudioReader again = scripted_reader(1000, 1, 1.28, blocks);
  const auto cancelled = WaveformJob::measure(again, 100, cancelling, 0);
  ASSERT_FALSE(cancelled);
  EXPECT_EQ(cancelled.error(), cancellation_error());
  EXPECT_EQ(cancelling.checks, 1);
  EXPECT_TRUE(cancelling.fractions.empty());
}

// Zero and a negative rate give no bucket length at all, and 1001 peaks from 1,000 frames a second
// would leave less than one frame for a bucket. The refusal is an error with a text that repeats
// the rate asked for.
TEST(WaveformJob, MeasureRefusesRatesItCannotDraw) {
  for (const std::int64_t per_second : {std::int64_t{0}, std::int64_t{-5}, std::int64_t{1001}}) {
    SCOPED_TRACE(per_second);
    RecordingJobContext context;
    av::audio::AudioReader reader = scripted_reader(1000, 1, 1, {sound_block(frames_of(10, 0.5f), 1, 0)});
    const auto peaks = WaveformJob::measure(reader, per_second, context, 0);
    ASSERT_FALSE(peaks);
    EXPECT_EQ(peaks.error().text(),
              "The sound can't be drawn at " + std::to_string(per_second) + " peaks a second; 1 to 1000 are possible.");
  }
}

// The temporary stream closes at the end of the statement, so the bytes are in the file when the
// function returns. Binary mode keeps them as given on platforms that translate line ends.
void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The count comes as text and goes in unquoted, so a case can give a number that no real list
// could have.
std::string header_text(const std::string& count, const std::string& file) {
  return R"({"count":)" + count + R"(,"file":")" + file +
         R"(","format":"float32le","samplesPerSecond":100,"sourceChannels":2,"sourceSampleRate":48000.0,"version":1})";
}

// Four bytes of 0.5f, little-endian.
std::string halves(std::size_t n) {
  std::string out;
  // The length must be given: the literal starts with zero bytes, and a string made from the
  // pointer alone would end at the first one and add nothing.
  for (std::size_t i = 0; i < n; ++i) out += std::string("\x00\x00\x00\x3f", 4);
  return out;
}

TEST(WaveformJob, ReadTakesOnlyWhatTheHeaderAndFileBothHold) {
  struct Case {
    const char* name;
    std::string header;
    std::string peaks_name;  // where the peaks are written
    std::string bytes;
    std::optional<std::size_t> count;  // none: nothing read
  };
  // Ten peaks need 40 bytes, so 44 are enough and 36 are not. The huge count times 4 is 2 to the
  // 64th, which wraps to 0 in 64 bits, so a size check that multiplies first would let it pass.
  // The two dot cases use count 0 so that missing bytes can't be the reason for the refusal, and
  // the slash case has its file in place so that a missing file can't be.
  const std::vector<Case> cases = {
      {"count 10 beside 44 bytes: the last 4 ignored", header_text("10", "peaks.f32"), "peaks.f32", halves(11), 10},
      {"count 10 beside 36 bytes", header_text("10", "peaks.f32"), "peaks.f32", halves(9), std::nullopt},
      {"count 0 beside an empty file", header_text("0", "peaks.f32"), "peaks.f32", "", 0},
      {"a negative count", header_text("-1", "peaks.f32"), "peaks.f32", halves(2), std::nullopt},
      {"a count far past the file", header_text("4611686018427387904", "peaks.f32"), "peaks.f32", halves(2),
       std::nullopt},
      {"another plain name", header_text("2", "other.bin"), "other.bin", halves(2), 2},
      {"an empty name", header_text("2", ""), "peaks.f32", halves(2), std::nullopt},
      {"a dot", header_text("0", "."), "peaks.f32", "", std::nullopt},
      {"two dots", header_text("0", ".."), "peaks.f32", "", std::nullopt},
      {"a name with a slash", header_text("2", "sub/peaks.f32"), "sub/peaks.f32", halves(2), std::nullopt},
      {"a path out of the folder", header_text("2", "../peaks.f32"), "peaks.f32", halves(2), std::nullopt},
      {"no peaks file", header_text("2", "peaks.f32"), "missing.f32", halves(2), std::nullopt},
      {"a header without its version",
       R"({"count":2,"file":"peaks.f32","format":"float32le",)"
       R"("samplesPerSecond":100,"sourceChannels":2,"sourceSampleRate":48000.0})",
       "peaks.f32", halves(2), std::nullopt},
      {"a header that is not JSON", "{\"count\":2,", "peaks.f32", halves(2), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder folder("waveform-read");
    // The slash case writes its peaks in here, and an output stream doesn't create folders.
    std::filesystem::create_directories(folder.path() / "sub");
    write_bytes(folder / "waveform.json", c.header);
    write_bytes(folder / c.peaks_name, c.bytes);
    const std::optional<WaveformPeaks> read = WaveformJob::read(folder.path());
    // This asks whether a count is given, not whether it is zero: the case with count 0 goes on
    // and must read as a waveform with no peaks.
    if (!c.count) {
      EXPECT_FALSE(read);
      continue;
    }
    ASSERT_TRUE(read);
    EXPECT_EQ(read->peaks, std::vector<float>(*c.count, 0.5f));
    EXPECT_EQ(read->samples_per_second, 100);
  }
}

// The link's target holds exactly the 8 bytes that the header's 2 peaks need, so following it
// would succeed; the link itself has to be the reason for the refusal.
TEST(WaveformJob, ReadDoesNotFollowALinkAtThePeaksName) {
  const ScratchFolder outside("waveform-outside");
  write_bytes(outside / "peaks.f32", halves(2));
  const ScratchFolder folder("waveform-link");
  write_bytes(folder / "waveform.json", header_text("2", "peaks.f32"));
  std::filesystem::create_symlink(outside / "peaks.f32", folder / "peaks.f32");
  EXPECT_FALSE(WaveformJob::read(folder.path()));
}

TEST(WaveformJob, WritesTheHeaderAndLittleEndianPeaks) {
  const ScratchFolder folder("waveform-write");
  ASSERT_TRUE(WaveformJob::write(WaveformPeaks{{0.5f, 1.0f, 0.0f}, 100}, 2, folder.path(), 44'100));
  // In little-endian order 0.5f is 00 00 00 3f and 1.0f is 00 00 80 3f. The length 12 is given
  // because the text is full of zero bytes.
  EXPECT_EQ(*read_whole_file(folder / "peaks.f32"),
            std::string("\x00\x00\x00\x3f\x00\x00\x80\x3f\x00\x00\x00\x00", 12));
  // The whole text is compared, so spacing, key order and the missing final line end count too.
  // The rate is written without a fraction here, while header_text gives 48000.0, and read accepts
  // both.
  EXPECT_EQ(*read_whole_file(folder / "waveform.json"),
            "{\n  \"count\" : 3,\n  \"file\" : \"peaks.f32\",\n  \"format\" : \"float32le\",\n"
            "  \"samplesPerSecond\" : 100,\n  \"sourceChannels\" : 2,\n  \"sourceSampleRate\" : 44100,\n"
            "  \"version\" : 1\n}");
  EXPECT_EQ(WaveformJob::read(folder.path()), (WaveformPeaks{{0.5f, 1.0f, 0.0f}, 100}));

  // A folder that is gone fails the header, and the peaks are not tried.
  const std::filesystem::path gone = folder / "gone";
  const auto failed = WaveformJob::write(WaveformPeaks{{0.5f}, 100}, 2, gone, 44'100);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), std::make_error_code(std::errc::no_such_file_or_directory));
}

// sound_s24.wav: 50 ms of ffmpeg's 440 Hz sine (amplitude 1/8) spread to stereo at -3 dB, 48 kHz.
TEST(WaveformJob, RunsOverARealFile) {
  const ScratchFolder folder("waveform-run");
  RecordingJobContext context;
  const auto ran = WaveformJob::run(checkout::testdata().string() + "/media/sound_s24.wav", 100, folder.path(), context,
                                    std::nullopt);
  ASSERT_TRUE(ran) << ran.error().text();
  const std::optional<WaveformPeaks> read = WaveformJob::read(folder.path());
  ASSERT_TRUE(read);
  // 0.05 s at 100 peaks a second is 5 buckets. Each holds 4.4 periods of 440 Hz, so each one meets
  // the crest of the sine, and its peak is close to 0.125 * 0.7071, about 0.0884.
  ASSERT_EQ(read->peaks.size(), 5u);
  for (const float peak : read->peaks) EXPECT_NEAR(peak, 0.125 * std::sqrt(0.5), 0.001);
  // The comma is part of the search, which shows that the number ends there with no fraction.
  EXPECT_NE(read_whole_file(folder / "waveform.json")->find("\"sourceSampleRate\" : 48000,"), std::string::npos);

  const auto missing = WaveformJob::run(folder / "nothing.wav", 100, folder.path(), context, std::nullopt);
  EXPECT_FALSE(missing);
}

}  // namespace
}  // namespace corvelin
