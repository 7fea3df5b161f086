/*
 * Builds small WAV, AIFF and CAF files byte by byte and checks both the facts reported and the
 * samples decoded from them. read_all chains the two reader calls over a temporary file, so a
 * wrong data offset or layout shows up as wrong samples. The CAF writer is tested against exact
 * bytes and then read back through the same reader. Samples are compared exactly, which works
 * because the expected values are all exact in a float.
 */
#include "media/io/sound/pcm_container.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "core/files/file_descriptor.h"
#include "media/io/quicktime/atoms.h"
#include "media/io/testing/box_builder.h"
#include "media/sound/files/caf_file.h"
#include "media/sound/files/caf_writer.h"

namespace corvelin::av::audio {
namespace {

using quicktime::testing::ByteVector;
using quicktime::testing::concat;
using quicktime::testing::file_bytes;
using quicktime::testing::put16;
using quicktime::testing::put32;
using quicktime::testing::put64;
using quicktime::testing::TempFile;

// Appends the low `bytes` bytes of `v`, least significant first, as RIFF fields need; the AIFF and
// CAF builders use the big-endian put helpers.
void le(ByteVector& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
ByteVector text(std::string_view t) { return ByteVector(t.begin(), t.end()); }

// `size` overrides the length in the header without changing the body, which is how the cases
// state a size of 0 or one past the end. The pad byte of an odd body stays out of the size.
ByteVector wav_chunk(std::string_view id, const ByteVector& body, std::optional<std::uint32_t> size = {}) {
  ByteVector out = text(id);
  le(out, size.value_or(static_cast<std::uint32_t>(body.size())), 4);
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2) out.push_back(0);
  return out;
}
// With `sub_format` set, the tag written is 0xFFFE and `tag` is ignored. The sub-format lands at
// byte 24, so an `extensible_size` of 24 cuts it off and leaves the reader without a real tag.
ByteVector fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
               std::optional<std::uint16_t> sub_format = {}, std::size_t extensible_size = 40) {
  ByteVector b;
  le(b, sub_format ? 0xFFFE : tag, 2);
  le(b, channels, 2);
  le(b, rate, 4);
  // Byte rate and block size are filled in for a well-formed chunk; the reader works out the frame
  // size from bits and channels instead.
  le(b, rate * channels * bits / 8, 4);
  le(b, channels * bits / 8, 2);
  le(b, bits, 2);
  if (sub_format) {
    le(b, 22, 2);
    le(b, bits, 2);
    le(b, 3, 4);
    le(b, *sub_format, 2);
    b.resize(extensible_size, 0);
  }
  return wav_chunk("fmt ", b);
}
ByteVector wav(const ByteVector& chunks) {
  // The RIFF size stays 0 because the reader goes by the length of the file.
  return concat({text("RIFF"), ByteVector{0, 0, 0, 0}, text("WAVE"), chunks});
}

struct Read {
  Container container;
  std::vector<float> samples;
};
Read read_all(const ByteVector& bytes) {
  TempFile file(bytes);
  auto container = read_container(file.path());
  EXPECT_TRUE(container);
  Read read{*container, {}};
  if (const auto* facts = std::get_if<PcmFacts>(&read.container)) {
    // Reading frames needs a descriptor of its own, as read_container has closed the one it used.
    // The count is far above what these files hold, so the clamp returns all their frames.
    const FileDescriptor fd(::open(file.path().c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(read_frames(fd.get(), *facts, 0, 1 << 20, read.samples));
  }
  return read;
}

TEST(PcmContainer, WavLayouts) {
  ByteVector float_data;
  le(float_data, std::bit_cast<std::uint32_t>(0.5f), 4);
  struct Case {
    const char* name;
    ByteVector bytes;
    std::vector<float> samples;  // empty: not readable
  };
  // Integers divide by 2^(bits - 1), so full negative scale is exactly -1 while 0x7fff stops at
  // 32767/32768. The 3-byte LIST chunk also checks the pad byte: without skipping it, the reader
  // would miss the data chunk after it.
  const Case cases[] = {
      {"8-bit is offset", wav(concat({fmt(1, 1, 8000, 8), wav_chunk("data", {0x80, 0x00})})), {0.0f, -1.0f}},
      {"16-bit",
       wav(concat({fmt(1, 2, 8000, 16), wav_chunk("data", {0x00, 0x80, 0xff, 0x7f})})),
       {-1.0f, 32767 / 32768.0f}},
      {"24-bit", wav(concat({fmt(1, 1, 8000, 24), wav_chunk("data", {0xff, 0xff, 0x7f})})), {8388607 / 8388608.0f}},
      {"32-bit", wav(concat({fmt(1, 1, 8000, 32), wav_chunk("data", {0, 0, 0, 0xc0})})), {-0.5f}},
      {"float", wav(concat({fmt(3, 1, 8000, 32), wav_chunk("data", float_data)})), {0.5f}},
      {"extensible float", wav(concat({fmt(0, 1, 8000, 32, 3), wav_chunk("data", float_data)})), {0.5f}},
      {"extensible with a 24-byte fmt", wav(concat({fmt(0, 1, 8000, 32, 3, 24), wav_chunk("data", float_data)})), {}},
      {"data before fmt", wav(concat({wav_chunk("data", float_data), fmt(3, 1, 8000, 32)})), {}},
      {"data size 0 reads to the end",
       wav(concat({fmt(1, 1, 8000, 16), wav_chunk("LIST", {1, 2, 3}), wav_chunk("data", {0, 0x40, 0, 0xc0}, 0)})),
       {0.5f, -0.5f}},
      {"data size past the end", wav(concat({fmt(1, 1, 8000, 16), wav_chunk("data", {0, 0x40}, 1000)})), {0.5f}},
      {"no channels", wav(concat({fmt(1, 0, 8000, 16), wav_chunk("data", {0, 0})})), {}},
      {"257 channels", wav(concat({fmt(1, 257, 8000, 16), wav_chunk("data", {0, 0})})), {}},
      {"ADPCM", wav(concat({fmt(2, 1, 8000, 4), wav_chunk("data", {0, 0})})), {}},
      {"short", text("RIFF"), {}},
  };
  for (const Case& c : cases) {
    const Read read = read_all(c.bytes);
    if (c.samples.empty()) {
      EXPECT_TRUE(std::holds_alternative<NotReadable>(read.container)) << c.name;
    } else {
      EXPECT_EQ(read.samples, c.samples) << c.name;
    }
  }
  // A zero rate has its own result, apart from NotReadable, so it cannot sit in the table above.
  EXPECT_TRUE(
      std::holds_alternative<BadRate>(read_all(wav(concat({fmt(1, 1, 0, 16), wav_chunk("data", {0, 0})}))).container));
  const Read sixteen = read_all(wav(concat({fmt(1, 2, 44100, 16), wav_chunk("data", ByteVector(8))})));
  // The data starts at 12 + 24 + 8 = 44: RIFF header, fmt chunk with its header, data chunk
  // header. Eight bytes at 4 per frame make 2 frames.
  EXPECT_EQ(std::get<PcmFacts>(sixteen.container), (PcmFacts{{2, false, false, false}, 44100, 2, 44, 2, 12}));
}

// Builds a mono file at 8000 Hz; `compression` is written only for the AIFF-C form.
ByteVector aiff(bool compressed, std::string_view compression, std::uint16_t bits, const ByteVector& data) {
  ByteVector comm;
  put16(comm, 1);
  put32(comm, static_cast<std::uint32_t>(data.size() * 8 / bits));
  put16(comm, bits);
  // 8000 Hz as an 80-bit extended float: 8000 = 0x1F40 x 2^0, normalised.
  put16(comm, 16383 + 12);
  // 8000 has its top bit at bit 12, and the shift by 51 takes it to bit 63, where the format keeps
  // the integer bit.
  put64(comm, std::uint64_t{8000} << 51);
  // The two zero bytes are an empty compression name with its padding.
  if (compressed) comm = concat({comm, text(compression), ByteVector{0, 0}});
  ByteVector comm_chunk = concat({text("COMM"), {}});
  put32(comm_chunk, static_cast<std::uint32_t>(comm.size()));
  ByteVector ssnd = text("SSND");
  // The chunk size counts the offset and block size fields as well, both written as 0 below.
  put32(ssnd, static_cast<std::uint32_t>(data.size() + 8));
  put32(ssnd, 0);
  put32(ssnd, 0);
  ssnd.insert(ssnd.end(), data.begin(), data.end());
  return concat({text("FORM"), ByteVector(4), text(compressed ? "AIFC" : "AIFF"), comm_chunk, comm, ssnd});
}

TEST(PcmContainer, AiffAndAiffC) {
  // 8-bit AIFF is signed, so 0x80 is -1 and 0x40 is 64/128; read as WAV, the first would be 0.
  const Read signed_8 = read_all(aiff(false, "", 8, {0x80, 0x40}));
  EXPECT_EQ(signed_8.samples, (std::vector<float>{-1.0f, 0.5f}));
  EXPECT_EQ(std::get<PcmFacts>(signed_8.container).sample_rate, 8000);
  // "sowt" and "twos" hold the same value, 0x4000, in opposite byte orders.
  EXPECT_EQ(read_all(aiff(true, "sowt", 16, {0x00, 0x40})).samples, std::vector<float>{0.5f});
  EXPECT_EQ(read_all(aiff(true, "twos", 16, {0x40, 0x00})).samples, std::vector<float>{0.5f});
  EXPECT_TRUE(std::holds_alternative<NotReadable>(read_all(aiff(true, "ima4", 16, {0, 0})).container));
}

// A linear PCM CAF at 8000 Hz, mono, as its writers lay it out: the file's own format flags (1 float,
// 2 little-endian), then the data chunk with its edit count.
ByteVector caf(std::uint32_t file_flags, std::uint32_t bits, const ByteVector& data) {
  ByteVector desc = text("desc");
  put64(desc, 32);
  put64(desc, std::bit_cast<std::uint64_t>(8000.0));
  desc = concat({desc, text("lpcm")});
  put32(desc, file_flags);
  put32(desc, bits / 8);
  put32(desc, 1);
  put32(desc, 1);
  put32(desc, bits);
  ByteVector chunk = text("data");
  // The 4 extra bytes are the edit count written next.
  put64(chunk, data.size() + 4);
  put32(chunk, 0);
  return concat({text("caff"), ByteVector{0, 1, 0, 0}, desc, chunk, data});
}

TEST(PcmContainer, CafFlagsAreTheCoreAudioFlagsOfTheLayout) {
  ByteVector f64le, f32be;
  le(f64le, std::bit_cast<std::uint64_t>(0.5), 8);
  put32(f32be, std::bit_cast<std::uint32_t>(-0.5f));
  struct Case {
    const char* name;
    ByteVector bytes;
    std::uint32_t flags;  // 1 float, 2 big-endian, 4 signed integer, 8 packed
    float sample;
  };
  // The file's little-endian bit turns into the absence of the big-endian flag: file flags 2 give
  // 12, while 0 gives 14.
  const Case cases[] = {
      {"s16le", caf(2, 16, {0x00, 0x40}), 12, 0.5f},
      {"s24be", caf(0, 24, {0x40, 0x00, 0x00}), 14, 0.5f},
      {"f64le", caf(3, 64, f64le), 9, 0.5f},
      {"f32be", caf(1, 32, f32be), 11, -0.5f},
  };
  for (const Case& c : cases) {
    const Read read = read_all(c.bytes);
    ASSERT_TRUE(std::holds_alternative<PcmFacts>(read.container)) << c.name;
    EXPECT_EQ(std::get<PcmFacts>(read.container).flags, c.flags) << c.name;
    EXPECT_EQ(read.samples, std::vector<float>{c.sample}) << c.name;
  }
}

TEST(CafWriter, WrittenFinishedAndUnfinished) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("caf_writer_test_" + std::to_string(::getpid()) + ".caf");
  std::vector<float> frames(2000);
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = i % 2 ? -1.0f : 1.0f;
  // This NaN must come out as silence; sample 0 keeps the full-scale 1.0 for the clipping check.
  frames[2] = std::numeric_limits<float>::quiet_NaN();
  {
    auto writer = CafWriter::create(path, CafWriter::Format::Int16, 2, 48000);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write(frames));
    ASSERT_TRUE(writer->finish());
  }
  const ByteVector bytes = file_bytes(path);
  // The header takes 8 bytes for the file, 44 for desc, 12 for the data chunk header and 4 for the
  // edit count, 68 in all. 2000 samples of 2 bytes follow.
  ASSERT_EQ(bytes.size(), 68u + 4000);
  // finish has filled in the size: 0x0fa4 is 4004, the samples plus the edit count.
  EXPECT_EQ(ByteVector(bytes.begin() + 56, bytes.begin() + 64), (ByteVector{0, 0, 0, 0, 0, 0, 0x0f, 0xa4}));
  // 1.0 clips to 0x7fff, -1.0 is 0x8000, and the NaN is zero, all little-endian.
  EXPECT_EQ(ByteVector(bytes.begin() + 68, bytes.begin() + 74), (ByteVector{0xff, 0x7f, 0x00, 0x80, 0, 0}));
  Read read = read_all(bytes);
  ASSERT_EQ(read.samples.size(), 2000u);
  EXPECT_EQ(read.samples[1], -1.0f);
  EXPECT_EQ(std::get<PcmFacts>(read.container).flags, 12u);  // signed, packed, little-endian

  {
    auto writer = CafWriter::create(path, CafWriter::Format::Int24, 1, 44100);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->write(std::vector<float>{0.5f, 2.0f, -2.0f}));
  }  // never finished: the size stays open and the data reaches to the end
  const ByteVector open = file_bytes(path);
  // All ones is -1, the open size the reader takes as running to the end of the file.
  EXPECT_EQ(ByteVector(open.begin() + 56, open.begin() + 64), ByteVector(8, 0xff));
  EXPECT_EQ(read_all(open).samples, (std::vector<float>{0.5f, 8388607 / 8388608.0f, -1.0f}));
  std::filesystem::remove(path);

