/*
 * Tests the audio normaliser at its two ends: the bytes of the peaks and loudness files, and the
 * fallback from the platform converter to ffmpeg. A shell script stands in for ffmpeg; it records
 * its arguments and then either supplies a prepared WAV or fails, so the tests can check the exact
 * command and whether it ran at all. Sources the converter must refuse are plain text files, and
 * the output goes into a separate asset folder that is searched for leftover temporaries.
 */
#include "assets/normalise/audio_normaliser.h"

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <regex>

#include <gtest/gtest.h>

#include "assets/normalise/testing/sound_fixture_test_support.h"
#include "core/files/read_whole_file.h"
#include "core/json/parse.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

TEST(PeaksFileTest, WrittenLittleEndianAndReadBackIgnoringATail) {
  ScratchFolder folder("peaks-file");
  const std::vector<float> peaks{0.0f, 0.5f, 1.0f};
  ASSERT_TRUE(AudioNormaliser::write_peaks(folder / "peaks.bin", peaks));
  // Three floats of four bytes each, lowest byte first: 0.5 is 0x3F000000 and 1.0 is 0x3F800000.
  // The length of 12 has to be given because the text is full of zero bytes.
  EXPECT_EQ(read_whole_file(folder / "peaks.bin").value_or(""), std::string("\0\0\0\0\0\0\0\x3f\0\0\x80\x3f", 12));
  const auto back = AudioNormaliser::read_peaks(folder / "peaks.bin", 100);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->peaks, peaks);

  // Two whole floats and two stray bytes. The rate of 25 differs from the default of 100, so the
  // check below proves that the caller's value is kept.
  std::ofstream(folder / "ten.bin", std::ios::binary) << std::string("\0\0\0\x3f\0\0\x80\x3f\x01\x02", 10);
  const auto ten = AudioNormaliser::read_peaks(folder / "ten.bin", 25);
  ASSERT_TRUE(ten);
  EXPECT_EQ(ten->peaks, (std::vector<float>{0.5f, 1.0f}));
  EXPECT_EQ(ten->peaks_per_second, 25);
  std::ofstream(folder / "three.bin", std::ios::binary) << "abc";
  // Fewer than four bytes is a valid file without peaks, whereas a file that isn't there is an
  // error.
  EXPECT_TRUE(AudioNormaliser::read_peaks(folder / "three.bin", 100).value().peaks.empty());
  EXPECT_FALSE(AudioNormaliser::read_peaks(folder / "missing.bin", 100));
}

TEST(LoudnessFileTest, NonFiniteValuesAreStoredAsTheSilenceFloor) {
  const double inf = std::numeric_limits<double>::infinity();
  const auto written =
      parse_bytes(AudioNormaliser::loudness_json(Loudness{-inf, std::numeric_limits<double>::quiet_NaN(), 4.5}));
  ASSERT_TRUE(written);
  const auto back = from_json<Loudness>(*written);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (Loudness{-144.0, -144.0, 4.5}));
  EXPECT_NE(AudioNormaliser::loudness_json(Loudness{-20, -1, 3}).find('\n'), std::string::npos);  // pretty
}

// An ffmpeg that records its arguments and either copies a prepared WAV to its last argument or fails.
fs::path fake_ffmpeg(const fs::path& folder, const fs::path& wav, bool fails) {
  const fs::path script = folder / "ffmpeg";
  std::ofstream out(script);
  // Writes one argument per line, so that their order and boundaries can be checked afterwards.
  // The file's existence also shows that the script ran.
  out << "#!/bin/sh\n"
      << "printf '%s\\n' \"$@\" > '" << (folder / "args.txt").string() << "'\n";
  if (fails) {
    out << "echo 'Invalid data found when processing input' >&2\nexit 1\n";
  } else {
    // The empty loop walks over all the arguments and leaves the variable holding the final one,
    // which is the output path in the normaliser's command.
    out << "for last; do :; done\ncp '" << wav.string() << "' \"$last\"\n";
  }
  // Closed before the script is used, so that its text is on disk; Linux also refuses to execute a
  // file that is still open for writing.
  out.close();
  ::chmod(script.c_str(), 0755);
  return script;
}

// Looks for the prefix of the temporary's name, directly in the folder. A search from position 0
// that must match at 0 is a starts-with test.
bool has_decoded_leftover(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind("decoded-", 0) == 0) return true;
  return false;
}

