/*
 * Checks `write_aligned` with sound whose frames carry their own number, so that the output shows
 * which source frame landed where and where silence went in. `numbered` makes that sound,
 * `origins` turns a written file back into frame numbers, and `run` spells out the expected list.
 * The second test makes the call fail before and after the temporary file is written, and looks at
 * what stays in the folder.
 */
#include "media/auphonic/write_aligned.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "media/auphonic/testing/generated_voice.h"
#include "media/auphonic/wav/testing/wav_bytes.h"
#include "media/auphonic/wav/wav_reader.h"

namespace corvelin::auphonic {
namespace {

namespace fs = std::filesystem;
using testing::file_bytes;
using testing::read_wav;
using testing::ScratchFolder;
using testing::write_wav;

constexpr std::uint32_t kRate = 44'100;

// Stereo frames that say where they came from: frame f is (f + 1, -(f + 1)) / 2^20, exact in 24 bits.
std::vector<float> numbered(std::size_t frames) {
  std::vector<float> out;
  for (std::size_t f = 0; f < frames; ++f) {
    // Counting from 1 keeps 0 free for silence. Number n is stored as 8n: scaling by 8388607 gives
    // 8n - n / 2^20, which rounds back to 8n for the at most 200000 frames used here.
    out.push_back(static_cast<float>(f + 1) / 1048576);
    out.push_back(-static_cast<float>(f + 1) / 1048576);
  }
  return out;
}

// Which result frame each written frame holds (0 for silence), read back through the reader.
std::vector<std::int64_t> origins(const std::vector<float>& stereo) {
  std::vector<std::int64_t> out;
  for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
    const auto f = static_cast<std::int64_t>(std::lround(stereo[i] * 1048576));
    // The right channel mirrors the left, so channels that were swapped or slipped by one sample
    // would be noticed.
    EXPECT_EQ(stereo[i + 1], -stereo[i]);
    out.push_back(f);
  }
  return out;
}

// `from` counts source frames from 0 while the list holds numbers from 1, hence the added 1:
// run(0, 576, 1424, 576) is 577 to 2000 followed by 576 zeros.
std::vector<std::int64_t> run(std::int64_t zeros_first, std::int64_t from, std::int64_t count,
                              std::int64_t zeros_after) {
  std::vector<std::int64_t> out(static_cast<std::size_t>(zeros_first), 0);
  for (std::int64_t i = 0; i < count; ++i) out.push_back(from + i + 1);
  out.insert(out.end(), static_cast<std::size_t>(zeros_after), 0);
  return out;
}

// Looks for the exact name `write_aligned` builds for a target called aligned.wav; the process id
// matches because the test calls it in its own process.
bool no_temporary_in(const fs::path& folder) {
  const std::string temporary = "aligned.tmp" + std::to_string(::getpid()) + ".wav";
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() == temporary) return false;
  return true;
}

TEST(WriteAligned, ShiftsCutsAndPadsToTheGivenLength) {
  struct Case {
    const char* name;
    std::size_t result_frames;
    std::int64_t shift;
    std::uint64_t frames;
    std::vector<std::int64_t> want;  // the result frame behind each written frame, 0 for silence
  };
  // Dropping 576 of 2000 frames leaves 1424, so 576 of silence follow. The 150000 frames of the
  // long result are read as 65536, 65536 and 18928, which takes the copy across block borders.
  const Case cases[] = {
      {"a positive shift drops the start and pads the end", 2'000, 576, 2'000, run(0, 576, 1'424, 576)},
      {"a negative shift puts silence first", 2'000, -100, 1'000, run(100, 0, 900, 0)},
      {"a shift past the result's end", 2'000, 5'000, 1'000, run(1'000, 0, 0, 0)},
      {"a negative shift longer than the file", 2'000, -5'000, 1'000, run(1'000, 0, 0, 0)},
      {"the most negative shift", 2'000, std::numeric_limits<std::int64_t>::min(), 10, run(10, 0, 0, 0)},
      {"a short result is padded", 500, 0, 1'000, run(0, 0, 500, 500)},
      {"a long result is cut", 200'000, 3, 150'000, run(0, 3, 150'000, 0)},
      {"nothing", 2'000, 0, 0, {}},
  };
  ScratchFolder scratch;
  const fs::path result = scratch.path / "result.wav";
  const fs::path aligned = scratch.path / "aligned.wav";
  // The output of one case is still there when the next one runs, so all but the first also
  // replace an existing file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(write_wav(result, numbered(c.result_frames), kRate, 2));
    const auto written = write_aligned(result, aligned, c.shift, c.frames);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_EQ(*written, c.frames);
    auto reader = WavReader::open(aligned);
    ASSERT_TRUE(reader) << reader.error().message;
    EXPECT_EQ(reader->sample_rate(), kRate);
    EXPECT_EQ(reader->channels(), 2);
    // The output has 24 bits because that is the writer's one format.
    EXPECT_EQ(reader->bits(), 24);
    EXPECT_EQ(origins(read_wav(aligned)), c.want);
    EXPECT_TRUE(no_temporary_in(scratch.path));
  }
}

TEST(WriteAligned, AFailureLeavesNoTemporaryAndThePreviousFileWhole) {
  ScratchFolder scratch;
  const fs::path result = scratch.path / "result.wav";
  ASSERT_TRUE(write_wav(result, numbered(100), kRate, 2));

  // A result that can't be read: the previous aligned file is left as it was.
  const fs::path aligned = scratch.path / "aligned.wav";
  ASSERT_TRUE(write_wav(aligned, numbered(7), kRate, 2));
  const std::vector<std::uint8_t> before = file_bytes(aligned);
  // Opening the source fails before a writer exists, so nothing in the folder is touched.
  EXPECT_FALSE(write_aligned(scratch.path / "missing.wav", aligned, 0, 100));
  EXPECT_EQ(file_bytes(aligned), before);

  // A target that can't be replaced (a folder holding a file): the rename fails after the whole file was written,
  // and that file goes.
  const fs::path taken = scratch.path / "taken" / "aligned.wav";
  // Makes a folder with the target's own name; a file can't be renamed onto a folder.
  fs::create_directories(taken);
  testing::write_file(taken / "keep", {1, 2, 3});
  const auto refused = write_aligned(result, taken, 0, 100);
  EXPECT_FALSE(refused);
  // The failed rename must leave the folder and its content alone.
  EXPECT_TRUE(fs::exists(taken / "keep"));
  EXPECT_TRUE(no_temporary_in(taken.parent_path()));
}

}  // namespace
}  // namespace corvelin::auphonic
