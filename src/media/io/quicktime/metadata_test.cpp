/*
 * Checks metadata parsing on boxes built in memory, first through parse_meta() alone and then
 * through Movie::parse(), where the movie's `meta`, the `udta` items and the gapless text come
 * together. The small builders below write the byte layouts the parser expects, so a change of
 * layout in the parser needs the same change here. Expected lists are compared whole, which also
 * checks the order of items and that rejected entries leave nothing behind.
 */
#include "media/io/quicktime/metadata.h"

#include <gtest/gtest.h>

#include "media/io/quicktime/movie.h"
#include "media/io/testing/box_builder.h"

namespace corvelin::av::quicktime {
namespace {

using namespace testing;

// The eight bytes ahead of the value match the `subspan(8)` in parse_meta(): the type, then a
// field the parser does not look at.
ByteVector data_atom(std::uint32_t type, const ByteVector& value) {
  ByteVector b;
  put32(b, type);
  put32(b, 0);
  return box("data", concat({b, value}));
}

ByteVector text(std::string_view s) { return {s.begin(), s.end()}; }

// Version and flags, the entry count, then for each name a size that includes its 8-byte header.
// The parser skips the "mdta" bytes, so they do not show up in the keys.
ByteVector keys(std::initializer_list<std::string_view> names) {
  ByteVector b = version_flags(0);
  put32(b, static_cast<std::uint32_t>(names.size()));
  for (std::string_view name : names) {
    put32(b, static_cast<std::uint32_t>(name.size() + 8));
    for (char c : std::string_view("mdta")) b.push_back(static_cast<std::uint8_t>(c));
    b.insert(b.end(), name.begin(), name.end());
  }
  return box("keys", b);
}

// An item box whose type is the 1-based key index `index`.
ByteVector indexed(std::uint32_t index, const ByteVector& body) {
  ByteVector b;
  put32(b, static_cast<std::uint32_t>(body.size() + 8));
  put32(b, index);
  return concat({b, body});
}

// Without a `keys` box, an ordinary entry is named by its type, with byte A9 turned into U+00A9,
// and a "----" entry by its `name` atom after four leading bytes. The last "----" entry has no
// `name` and must vanish although its `data` is readable.
TEST(ParseMeta, ItunesItemsWithOrWithoutVersionFlags) {
  const ByteVector ilst = box("ilst", {box("\xa9nam", {data_atom(1, text("abc"))}),
                                       box("----", {box("mean", text("\0\0\0\0com.apple.iTunes")),
                                                    box("name", concat({ByteVector(4), text("iTunSMPB")})),
                                                    data_atom(1, text(" 0 840 1CA D7E76"))}),
                                       box("----", {data_atom(1, text("nameless"))})});
  const std::vector<MetadataItem> expected{{"\u00a9nam", {std::string("abc")}, KeySpace::ITunes},
                                           {"iTunSMPB", {std::string(" 0 840 1CA D7E76")}, KeySpace::ITunes}};
  EXPECT_EQ(parse_meta(concat({box("hdlr", ByteVector(20)), ilst}), KeySpace::ITunes), expected);
  // The same children behind four bytes of version and flags have to give the same items, which
  // covers the second reading in parse_meta().
  EXPECT_EQ(parse_meta(concat({version_flags(0), box("hdlr", ByteVector(20)), ilst}), KeySpace::ITunes), expected);
  EXPECT_TRUE(parse_meta(box("hdlr", ByteVector(20)), KeySpace::ITunes).empty());
}

// Twelve `data` atoms go in and eight items come out. The three-byte integer and the one-byte
// float have no valid length, and the indices 0 and 4 lie outside the three names. The UTF-16
// value holds a surrogate pair, an x, a lone low surrogate that becomes U+FFFD, and an odd byte
// that is dropped.
TEST(ParseMeta, KeyedItemsAndDataTypes) {
  const ByteVector ilst =
      box("ilst", {indexed(1, concat({data_atom(1, text("a\xff")),
                                      data_atom(2, ByteVector{0xd8, 0x3d, 0xde, 0x00, 0, 'x', 0xdc, 0, 7})})),
                   indexed(2, concat({data_atom(21, {0xff, 0xfe}), data_atom(22, {0xff, 0xfe}),
                                      data_atom(21, {1, 2, 3}), data_atom(22, ByteVector(8, 0xff))})),
                   indexed(3, concat({data_atom(23, {0x3f, 0xc0, 0, 0}),
                                      data_atom(24, {0x40, 0x09, 0x21, 0xfb, 0x54, 0x44, 0x2d, 0x18}),
                                      data_atom(23, {0x3f}), data_atom(0x0100000d, {1, 2})})),
                   indexed(0, data_atom(1, text("index 0"))), indexed(4, data_atom(1, text("past the keys")))});
  const auto items = parse_meta(concat({box("hdlr", ByteVector(20)), keys({"com.example.text", "n", "f"}), ilst}),
                                KeySpace::QuickTimeMetadata);
  // FF FE is -2 as a signed and 65534 as an unsigned integer, but eight FF bytes give -1 even for
  // the unsigned type, since both are stored as int64. Type 0x0100000d keeps only its low 24 bits,
  // 13.
  const std::vector<MetadataItem> expected{
      {"com.example.text", {std::string("a\uFFFD")}, KeySpace::QuickTimeMetadata},
      {"com.example.text", {std::string("\U0001F600x\uFFFD")}, KeySpace::QuickTimeMetadata},
      {"n", {std::int64_t{-2}}, KeySpace::QuickTimeMetadata},
      {"n", {std::int64_t{65534}}, KeySpace::QuickTimeMetadata},
      {"n", {std::int64_t{-1}}, KeySpace::QuickTimeMetadata},
      {"f", {1.5}, KeySpace::QuickTimeMetadata},
      {"f", {3.141592653589793}, KeySpace::QuickTimeMetadata},
      {"f", {MetadataData{{1, 2}, 13}}, KeySpace::QuickTimeMetadata},
  };
  EXPECT_EQ(items, expected);
}

// A whole float keeps its ".0", so its text differs from that of an integer, and raw data has no
// text at all.
TEST(MetadataValue, StringValues) {
  EXPECT_EQ(MetadataValue{std::int64_t{-42}}.string_value(), "-42");
  EXPECT_EQ(MetadataValue{2.0}.string_value(), "2.0");
  EXPECT_EQ(MetadataValue{MetadataData{}}.string_value(), std::nullopt);
  EXPECT_EQ(latin1(ByteVector{'a', 0xa9, 0xff}), "a\u00a9\u00ff");
}

// Movie::parse() takes the body of `moov`, so the 8-byte box header is cut off. The children must
// include a readable `mvhd`, or there is no movie and value() throws.
Movie movie_with(std::initializer_list<ByteVector> children) {
  const ByteVector moov = box("moov", children);
  return Movie::parse(ByteVector(moov.begin() + 8, moov.end())).value();
}

// Places the text where Movie::gapless() looks for it: an iTunes item in the `meta` inside `udta`.
ByteVector smpb(std::string_view value) {
  return box("udta", {box("meta", {version_flags(0), box("hdlr", ByteVector(20)),
                                   box("ilst", {box("----", {box("name", concat({ByteVector(4), text("iTunSMPB")})),
                                                             data_atom(1, text(value))})})})});
}

// The fields are hexadecimal and the first is not used: 0x840 = 2112, 0x1CA = 458 and 0xD7E76 =
// 884342. With a known sample count, the duration is that count over 48000 rather than one worked
// out from the track's media duration.
TEST(MovieGapless, FromTheItunesItem) {
  const char* example = " 00000000 00000840 000001CA 00000000000D7E76";
  const Movie movie = movie_with({mvhd(600, 0), trak(1, "soun", "mp4a", 48000, 50112), smpb(example)});
  EXPECT_EQ(movie.gapless(), (Gapless{2112, 458, 884'342}));
  EXPECT_DOUBLE_EQ(movie.duration_seconds().value(), 884'342.0 / 48000);
  // In turn: only three fields, a letter that is no hex digit, an "0x" prefix, and seventeen
  // digits that do not fit in 64 bits. No track is needed, as gapless() reads the metadata alone.
  for (const char* bad : {" 0 840 1CA", " 0 840 1CG 5", " 0 0x840 1 5", " 0 840 1 10000000000000000"})
    EXPECT_EQ(movie_with({mvhd(600, 0), smpb(bad)}).gapless(), std::nullopt) << bad;
  // Signs are accepted, and leading zeros do not count as overflow, because the parser tests the
  // value and not the number of digits.
  EXPECT_EQ(movie_with({mvhd(600, 0), smpb("ff -1 +2 0000000000000000003")}).gapless(), (Gapless{-1, 2, 3}));
}

// The movie's `meta` comes first in the result although `udta` stands first in the file. The
// title's stored length of 5 leaves out the trailing zero byte, and `name` is ignored because its
// type does not start with A9.
TEST(MovieMetadata, MovieMetaThenUserData) {
  ByteVector title;
  put16(title, 5);
  put16(title, 0);
  title.insert(title.end(), {'T', 'i', 't', 'l', 'e', 0});
  // Claims nine bytes of text but holds one, so the item must be dropped instead of being cut
  // short.
  ByteVector too_long;
  put16(too_long, 9);
  put16(too_long, 0);
  too_long.push_back('x');
  const Movie movie = movie_with(
      {mvhd(600, 0),
       box("udta", {box("\xa9nam", title),
                    box("\xa9"
                        "day",
                        too_long),
                    box("name", text("ignored"))}),
       box("meta", {box("hdlr", ByteVector(20)), keys({"k"}), box("ilst", {indexed(1, data_atom(1, text("v")))})})});
  const std::vector<MetadataItem> expected{{"k", {std::string("v")}, KeySpace::QuickTimeMetadata},
                                           {"\u00a9nam", {std::string("Title")}, KeySpace::UserData}};
  EXPECT_EQ(movie.metadata, expected);
}

}  // namespace
}  // namespace corvelin::av::quicktime
