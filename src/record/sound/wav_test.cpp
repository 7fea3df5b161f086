#include "record/sound/wav.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/files/read_whole_file.h"

namespace corvelin::record::sound::wav {
namespace {

class WavFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() / ("corvelin-wav-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path path(const std::string& name) const { return folder_ / name; }
  std::vector<std::uint8_t> bytes_of(const std::filesystem::path& file) const {
    const auto text = read_whole_file(file);
    return {text->begin(), text->end()};
  }
  std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path(name);
  }

  std::filesystem::path folder_;
};

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

TEST_F(WavFiles, AnEmptyFileIsTheHeaderWithZeroSizes) {
  auto writer = WavWriter::create(path("empty.wav"), 48'000, 1);
  ASSERT_TRUE(writer);
  ASSERT_EQ(std::move(*writer).finish(48'000), 0u);
  const std::vector<std::uint8_t> expected = {
      'R', 'I', 'F', 'F', 50,   0,    0, 0, 'W',  'A',  'V',  'E', 'f', 'm', 't', ' ', 18, 0, 0, 0,  // RIFF, fmt size
      3,   0,   1,   0,   0x80, 0xBB, 0, 0, 0x00, 0xEE, 0x02, 0,   4,   0,   32,  0,   0,  0,  // float mono 48 kHz
      'f', 'a', 'c', 't', 4,    0,    0, 0, 0,    0,    0,    0,   'd', 'a', 't', 'a', 0,  0, 0, 0};
  EXPECT_EQ(bytes_of(path("empty.wav")), expected);
}

TEST_F(WavFiles, FinishFillsInTheSizesAndTheReaderGetsTheSamplesBack) {
  auto writer = WavWriter::create(path("tone.wav"), 48'000, 1);
  ASSERT_TRUE(writer);
  std::vector<float> samples(96'000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(std::sin(0.01 * i));
  samples[7] = std::numeric_limits<float>::quiet_NaN();
  // In pieces that don't line up with the write buffer.
  for (std::size_t at = 0; at < samples.size(); at += 1'001)
    ASSERT_TRUE(writer->write(std::span(samples).subspan(at, std::min<std::size_t>(1'001, samples.size() - at))));
  EXPECT_EQ(std::move(*writer).finish(48'000), 96'000u);

  const auto bytes = bytes_of(path("tone.wav"));
  EXPECT_EQ(bytes.size(), kHeaderBytes + 96'000 * 4);
  EXPECT_EQ(u32_at(bytes, 4), 96'000u * 4 + 50);
  EXPECT_EQ(u32_at(bytes, 46), 96'000u);
  EXPECT_EQ(u32_at(bytes, 54), 96'000u * 4);
  const auto read_back = read(path("tone.wav"));
  ASSERT_TRUE(read_back) << read_back.error().message;
  samples[7] = 0;  // a NaN is stored as 0
  EXPECT_EQ(read_back->samples, samples);
  EXPECT_EQ(read_back->rate, 48'000u);
  EXPECT_EQ(read_back->channels, 1u);
}

TEST_F(WavFiles, OnlyWholeFramesCount) {
  auto writer = WavWriter::create(path("odd.wav"), 44'100, 2);
  ASSERT_TRUE(writer);
  ASSERT_TRUE(writer->write(std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(writer->frames(), 2u);
  EXPECT_EQ(std::move(*writer).finish(44'100), 2u);
  const auto bytes = bytes_of(path("odd.wav"));
  EXPECT_EQ(u32_at(bytes, 54), 16u);  // 2 frames × 8 bytes, though 5 samples were written
  EXPECT_EQ(u32_at(bytes, 28), 44'100u * 8);
}

TEST_F(WavFiles, CreatingInAMissingFolderFails) {
  const auto writer = WavWriter::create(path("no/such/folder.wav"), 48'000, 2);
  ASSERT_FALSE(writer);
  EXPECT_EQ(writer.error().code, std::errc::no_such_file_or_directory);
}

// Files of chunks made by hand: id, size and body, with a pad byte after an odd body.
std::vector<std::uint8_t> chunk(const std::string& id, const std::vector<std::uint8_t>& body,
                                std::optional<std::uint32_t> claimed = std::nullopt) {
  std::vector<std::uint8_t> out(id.begin(), id.end());
  const std::uint32_t size = claimed.value_or(static_cast<std::uint32_t>(body.size()));
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(size >> s));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 && !claimed) out.push_back(0);
  return out;
}
std::vector<std::uint8_t> format_body(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                      std::size_t size = 16) {
  std::vector<std::uint8_t> out(size, 0);
  out[0] = static_cast<std::uint8_t>(tag);
  out[1] = static_cast<std::uint8_t>(tag >> 8);
  out[2] = static_cast<std::uint8_t>(channels);
  for (int s = 0; s < 32; s += 8) out[4 + s / 8] = static_cast<std::uint8_t>(rate >> s);
  if (size >= 16) {
    out[14] = static_cast<std::uint8_t>(bits);
    out[15] = static_cast<std::uint8_t>(bits >> 8);
  }
  return out;
}
std::vector<std::uint8_t> floats(const std::vector<float>& values) {
  std::vector<std::uint8_t> out;
  for (const float v : values) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(bits >> s));
  }
  return out;
}
std::vector<std::uint8_t> riff(const std::vector<std::vector<std::uint8_t>>& chunks) {
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
  return out;
}

TEST_F(WavFiles, TheReaderWalksChunksAndRefusesWhatIsNoFloatWav) {
  const auto fmt_float = chunk("fmt ", format_body(3, 2, 48'000, 32));
  auto with_tail = riff({fmt_float, chunk("data", floats({0.5f, -1}))});
  with_tail.insert(with_tail.end(), {1, 2, 3});  // a partial sample past the data chunk's end is no sample
  auto cut_data = riff({fmt_float, chunk("data", floats({0.25f, 0.75f}), 4'000'000'000u)});
  cut_data.push_back(9);  // a lone byte of a third sample
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::vector<float>> samples;  // else the message after the path
    std::string message;
  };
  const std::vector<Case> cases = {
      {"list-and-pad",
       riff({chunk("LIST", {'I', 'N', 'F', 'O', 'x'}), fmt_float, chunk("odd ", {7}),
             chunk("data", floats({0.5f, -0.5f}))}),
       std::vector<float>{0.5f, -0.5f}, ""},
      {"later-fmt-wins", riff({chunk("fmt ", format_body(1, 2, 48'000, 16)), fmt_float, chunk("data", floats({1}))}),
       std::vector<float>{1}, ""},
      {"short-fmt-skipped", riff({chunk("fmt ", format_body(1, 1, 8'000, 0, 14)), fmt_float, chunk("data", {})}),
       std::vector<float>{}, ""},
      {"trailing-bytes", with_tail, std::vector<float>{0.5f, -1}, ""},
      {"data-past-the-end", cut_data, std::vector<float>{0.25f, 0.75f}, ""},
      {"pcm16", riff({chunk("fmt ", format_body(1, 2, 44'100, 16)), chunk("data", {0, 0})}), std::nullopt,
       "format 1, 16 bits: only 32-bit float is read"},
      {"extensible", riff({chunk("fmt ", format_body(65534, 2, 48'000, 32, 40)), chunk("data", {})}), std::nullopt,
       "format 65534, 32 bits: only 32-bit float is read"},
      {"no-data", riff({fmt_float}), std::nullopt, "no data chunk"},
      {"ten-bytes", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A'}, std::nullopt, "not a WAV file"},
      {"not-riff",
       {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 0, 0, 0, 0, 0, 0, 0, 0},
       std::nullopt,
       "not a WAV file"},
      {"sixteen-bytes",
       {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '},
       std::nullopt,
       "no fmt chunk"},
      // The end of the file cuts the format chunk before its bits per sample.
      {"fmt-cut-short",
       [] {
         auto bytes = riff({chunk("fmt ", format_body(3, 2, 48'000, 32))});
         bytes.resize(bytes.size() - 4);
         return bytes;
       }(),
       std::nullopt, "no fmt chunk"},
      {"huge-chunk-before-fmt", riff({chunk("junk", {1, 2}, 0xFFFF'FFF0u), fmt_float, chunk("data", {})}), std::nullopt,
       "no fmt chunk"},
  };
  for (const Case& c : cases) {
    const auto file = write(std::string(c.name) + ".wav", c.bytes);
    const auto result = read(file);
    if (c.samples) {
      ASSERT_TRUE(result) << c.name << ": " << result.error().message;
      EXPECT_EQ(result->samples, *c.samples) << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().message, file.string() + ": " + c.message) << c.name;
      EXPECT_EQ(result.error().code, std::errc::illegal_byte_sequence) << c.name;
    }
  }
  const auto missing = read(path("missing.wav"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, std::errc::no_such_file_or_directory);
  EXPECT_EQ(missing.error().message.rfind(path("missing.wav").string() + ": ", 0), 0u);
}

}  // namespace
}  // namespace corvelin::record::sound::wav