  // Keeps only the header and changes the format code, at 8 + 12 + 8 = 28. The result must name
  // that code even though no sound follows.
  ByteVector aac = ByteVector(open.begin(), open.begin() + 68);
  std::copy_n("aac ", 4, aac.begin() + 28);
  EXPECT_EQ(read_all(aac).container, Container{OtherFormat{quicktime::fourcc("aac ")}});
}

TEST(CafFile, WritesThroughTheSoundFileInterface) {
  const auto path = std::filesystem::temp_directory_path() / ("caf_file_test_" + std::to_string(::getpid()) + ".caf");
  auto writer = CafWriter::create(path, CafWriter::Format::Float32, 1, 48000);
  ASSERT_TRUE(writer);
  CafFile file(std::move(*writer));
  AudioFileWriting& sink = file;
  ASSERT_TRUE(sink.write(std::vector<float>{0.25f, -0.75f}));
  ASSERT_TRUE(sink.finish());
  // The file is already closed, so a second finish reports failure.
  EXPECT_FALSE(sink.finish());
  EXPECT_EQ(read_all(file_bytes(path)).samples, (std::vector<float>{0.25f, -0.75f}));
  std::filesystem::remove(path);
  // A folder that does not exist makes create fail, before there is a writer to use.
  EXPECT_FALSE(CafWriter::create("/nonexistent/folder/x.caf", CafWriter::Format::Int16, 1, 48000));
}

}  // namespace
}  // namespace corvelin::av::audio
