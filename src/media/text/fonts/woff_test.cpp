/*
 * Tests the conversion of WOFF files to plain SFNT fonts, and the loading of font files from disk.
 * The woff() helper encodes tables into a WOFF file, and a Lies value makes chosen header or
 * directory fields disagree with the data. Well-formed files are checked down to the bytes of the
 * output; lying ones must be refused, without reserving the memory they claim to need. The last
 * test writes files to a temporary folder and reads them back.
 */
#include "woff/woff.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include <sys/resource.h>
#include <unistd.h>

#include "core/files/proc_files.h"
#include "media/text/testing/test_sfnt.h"

#if defined(__SANITIZE_ADDRESS__)
#define CORVELIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVELIN_ADDRESS_SANITIZER 1
#endif
#endif

namespace corvelin::text {
namespace {

using test_sfnt::ByteVector;
using test_sfnt::put16;
using test_sfnt::put32;
using test_sfnt::put_tag;

struct WoffTable {
  std::string tag;
  ByteVector bytes;
  bool compress = false;  // as encoders do, only when the stream comes out shorter
  std::uint32_t checksum = 0;
};

// Fields left at their defaults keep the written numbers true, apart from total_sfnt_size, which
// is then written as 0. The lies change just the numbers in the header and directory, not the
// table bytes.
struct Lies {
  std::int64_t length_delta = 0;
  std::uint32_t total_sfnt_size = 0;
  std::optional<std::uint32_t> orig_length;  // of the first table
  std::optional<std::uint32_t> comp_length;  // of the first table
  std::optional<std::uint32_t> offset;       // of the first table
  std::optional<std::uint16_t> table_count;
};

// Lets a test case state its one false field inside an expression, with the others at their
// defaults.
template <typename Change>
Lies lies(Change change) {
  Lies l;
  change(l);
  return l;
}

// compressBound gives the largest size the stream can have; compress2 then sets `size` to the real
// one, and the vector is cut to it.
ByteVector zlib_of(const ByteVector& bytes) {
  uLongf size = compressBound(uLong(bytes.size()));
  ByteVector out(size);
  compress2(out.data(), &size, bytes.data(), uLong(bytes.size()), 9);
  out.resize(size);
  return out;
}

ByteVector woff(const std::vector<WoffTable>& tables, const Lies& lies = {}) {
  std::vector<ByteVector> stored;
  for (const auto& t : tables) {
    auto packed = zlib_of(t.bytes);
    // Input that does not shrink is stored as it is, since equal stored and original lengths are
    // how WOFF marks an uncompressed table.
    stored.push_back(t.compress && packed.size() < t.bytes.size() ? std::move(packed) : t.bytes);
  }
  ByteVector out;
  put_tag(out, "wOFF");
  put32(out, 0x00010000);
  put32(out, 0);  // length, below
  put16(out, lies.table_count.value_or(std::uint16_t(tables.size())));
  put16(out, 0);
  put32(out, lies.total_sfnt_size);
  // Fills the rest of the 44-byte header, 24 bytes, with zeros.
  out.resize(44, 0);
  // Table data starts behind the header and one 20-byte record per table: at byte 64 for a single
  // table.
  std::uint32_t offset = 44 + 20 * std::uint32_t(tables.size());
  for (std::size_t i = 0; i < tables.size(); ++i) {
    put_tag(out, tables[i].tag);
    put32(out, i == 0 && lies.offset ? *lies.offset : offset);
    put32(out, i == 0 && lies.comp_length ? *lies.comp_length : std::uint32_t(stored[i].size()));
    put32(out, i == 0 && lies.orig_length ? *lies.orig_length : std::uint32_t(tables[i].bytes.size()));
    put32(out, tables[i].checksum);
    // Advances by the true stored size even when the first record lies, so the later records still
    // point at their own data.
    offset += std::uint32_t(stored[i].size());
  }
  for (const auto& s : stored) out.insert(out.end(), s.begin(), s.end());
  // The length is known only now, so it is written over the placeholder at bytes 8 to 11. The sum
  // is signed so that a delta of -1 works.
  const auto length = std::uint32_t(std::int64_t(out.size()) + lies.length_delta);
  out[8] = std::uint8_t(length >> 24), out[9] = std::uint8_t(length >> 16), out[10] = std::uint8_t(length >> 8);
  out[11] = std::uint8_t(length);
  return out;
}

// Reads without a range check, so tests first have to assert that the conversion gave a result
// long enough.
std::uint32_t u32_at(const ByteVector& b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}
std::uint16_t u16_at(const ByteVector& b, std::size_t at) { return std::uint16_t(b[at] << 8 | b[at + 1]); }

// The search range is 16 times the largest power of two not above the count, the selector is that
// power's exponent, and the shift is 16 times the count minus the range. Three tables give 32, 1
// and 48 - 32 = 16.
TEST(Woff, HeaderFieldsFollowTheTableCount) {
  struct Case {
    std::uint16_t count, search_range, entry_selector, range_shift;
  };
  for (const auto c :
       {Case{1, 16, 0, 0}, Case{2, 32, 1, 0}, Case{3, 32, 1, 16}, Case{4, 64, 2, 0}, Case{5, 64, 2, 16}}) {
    std::vector<WoffTable> tables;
    for (std::uint16_t i = 0; i < c.count; ++i) tables.push_back({"t00" + std::to_string(i), {std::uint8_t(i)}});
    const auto sfnt = woff::to_sfnt(woff(tables));
    ASSERT_TRUE(sfnt) << c.count;
    EXPECT_EQ(u32_at(*sfnt, 0), 0x00010000u);
    EXPECT_EQ(u16_at(*sfnt, 4), c.count);
    EXPECT_EQ(u16_at(*sfnt, 6), c.search_range) << c.count;
    EXPECT_EQ(u16_at(*sfnt, 8), c.entry_selector) << c.count;
    EXPECT_EQ(u16_at(*sfnt, 10), c.range_shift) << c.count;
  }
}

TEST(Woff, TablesAreLaidOutOnFourByteBoundariesInDirectoryOrder) {
  // Deliberately out of tag order: the directory keeps the WOFF file's order.
  const auto sfnt = woff::to_sfnt(woff({{"zzzz", {1, 2, 3, 4, 5}, false, 0xAABBCCDD}, {"aaaa", {6, 7, 8}, true, 7}}));
  ASSERT_TRUE(sfnt);
  // The 12-byte header and two 16-byte records end at byte 44. Five bytes are padded to 52 and
  // three to 56. The second table asks for compression, but three bytes do not get shorter and are
  // stored plain.
  const ByteVector expected_tail{1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 0};
  ASSERT_EQ(sfnt->size(), 56u);
  EXPECT_EQ(ByteVector(sfnt->begin() + 44, sfnt->end()), expected_tail);
  struct Record {
    const char* tag;
    std::uint32_t checksum, offset, length;
  };
  // The checksums are arbitrary numbers, so this also shows that they are carried over and not
  // computed anew.
  const Record records[] = {{"zzzz", 0xAABBCCDD, 44, 5}, {"aaaa", 7, 52, 3}};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t at = 12 + 16 * i;
    EXPECT_EQ(std::string(sfnt->begin() + at, sfnt->begin() + at + 4), records[i].tag);
    EXPECT_EQ(u32_at(*sfnt, at + 4), records[i].checksum);
    EXPECT_EQ(u32_at(*sfnt, at + 8), records[i].offset);
    EXPECT_EQ(u32_at(*sfnt, at + 12), records[i].length);
  }
}

TEST(Woff, CompressedAndEmptyTables) {
  ByteVector big(1000);
  // A repeating pattern shrinks well, so this table really takes the compressed path.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i % 7);
  const auto sfnt = woff::to_sfnt(woff({{"big ", big, true}, {"none", {}}, {"last", {9}}}));
  ASSERT_TRUE(sfnt);
  // Three records end the directory at 12 + 48 = 60. The 1000 bytes need no padding, so the next
  // two tables both start at 1060, and the single last byte is padded to 1064.
  EXPECT_EQ(ByteVector(sfnt->begin() + 60, sfnt->begin() + 1060), big);
  EXPECT_EQ(u32_at(*sfnt, 12 + 16 + 8), 1060u) << "the empty table starts where the next would";
  EXPECT_EQ(u32_at(*sfnt, 12 + 16 + 12), 0u);
  EXPECT_EQ(u32_at(*sfnt, 12 + 32 + 8), 1060u);
  EXPECT_EQ(sfnt->size(), 1064u);
}

TEST(Woff, RefusesWhatDoesNotConvert) {
  const ByteVector plain(100, 7);
  auto not_woff = woff({{"tabl", plain}});
  not_woff[0] = 'W';
  auto broken_stream = woff({{"tabl", plain, true}});
  // The stream starts at byte 64, behind the header and one record. Its first two bytes are the
  // zlib header, so this flips bits in the compressed data itself.
  broken_stream[44 + 20 + 3] ^= 0xFF;
  struct Case {
    const char* what;
    ByteVector data;
  };
  // The uncompressed file is 44 + 20 + 100 = 164 bytes long, so moving the table's offset from 64
  // to 65 makes it end one byte too far. With an empty table the file is 64 bytes, too short for
  // the second record that a count of 2 claims.
  const Case cases[] = {
      {"shorter than 20 bytes", ByteVector{'w', 'O', 'F', 'F', 0, 1, 0, 0}},
      {"another signature", not_woff},
      {"length one byte long", woff({{"tabl", plain}}, {lies([](Lies& l) { l.length_delta = 1; })})},
      {"length one byte short", woff({{"tabl", plain}}, {lies([](Lies& l) { l.length_delta = -1; })})},
      {"no tables", woff({}, {lies([](Lies& l) { l.table_count = 0; })})},
      {"a directory entry past the data", woff({{"tabl", {}}}, {lies([](Lies& l) { l.table_count = 2; })})},
      {"stored bytes past the data", woff({{"tabl", plain}}, {lies([](Lies& l) { l.offset = 65; })})},
      {"stored longer than the table", woff({{"tabl", plain}}, {lies([](Lies& l) { l.orig_length = 99; })})},
      {"inflates one byte too many", woff({{"tabl", plain, true}}, {lies([](Lies& l) { l.orig_length = 99; })})},
      {"inflates one byte too few", woff({{"tabl", plain, true}}, {lies([](Lies& l) { l.orig_length = 101; })})},
      {"a broken zlib stream", broken_stream},
      {"an empty zlib stream", woff({{"tabl", plain}}, {lies([](Lies& l) { l.comp_length = 0; })})},
  };
  for (const auto& c : cases) EXPECT_FALSE(woff::to_sfnt(c.data)) << c.what;
  // Shows that the refusals above come from the lies, not from something else in how these files
  // are built.
  EXPECT_TRUE(woff::to_sfnt(woff({{"tabl", plain, true}}))) << "the same file without the lie";
}

// The address space the process holds now, from /proc/self/status.
std::size_t mapped_bytes() { return proc_files::kilobytes_in("/proc/self/status", "VmSize:").value_or(0); }

// Meant for a child process, as in the EXPECT_EXIT below, because the limit stays in force for the
// whole process that sets it.
void limit_address_space(std::size_t bytes) {
  rlimit limit{};
  limit.rlim_cur = bytes;
  limit.rlim_max = RLIM_INFINITY;
  ::setrlimit(RLIMIT_AS, &limit);
}

TEST(Woff, LyingSizesReserveNothingLarge) {
#if defined(CORVELIN_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit this test could set";
#endif
  // A tiny file claiming a 4 GiB font and a 4 GiB table is refused within 256 MiB more address space.
  const ByteVector plain(100, 7);
  const auto lying = woff({{"tabl", plain, true}}, lies([](Lies& l) {
                            l.total_sfnt_size = 0xFFFFFFFF;
                            l.orig_length = 0xFFFFFFF0;
                          }));
  // The statement runs in a child process, so the limit does not reach the other tests. Exit code
  // 0 stands for a refusal and 1 for a conversion; a crash on a failed allocation would match
  // neither.
  EXPECT_EXIT(
      {
        limit_address_space(mapped_bytes() + (std::size_t(256) << 20));
        std::_Exit(woff::to_sfnt(lying) ? 1 : 0);
      },
      testing::ExitedWithCode(0), "");
  // A well-formed file still reserves what its header says.
  EXPECT_TRUE(woff::to_sfnt(woff({{"tabl", plain, true}}, lies([](Lies& l) { l.total_sfnt_size = 64; }))));
}

TEST(Woff, FontBytesConvertOnlyWoffFiles) {
  // The process ID in the name keeps test runs at the same time out of each other's files.
  const auto folder = std::filesystem::temp_directory_path() / ("corvelin-woff-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto write = [&](const char* name, const ByteVector& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the path is returned and read.
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return folder / name;
  };
  const ByteVector woff2{'w', 'O', 'F', '2', 0, 1, 0, 0, 9, 9};
  // The "wOF2" signature is not converted: the bytes come back unchanged.
  EXPECT_EQ(woff::font_bytes(write("a.woff2", woff2)), woff2);
  const auto woff1 = woff({{"tabl", {1, 2, 3, 4}}});
  EXPECT_EQ(woff::font_bytes(write("a.woff", woff1)), woff::to_sfnt(woff1));
  auto broken = woff1;
  // One byte less makes the length in the header one too large, so the conversion fails, and the
  // broken bytes are not returned in its place.
  broken.pop_back();
  EXPECT_FALSE(woff::font_bytes(write("broken.woff", broken)));
  EXPECT_FALSE(woff::font_bytes(folder / "missing.ttf"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace corvelin::text
