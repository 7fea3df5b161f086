/*
 * Checks the parsing of sample tables, the offsets derived from them and the appending of
 * fragments. The helpers assemble boxes byte by byte and `table_of` runs them through the real
 * atom reader and parser, so a test can declare counts that disagree with the data present. The
 * offset tests skip parsing and fill a `SampleTable` by hand to reach ranges a small file wouldn't
 * give.
 */
#include "media/io/quicktime/sample_table.h"

#include <gtest/gtest.h>

#include "media/io/testing/box_builder.h"

namespace corvelin::av::quicktime {
namespace {

using namespace testing;

// `values` are plain 32-bit words, so a three-field `stsc` entry takes three of them. `count` is
// written as given and not derived from `values`, which lets a box claim more entries than it
// holds.
ByteVector entries(std::string_view type, std::initializer_list<std::uint32_t> values, std::uint32_t count) {
  ByteVector b = version_flags(0);
  put32(b, count);
  for (std::uint32_t v : values) put32(b, v);
  return box(type, b);
}

// Here too the count is independent of the sizes, so a list can be declared shorter than it is or
// a constant size can go without one.
ByteVector stsz(std::uint32_t constant, std::initializer_list<std::uint32_t> sizes, std::uint32_t count) {
  ByteVector b = version_flags(0);
  put32(b, constant);
  put32(b, count);
  for (std::uint32_t v : sizes) put32(b, v);
  return box("stsz", b);
}

std::optional<SampleTable> table_of(std::initializer_list<ByteVector> boxes,
                                    std::optional<std::uint64_t> file_length = std::nullopt) {
  const ByteVector bytes = concat(boxes);
  return parse_samples(atoms(bytes), file_length);
}

TEST(ParseSamples, TimesDurationsOffsetsAndSync) {
  // The third `ctts` entry claims 9 samples where 2 are left and is cut to those; 0xffffff9c has
  // to come out as -100. In `stss`, 1 and 0 both become sample 0, and the repeat is kept.
  const auto table = table_of({stts({{3, 1024}, {2, 512}}), entries("ctts", {2, 100, 1, 0xffffff9c, 9, 7}, 3),
                               entries("stss", {1, 4, 0}, 3), stsz(4, {}, 5)});
  ASSERT_TRUE(table);
  EXPECT_EQ(table->times, (std::vector<std::int64_t>{0, 1024, 2048, 3072, 3584}));
  EXPECT_EQ(table->durations, (std::vector<std::uint64_t>{1024, 1024, 1024, 512, 512}));
  EXPECT_EQ(table->composition_offsets, (std::vector<std::int64_t>{100, 100, -100, 7, 7}));
  EXPECT_EQ(table->sync_samples, (std::vector<std::uint32_t>{0, 3, 0}));
  EXPECT_EQ(table->description_indexes, std::vector<std::uint32_t>(5, 0));
  EXPECT_EQ(table->constant_size, 4u);
  EXPECT_TRUE(table->sizes.empty());
  EXPECT_TRUE(table->chunks.empty());

  // An empty `stss` gives an empty list, a missing one gives none; the two mean opposite things.
  EXPECT_EQ(table_of({stts({{2, 1}}), entries("stss", {}, 0)})->sync_samples, std::vector<std::uint32_t>{});
  EXPECT_EQ(table_of({stts({{2, 1}})})->sync_samples, std::nullopt);
}

TEST(ParseSamples, ChunksFromSampleToChunkAndOffsets) {
  struct Case {
    const char* name;
    // Left empty in the case that has no offset table.
    ByteVector offsets;
    ByteVector stsc;
    std::uint32_t samples;
    std::vector<Chunk> chunks;
    std::vector<std::uint32_t> descriptions;
  };
  // Each sample lasts 1 unit. In the case without offsets, chunk 1 takes 2 samples with
  // description 0, then the open-ended second entry gives one sample per chunk description 2. In
  // the backwards case the first entry would run from chunk 2 to chunk 1, so only the second
  // places samples.
  const Case cases[] = {
      {"two per chunk",
       entries("stco", {100, 200, 300}, 3),
       entries("stsc", {1, 2, 1}, 1),
       5,
       {{100, 0, 2}, {200, 2, 2}, {300, 4, 1}},
       {0, 0, 0, 0, 0}},
      {"64-bit offsets and a second entry",
       [] {
         // Built by hand because `entries` writes 32-bit words and 2^40 needs 64 bits.
         ByteVector b = version_flags(0);
         put32(b, 2);
         put64(b, 1ull << 40);
         put64(b, 7);
         return box("co64", b);
       }(),
       entries("stsc", {1, 1, 1, 2, 3, 2}, 2),
       4,
       {{1ull << 40, 0, 1}, {7, 1, 3}},
       {0, 1, 1, 1}},
      // The chunk limit is the stored offset count + 1, even when fewer offsets fit in the box.
      {"limit from the entry count",
       entries("stco", {100}, 2),
       entries("stsc", {1, 1, 1}, 1),
       4,
       {{100, 0, 1}},
       {0, 0, 0, 0}},
      {"no offsets still assigns descriptions", {}, entries("stsc", {1, 2, 1, 2, 1, 3}, 2), 4, {}, {0, 0, 2, 2}},
      {"empty chunks at the cursor",
       entries("stco", {100, 200, 300}, 3),
       entries("stsc", {1, 1, 1, 2, 0, 1}, 2),
       1,
       {{100, 0, 1}},
       {0}},
      {"zero per chunk before the end",
       entries("stco", {100, 200, 300}, 3),
       entries("stsc", {1, 0, 1, 3, 2, 1}, 2),
       2,
       {{100, 0, 0}, {200, 0, 0}, {300, 0, 2}},
       {0, 0}},
      {"backwards entry does nothing",
       entries("stco", {100, 200}, 2),
       entries("stsc", {2, 1, 1, 1, 1, 1}, 2),
       2,
       {{100, 0, 1}, {200, 1, 1}},
       {0, 0}},
  };
  for (const Case& c : cases) {
    const auto table = table_of({stts({{c.samples, 1}}), c.offsets, c.stsc});
    ASSERT_TRUE(table) << c.name;
    EXPECT_EQ(table->chunks, c.chunks) << c.name;
    EXPECT_EQ(table->description_indexes, c.descriptions) << c.name;
  }
}

TEST(ParseSamples, MalformedTimeTablesGiveNone) {
  // Losing the last byte leaves room for one whole entry where two are declared. The box's own
  // size, whose lowest byte is at index 3, is lowered as well, so the box stays whole and only its
  // entry count is wrong.
  ByteVector cut = stts({{2, 1}, {3, 1}});
  cut.resize(cut.size() - 1);
  cut[3] -= 1;
  EXPECT_FALSE(table_of({}));
  EXPECT_FALSE(table_of({box("stts", ByteVector(7))}));
  EXPECT_FALSE(table_of({cut}));
  // No entries at all is valid and gives a table without samples.
  EXPECT_TRUE(table_of({stts({})}));
}

// A few bytes may declare billions of samples; only counts the file backs are believed.
TEST(ParseSamples, SampleCountsMustBeBackedByTheFile) {
  EXPECT_FALSE(table_of({stts({{0xffffffff, 1}, {0xffffffff, 1}})}));
  EXPECT_FALSE(table_of({stts({{(1u << 20) + 1, 1}})}));
  // Without `stsz` a sample counts as at least one byte, so 1000 bytes can't back 1001 samples.
  EXPECT_FALSE(table_of({stts({{1001, 1}})}, 1000));
  EXPECT_FALSE(table_of({stts({{3, 1}}), stsz(0, {1, 2}, 2)}));
  // Three sizes are stored but only two declared; the declared count wins and backs two samples.
  EXPECT_FALSE(table_of({stts({{3, 1}}), stsz(0, {1, 2, 3}, 2)}));
  EXPECT_EQ(table_of({stts({{3, 1}}), stsz(0, {1, 2, 3}, 3)})->sizes, (std::vector<std::uint32_t>{1, 2, 3}));
  // At 4 bytes a sample, 3,999,999 bytes back 999,999 samples, one short; the next line has
  // exactly enough.
  EXPECT_FALSE(table_of({stts({{1'000'000, 1}}), stsz(4, {}, 0)}, 3'999'999));
  EXPECT_TRUE(table_of({stts({{1'000'000, 1}}), stsz(4, {}, 0)}, 4'000'000));
}

TEST(SampleOffsets, FollowChunksAndSizes) {
  SampleTable table;
  // Only the length of `times` matters here: it caps the number of offsets at 5.
  table.times.assign(5, 0);
  table.constant_size = 4;
  table.chunks = {{1000, 0, 3}};
  EXPECT_EQ(table.sample_offsets(), (std::vector<std::uint64_t>{1000, 1004, 1008}));

  table.constant_size = 0;
  table.sizes = {10, 20, 30};  // the last two samples have no listed size
  // The empty chunk adds nothing. The last claims 9 samples but only 3 offsets remain: 2000, then
  // 2030 after size 30, then 2030 again because the missing size counts as 0.
  table.chunks = {{1000, 0, 2}, {5000, 2, 0}, {2000, 2, 9}};
  EXPECT_EQ(table.sample_offsets(), (std::vector<std::uint64_t>{1000, 1010, 2000, 2030, 2030}));

  table.chunks = {{7, 0xfffffffe, 0xffffffff}};  // the sample range saturates instead of wrapping
  EXPECT_EQ(table.sample_offsets(), (std::vector<std::uint64_t>{7}));
}

TEST(SampleTableAppend, ExpandsConstantSizesAndSyncListOnce) {
  SampleTable table = table_of({stts({{10, 512}}), stsz(4, {}, 10)}).value();
  TrackFragment fragment;
  fragment.durations = {100, 200};
  fragment.composition_offsets = {0, -3};
  fragment.sizes = {7, 9};
  // The first flag is false, which forces the list into being: 0 to 9 for the old samples, then 11
  // for the second new one.
  fragment.sync = {false, true};
  fragment.runs = {{5000, 0, 1}, {6000, 1, 1}};
  fragment.description_index = 2;
  // The ten samples end at 5120; the later start is used as given and leaves a gap.
  table.append(fragment, 9000);
  EXPECT_EQ(table.constant_size, 0u);
  std::vector<std::uint32_t> sizes(10, 4);
  sizes.insert(sizes.end(), {7, 9});
  EXPECT_EQ(table.sizes, sizes);
  std::vector<std::uint32_t> sync{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11};
  EXPECT_EQ(table.sync_samples, sync);
  EXPECT_EQ(table.times.back(), 9100);
  EXPECT_EQ(table.composition_offsets.back(), -3);
  EXPECT_EQ(table.description_indexes.back(), 2u);
  EXPECT_EQ(table.chunks, (std::vector<Chunk>{{5000, 10, 1}, {6000, 11, 1}}));

  // Without a size list the earlier samples count as size 0 and the fragment's sizes stay on its samples.
  SampleTable short_sizes = table_of({stts({{3, 1}})}).value();
  // With sync samples only, the list must stay absent.
  fragment.sync = {true, true};
  short_sizes.append(fragment, 3);
  EXPECT_EQ(short_sizes.sizes, (std::vector<std::uint32_t>{0, 0, 0, 7, 9}));
  EXPECT_EQ(short_sizes.sync_samples, std::nullopt);
}

}  // namespace
}  // namespace corvelin::av::quicktime