TEST(AudioNormaliserTest, FfmpegDecodesWhatTheConverterCannotAndLeavesNoTemporary) {
  ScratchFolder folder("audio-normaliser-ffmpeg");
  fs::create_directories(folder / "asset");
  // The prepared WAV sits outside the asset folder, so it can't be taken for a leftover temporary.
  const fs::path decoded = testing_assets::sine_wav(folder / "decoded.wav", 2, 48'000, 48'000);
  std::ofstream(folder / "odd.xyz") << "no sound the converter knows";
  const av::ffmpeg::FFmpeg ffmpeg{fake_ffmpeg(folder.path(), decoded, false)};

  const auto analysis = AudioNormaliser::normalise(folder / "odd.xyz", folder / "asset/normalised.wav", ffmpeg);
  ASSERT_TRUE(analysis) << analysis.error().to_string();
  // 48,000 frames at 48 kHz are one second, which makes 100 peaks. They must come from the
  // prepared WAV, as the source itself holds no sound.
  EXPECT_EQ(analysis->peaks.size(), 100u);
  EXPECT_TRUE(analysis->wrote_file);
  EXPECT_TRUE(fs::exists(folder / "asset/normalised.wav"));
  EXPECT_FALSE(has_decoded_leftover(folder / "asset"));

  const std::string args = read_whole_file(folder / "args.txt").value_or("");
  // Matches the whole command in order. A dot doesn't match a line break in this syntax, so each
  // wildcard stays within one argument, and the 36 characters are the identifier in the
  // temporary's name.
  const std::regex expected(
      "-y\n-v\nerror\n-protocol_whitelist\nfile\n-i\n.*/odd\\.xyz\n-vn\n-ar\n48000\n-c:a\npcm_f32le\n"
      ".*/asset/decoded-[0-9A-F-]{36}\\.wav\n");
  EXPECT_TRUE(std::regex_match(args, expected)) << args;
}

TEST(AudioNormaliserTest, FailureTexts) {
  ScratchFolder folder("audio-normaliser-fail");
  fs::create_directories(folder / "asset");
  std::ofstream(folder / "odd.xyz") << "no sound";
  // The WAV path is left empty because the failing script never copies anything.
  const av::ffmpeg::FFmpeg failing{fake_ffmpeg(folder.path(), {}, true)};

  // ffmpeg's refusal names the file and carries ffmpeg's words.
  const auto refused = AudioNormaliser::normalise(folder / "odd.xyz", folder / "asset/normalised.wav", failing);
  ASSERT_FALSE(refused);
  const std::string text = refused.error().to_string();
  EXPECT_EQ(text.rfind("Normalising failed: can't decode odd.xyz: ", 0), 0u) << text;
  EXPECT_NE(text.find("Invalid data found"), std::string::npos) << text;
  // The script fails before creating its output, so this also covers cleaning up a temporary that
  // never existed.
  EXPECT_FALSE(has_decoded_leftover(folder / "asset"));
  EXPECT_FALSE(fs::exists(folder / "asset/normalised.wav"));

  // Without ffmpeg, or analysing only, the converter's own words.
  for (const auto& [output, ffmpeg] :
       {std::pair{std::optional<fs::path>(folder / "asset/normalised.wav"), std::optional<av::ffmpeg::FFmpeg>()},
        std::pair{std::optional<fs::path>(), std::optional(failing)}}) {
    // The refused call above left its arguments behind. They are removed before each round so that
    // their absence afterwards proves that ffmpeg was not started.
    fs::remove(folder / "args.txt");
    const auto failed = AudioNormaliser::normalise(folder / "odd.xyz", output, ffmpeg);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(std::holds_alternative<AssetError::Normalise>(failed.error().value));
    EXPECT_EQ(failed.error().to_string().rfind("Normalising failed: can't decode odd.xyz: ", 0), 0u);
    EXPECT_FALSE(fs::exists(folder / "args.txt"));  // ffmpeg never ran
  }
}

// Silence is a successful analysis, not an error. The raw result keeps its non-finite loudness,
// and the floor appears only once the value is made storable. With no output path, nothing is
// written.
TEST(AudioNormaliserTest, SilenceMeasuresNoFiniteLoudness) {
  ScratchFolder folder("audio-normaliser-silence");
  const fs::path silent = testing_assets::sine_wav(folder / "silent.wav", 1, 48'000, 48'000, 0.0f);
  const auto analysis = AudioNormaliser::normalise(silent, std::nullopt, std::nullopt);
  ASSERT_TRUE(analysis) << analysis.error().to_string();
  EXPECT_FALSE(std::isfinite(analysis->loudness.integratedLUFS));
  EXPECT_EQ(AudioNormaliser::storable(analysis->loudness).integratedLUFS, -144.0);
  EXPECT_FALSE(analysis->wrote_file);
}

}  // namespace
}  // namespace corvelin
