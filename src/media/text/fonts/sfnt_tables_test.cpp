/*
 * Checks the font file readers against small fonts built in memory. The cases cover lookups in
 * collections, truncated and lying files, the choice among name records, and interpolation of the
 * normal track. Damaged inputs are made by cutting or overstating well-formed ones, so that a
 * failure points to the damage alone.
 */
#include "media/text/fonts/sfnt_tables.h"

#include <gtest/gtest.h>

#include "media/text/testing/test_sfnt.h"

namespace corvelin::text::sfnt {
namespace {

using test_sfnt::ByteVector;

// The span borrows the vector's memory, so a temporary may be passed only when the result is used
// within the same expression.
Bytes bytes_of(const ByteVector& v) { return {v.data(), v.size()}; }

TEST(SfntTables, FindsTablesOfEachFaceOfACollection) {
  const auto file = test_sfnt::collection({{{"abcd", {1, 2}}}, {{"wxyz", {3}}, {"abcd", {4, 5, 6}}}});
  EXPECT_EQ(face_count(bytes_of(file)), 2u);
  const auto first = find_table(bytes_of(file), 0, tag("abcd"));
  const auto second = find_table(bytes_of(file), 1, tag("abcd"));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(ByteVector(first->begin(), first->end()), (ByteVector{1, 2}));
  EXPECT_EQ(ByteVector(second->begin(), second->end()), (ByteVector{4, 5, 6}));
  // A tag that exists just in the other face must not be found, and neither must a face index past
  // the count of 2.
  EXPECT_FALSE(find_table(bytes_of(file), 0, tag("wxyz")));
  EXPECT_FALSE(find_table(bytes_of(file), 2, tag("abcd")));
}

TEST(SfntTables, MalformedFilesReadAsNothing) {
  auto single = test_sfnt::face({{"abcd", {1, 2, 3, 4}}});
  EXPECT_EQ(face_count(bytes_of(single)), 1u);
  // Cuts the file at each length short of the full one; the lookup has to fail wherever the data
  // ends, in the header, the record or the table's bytes.
  for (std::size_t cut = 0; cut < single.size(); ++cut) {
    const ByteVector truncated(single.begin(), single.begin() + std::ptrdiff_t(cut));
    EXPECT_FALSE(find_table(bytes_of(truncated), 0, tag("abcd"))) << cut;
  }
  EXPECT_EQ(face_count(bytes_of(ByteVector{'w', 'O', 'F', 'F', 0, 0, 0, 0})), 0u);
  // A collection claiming a billion faces counts only those its header has room for.
  ByteVector absurd;
  test_sfnt::put_tag(absurd, "ttcf");
  test_sfnt::put32(absurd, 0x00010000);
  test_sfnt::put32(absurd, 1'000'000'000);
  test_sfnt::put32(absurd, 0xFFFFFFF0);
  // The 16 bytes hold a 12-byte header and one offset, so (16 - 12) / 4 = 1 face is counted. That
  // face's offset lies far past the end, so the lookup finds nothing.
  EXPECT_EQ(face_count(bytes_of(absurd)), 1u);
  EXPECT_FALSE(find_table(bytes_of(absurd), 0, tag("abcd")));
  // Keeps the tag and version, 8 bytes, and puts a count of 0 behind them.
  ByteVector empty_collection(absurd.begin(), absurd.begin() + 8);
  test_sfnt::put32(empty_collection, 0);
  EXPECT_EQ(face_count(bytes_of(empty_collection)), 0u);
}

TEST(SfntTables, NamePrefersEnglishThenTheFirstDecodableRecord) {
  using test_sfnt::utf16be;
  const ByteVector mac_roman{'C', 'a', 'f', 0x8E};  // "Café"
  struct Case {
    const char* label;
    std::vector<test_sfnt::NameRecord> records;
    std::string expected;
  };
  // Records give platform, encoding, language, name ID and bytes. The Macintosh record with
  // encoding 1 is one the reader does not decode, so the German text after it is chosen.
  const Case cases[] = {
      {"Windows English (UK) after French",
       {{3, 1, 0x040C, 4, utf16be(u"Fr")}, {3, 1, 0x0809, 4, utf16be(u"En")}},
       "En"},
      {"Macintosh English", {{3, 1, 0x0407, 4, utf16be(u"De")}, {1, 0, 0, 4, mac_roman}}, "Caf\xC3\xA9"},
      {"no English: the first", {{3, 1, 0x0407, 4, utf16be(u"De")}, {3, 1, 0x040C, 4, utf16be(u"Fr")}}, "De"},
      {"undecodable skipped", {{1, 1, 0, 4, {0x82, 0xA0}}, {3, 1, 0x0407, 4, utf16be(u"De")}}, "De"},
      {"other IDs ignored", {{3, 1, 0x0409, 1, utf16be(u"Family")}}, ""},
      {"astral and lone surrogates",
       {{3, 10, 0x0409, 4,
         utf16be(u"\U0001F600\xD800"
                 "a")}},
       "\xF0\x9F\x98\x80\xEF\xBF\xBD"
       "a"},
  };
  for (const auto& c : cases) {
    const auto table = test_sfnt::name_table(c.records);
    EXPECT_EQ(name_text(bytes_of(table), 4), c.expected) << c.label;
  }
  // Records whose strings run past the table are skipped, not read.
  auto table = test_sfnt::name_table({{3, 1, 0x0409, 4, utf16be(u"Long name")}});
  table.resize(table.size() - 4);
  EXPECT_EQ(name_text(bytes_of(table), 4), "");
}

TEST(SfntTables, NormalTrackInterpolatesBetweenSizes) {
  // Sizes 9, 12, 24 pt; the normal track (0) follows a tight one (-1).
  const auto trak = test_sfnt::trak_table({9, 12, 24}, {{-1, {-50, -60, -70}}, {0, {20, 10, -15}}});
  struct Case {
    double size, value;
  };
  // Sizes 6 and 72 lie outside the table and take the end values. Size 18 is halfway between 10
  // and -15, and -2.5 rounds away from zero to -3.
  const Case cases[] = {{6, 20}, {9, 20}, {10.5, 15}, {12, 10}, {18, -3}, {24, -15}, {72, -15}};
  for (const auto& c : cases) EXPECT_EQ(normal_track_value(bytes_of(trak), c.size), c.value) << c.size;

  EXPECT_EQ(normal_track_value(bytes_of(test_sfnt::trak_table({12}, {{1, {40}}})), 12), 0) << "no normal track";
  EXPECT_EQ(normal_track_value(bytes_of(test_sfnt::trak_table({}, {{0, {}}})), 12), 0) << "no sizes";
  auto cut = trak;
  cut.resize(cut.size() - 2);  // the normal track's last value is missing
  EXPECT_EQ(normal_track_value(bytes_of(cut), 72), 0);
}

}  // namespace
}  // namespace corvelin::text::sfnt
