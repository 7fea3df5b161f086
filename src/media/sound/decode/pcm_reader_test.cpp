/*
 * Writes numbered frames to a temporary file and reads them back through PcmReader, so that each
 * decoded sample tells which file frame it came from. read_all() drains a reader until its end or
 * failure and gathers what the tests compare.
 */
#include "media/sound/decode/pcm_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace corvelin::av::audio::portable {
namespace {

namespace fs = std::filesystem;

// 16-bit little-endian stereo frames whose left sample is the frame's number and right its negation, after
// `skip` bytes of something else.
fs::path write_frames(const std::string& name, int skip, int frames) {
  // The process id keeps test processes running at the same time off each other's files.
  const fs::path path = fs::temp_directory_path() / (name + std::to_string(::getpid()));
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < skip; ++i) out.put('x');
  for (int f = 0; f < frames; ++f) {
    for (int value : {f, -f}) {
      out.put(static_cast<char>(value & 0xff));
      out.put(static_cast<char>((value >> 8) & 0xff));
    }
  }
  // Leaving the function destroys the stream, which flushes the frames before a reader opens the
  // path.
  return path;
}

struct Blocks {
  std::vector<std::int64_t> firsts;
  std::vector<int> lefts;  // frame numbers read back from the left channel
  std::string failure;
};

Blocks read_all(MediaReader& reader) {
  Blocks blocks;
  while (true) {
    MediaItem item = reader.next();
    if (std::holds_alternative<EndOfStream>(item)) break;
    if (auto* failure = std::get_if<std::string>(&item)) {
      blocks.failure = *failure;
      break;
    }
    const auto& block = std::get<MediaBlock>(item);
    blocks.firsts.push_back(block.first);
    for (std::size_t k = 0; k + 1 < block.samples.size(); k += 2) {
      EXPECT_EQ(block.samples[k], -block.samples[k + 1]);
      // Undoes the scaling of 16-bit samples to floats, where 6 is stored as 6 / 32768.
      blocks.lefts.push_back(static_cast<int>(block.samples[k] * 32768.0f));
    }
  }
  return blocks;
}

TEST(PcmReader, ReadsRunsFromTheAskedFrameAndEndsAtTheLastWholeFrame) {
  const PcmLayout s16{2, false, false, false};
  // Frames 0-9 after 6 bytes; the media runs are stored out of order and the last one claims more than is there.
  const fs::path path = write_frames("pcm_reader_runs", 6, 10);
  // From media frame 1, the first run gives file frames 6 and 7 at media 1 and 2, the second gives
  // 0 and 1 at media 3 and 4, the third is empty, and the last gives 8 and 9 at media 5 before the
  // file runs out.
  const std::vector<portable::Run> runs = {{6 + 4 * 5, 0, 3}, {6, 3, 2}, {6 + 4 * 0, -4, 0}, {6 + 4 * 8, 5, 100}};
  auto reader = PcmReader::open(path, runs, s16, 2, 1);
  ASSERT_TRUE(reader);
  const Blocks blocks = read_all(**reader);
  EXPECT_EQ(blocks.failure, "");
  EXPECT_EQ(blocks.firsts, (std::vector<std::int64_t>{1, 3, 5}));
  EXPECT_EQ(blocks.lefts, (std::vector<int>{6, 7, 0, 1, 8, 9}));
  fs::remove(path);
}

TEST(PcmReader, LongRunsComeInBlocksOfAtMost8192Frames) {
  const fs::path path = write_frames("pcm_reader_long", 0, 20'000);
  auto reader = PcmReader::open(path, {{0, 0, 20'000}}, PcmLayout{2, false, false, false}, 2, 0);
  ASSERT_TRUE(reader);
  const Blocks blocks = read_all(**reader);
  // 20,000 frames split into 8,192 + 8,192 + 3,616.
  EXPECT_EQ(blocks.firsts, (std::vector<std::int64_t>{0, 8'192, 16'384}));
  EXPECT_EQ(blocks.lefts.size(), 20'000u);
  fs::remove(path);
}

TEST(PcmReader, AMissingFileFailsWithTheSystemsMessage) {
  auto reader = PcmReader::open("/nonexistent/sound.raw", {}, PcmLayout{2, false, false, false}, 2, 0);
  ASSERT_FALSE(reader);
  EXPECT_EQ(reader.error(), "No such file or directory");
}

}  // namespace
}  // namespace corvelin::av::audio::portable
