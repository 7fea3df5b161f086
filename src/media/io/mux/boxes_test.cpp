/*
 * Compares built boxes with expected bytes written out in hex, and takes whole tracks apart again
 * with the QuickTime atom reader to check their nesting and fields. The small builders are checked
 * byte for byte first, then the fixed-point values and the size limits, and last the track box in
 * its QuickTime and MP4 forms. The track tests start from a shared video or sound input, which
 * they change where needed, and walk down the result by box type. Offsets into a box body count
 * from its version byte, as size and type are already stripped.
 */
#include "media/io/mux/boxes.h"

#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "media/io/quicktime/atoms.h"
#include "media/io/seal/seal_full.h"

namespace corvelin::av::mux {
namespace {

using quicktime::be16;
using quicktime::be32;
using quicktime::fourcc;

// A space after every fourth byte makes each group read as one 32-bit field; a pair of 16-bit
// fields shares a group.
std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && i % 4 == 0) out += ' ';
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// A refused build fails the test without stopping it, and the empty box returned in its place
// keeps the error result from being dereferenced.
Bytes value(Result<Bytes, MediaError> r) {
  EXPECT_TRUE(r.has_value()) << (r.has_value() ? "" : r.error().text());
  return r.has_value() ? *r : Bytes{};
}

// The types of the boxes `bytes` splits into.
std::vector<std::string> types_of(std::span<const std::uint8_t> bytes) {
  std::vector<std::string> types;
  for (const quicktime::Atom& atom : quicktime::atoms(bytes)) {
    std::string type;
    // The type's first letter sits in the top byte, so the shifts run 24, 16, 8, 0.
    for (int shift = 24; shift >= 0; shift -= 8) type += static_cast<char>(atom.kind >> shift);
    types.push_back(type);
  }
  return types;
}

// The body of the box reached through `path` of types, starting inside `bytes`; empty if one is missing.
quicktime::Bytes body_at(quicktime::Bytes bytes, std::initializer_list<std::string_view> path) {
  // Each step searches the children of the box found before it and takes the first of that type.
  // The result is a view, so the built box must outlive it.
  for (const std::string_view type : path) {
    const auto children = quicktime::atoms(bytes);
    const quicktime::Atom* atom = quicktime::first_atom(children, type);
    if (atom == nullptr) return {};
    bytes = atom->body;
  }
  return bytes;
}

// The size field covers the whole box: two payload bytes make 0x0a, and the container of an 8-byte
// box and two loose bytes makes 8 + 8 + 2 = 0x12. Those loose bytes also show that a container
// copies its children without parsing them.
TEST(Boxes, SmallBoxesByteForByte) {
  const Bytes payload{0xAA, 0xBB};
  struct Case {
    const char* name;
    Bytes built;
    std::string expected;
  } cases[] = {
      {"empty bx", value(bx(fourcc("free"), {})), "00000008 66726565"},
      {"bx", value(bx(fourcc("free"), payload)), "0000000a 66726565 aabb"},
      {"full flags 0x0001", value(full(fourcc("vmhd"), 0, 0x0001, {})), "0000000c 766d6864 00000001"},
      {"full version and flags", value(full(fourcc("tfhd"), 1, 0xABCD, payload)), "0000000e 74666864 0100abcd aabb"},
      {"seal full", value(seal::full(fourcc("stts"), 1, payload)), "0000000e 73747473 01000000 aabb"},
      {"container", value(container(fourcc("moov"), std::vector<Bytes>{value(bx(fourcc("free"), {})), payload})),
       "00000012 6d6f6f76 00000008 66726565 aabb"},
      {"empty container", value(container(fourcc("edts"), {})), "00000008 65647473"},
      {"mdat small", value(mdat_header(100, false)), "0000006c 6d646174"},
      {"mdat large", value(mdat_header(100, true)), "00000001 6d646174 00000000 00000074"},
      {"mdat large past 4 GiB", value(mdat_header(0x1'0000'0000, true)), "00000001 6d646174 00000001 00000010"},
      {"tfhd", tfhd(7, 0x0102030405060708, 0x1234), "0000001c 74666864 00000011 00000007 01020304 05060708 00001234"},
      {"trex", trex(2, 1001, 4096, 0x01010000),
       "00000020 74726578 00000000 00000002 00000001 000003e9 00001000 01010000"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(c.built), c.expected) << c.name;
}

TEST(Boxes, MovieHeader) {
  // A creation time above the signed 32-bit range, 0xb2d05e00, shows that it is written unsigned.
  const Bytes box = mvhd(3'000'000'000u, 600, 1234, 3);
  // Stops the test on a wrong length, since the pieces below cut the box at fixed places: 32 + 12
  // + 36 + 28 = 108 bytes.
  ASSERT_EQ(box.size(), 108u);
  EXPECT_EQ(hex(std::span(box).first(32)), "0000006c 6d766864 00000000 b2d05e00 b2d05e00 00000258 000004d2 00010000");
  EXPECT_EQ(hex(std::span(box).subspan(32, 12)), "01000000 00000000 00000000");
  EXPECT_EQ(hex(std::span(box).subspan(44, 36)),
            "00010000 00000000 00000000 00000000 00010000 00000000 00000000 00000000 40000000");
  EXPECT_EQ(hex(std::span(box).subspan(80, 28)), "00000000 00000000 00000000 00000000 00000000 00000000 00000003");
}

TEST(Boxes, FixedPointAndMatrix) {
  // Besides exact values and halves, the table holds values far outside 32 bits, which clamp to
  // the nearer end, and NaN, which gives 0.
  struct Case {
    double value;
    std::int32_t fixed;
  } cases[] = {
      {1.0, 0x00010000},
      {-1.0, -0x00010000},
      {1920.0, 0x07800000},
      {0.5 / 65536.0, 1},  // half a unit goes away from zero
      {-0.5 / 65536.0, -1},
      {1e12, std::numeric_limits<std::int32_t>::max()},
      {-1e12, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed_16_16(c.value), c.fixed) << c.value;

  // A quarter turn with an offset.
  EXPECT_EQ(hex(matrix(quicktime::TrackTransform{0, 1, -1, 0, 1080, 0})),
            "00000000 00010000 00000000 ffff0000 00000000 00000000 04380000 00000000 40000000");
}

TEST(Boxes, RefusesA4GiBBoxInsteadOfAWrongSize) {
  // Payload lengths stand in for gigabytes of bytes: the size check comes first.
  EXPECT_EQ(*box_size(0xFFFF'FFF7), 0xFFFF'FFFFu);
  // The first length is the smallest refused, as 8 more makes 2^32. The last would wrap even in 64
  // bits, to 7, if the header were added before the comparison.
  for (const std::uint64_t length :
       {std::uint64_t{0xFFFF'FFF8}, std::uint64_t{0x1'0000'0000}, std::numeric_limits<std::uint64_t>::max()}) {
    const auto refused = box_size(length);
    ASSERT_FALSE(refused.has_value()) << length;
    EXPECT_EQ(refused.error(), MediaError::failed("a box of the movie is over 4 GB"));
  }
  EXPECT_FALSE(mdat_header(0xFFFF'FFF8, false).has_value());
  // The length the small form refuses fits the large one: 0xFFFFFFF8 + 16 = 0x100000008, split
  // over the last two groups.
  EXPECT_EQ(hex(value(mdat_header(0xFFFF'FFF8, true))), "00000001 6d646174 00000001 00000008");
  // Adding the 16 header bytes to this length gives exactly 2^64, one more than the 64-bit size
  // can hold.
  EXPECT_FALSE(mdat_header(std::numeric_limits<std::uint64_t>::max() - 15, true).has_value());
}

// A sample entry and one more table, as the muxer passes them.
const Bytes kEntry = value(bx(fourcc("avc1"), Bytes(4, 0x11)));
// The inputs below hold spans over this vector and the entry above, so both live at namespace
// scope and outlast each track built from them.
const std::vector<Bytes> kTables = {value(bx(fourcc("stts"), Bytes(8, 0)))};

TrackBoxInput video_input(MovieFileType type) {
  TrackBoxInput in;
  in.creation_time = 100;
  in.file_type = type;
  in.track_id = 1;
  in.media_time_scale = 30000;
  in.media_duration = 90090;
  in.track_duration = 1800;
  in.width = 1920;
  in.height = 1080;
  in.sample_entry = kEntry;
  in.sample_tables = kTables;
  return in;
}

// Starts from the video input, so creation time, durations, entry and tables stay the same and the
// sound cases can share the checks on them.
TrackBoxInput sound_input(MovieFileType type) {
  TrackBoxInput in = video_input(type);
  in.track_id = 2;
  in.sound = true;
  in.alternate_group = true;
  in.media_time_scale = 48000;
  in.width = in.height = 0;
  return in;
}

// Each case lists the expected children of trak and minf in order, so a missing, extra or moved
// box fails. The M4V case shows that a type other than QuickTime takes the MP4 forms.
TEST(Boxes, TrackBoxLayoutByFileKind) {
  struct Case {
    const char* name;
    TrackBoxInput input;
    std::vector<std::string> trak, minf;
    std::uint32_t tkhd_flags;
    std::string handler_name;
  } cases[] = {
      {"QuickTime video",
       video_input(MovieFileType::quick_time_movie),
       {"tkhd", "tapt", "mdia"},
       {"vmhd", "hdlr", "dinf", "stbl"},
       0x00000F,
       "Core Media Video"},
      {"QuickTime sound",
       sound_input(MovieFileType::quick_time_movie),
       {"tkhd", "mdia"},
       {"smhd", "hdlr", "dinf", "stbl"},
       0x00000F,
       "Core Media Audio"},
      {"MP4 video",
       video_input(MovieFileType::mpeg4),
       {"tkhd", "mdia"},
       {"vmhd", "dinf", "stbl"},
       0x000001,
       "Core Media Video"},
      {"MP4 sound",
       sound_input(MovieFileType::mpeg4),
       {"tkhd", "mdia"},
       {"smhd", "dinf", "stbl"},
       0x000001,
       "Core Media Audio"},
      {"M4V video",
       video_input(MovieFileType::apple_m4v),
       {"tkhd", "mdia"},
       {"vmhd", "dinf", "stbl"},
       0x000001,
       "Core Media Video"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto built = track_box(c.input);
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->duration, 1800u);
    const Bytes& trak = built->trak;
    ASSERT_EQ(types_of(trak), std::vector<std::string>{"trak"});
    // The size field must equal the number of bytes returned, or a reader would look for the next
    // box in the wrong place.
    ASSERT_EQ(be32(trak, 0), trak.size());
    const quicktime::Bytes body = body_at(trak, {"trak"});
    EXPECT_EQ(types_of(body), c.trak);
    EXPECT_EQ(types_of(body_at(body, {"mdia"})), (std::vector<std::string>{"mdhd", "hdlr", "minf"}));
    EXPECT_EQ(types_of(body_at(body, {"mdia", "minf"})), c.minf);
    EXPECT_EQ(types_of(body_at(body, {"mdia", "minf", "stbl"})), (std::vector<std::string>{"stsd", "stts"}));

    const quicktime::Bytes tkhd = body_at(body, {"tkhd"});
    // Version and flags take 4 bytes and the fields 80; the fixed offsets below rely on this
    // length.
    ASSERT_EQ(tkhd.size(), 84u);
    // The version is 0, so the first 32 bits equal the flags alone.
    EXPECT_EQ(be32(tkhd, 0), c.tkhd_flags);
    EXPECT_EQ(be32(tkhd, 4), 100u);
    EXPECT_EQ(be32(tkhd, 8), 100u);
    EXPECT_EQ(be32(tkhd, 12), c.input.track_id);
    EXPECT_EQ(be32(tkhd, 20), 1800u);
    EXPECT_EQ(be16(tkhd, 34), c.input.sound ? 1 : 0);       // alternate group
    EXPECT_EQ(be16(tkhd, 36), c.input.sound ? 0x0100 : 0);  // volume
    // The matrix fills bytes 40 to 75, so this is its first value and the one at 72 its last.
    EXPECT_EQ(be32(tkhd, 40), 0x00010000u);                 // identity matrix
    EXPECT_EQ(be32(tkhd, 72), 0x40000000u);
    EXPECT_EQ(be32(tkhd, 76), c.input.sound ? 0u : 0x07800000u);  // 1920 in 16.16
    EXPECT_EQ(be32(tkhd, 80), c.input.sound ? 0u : 0x04380000u);  // 1080

    EXPECT_EQ(hex(body_at(body, {"mdia", "mdhd"})),
              fmt::format("00000000 00000064 00000064 {:08x} 00015fea 55c40000", c.input.media_time_scale));
    // The stsd holds one entry, the caller's, unchanged.
    const quicktime::Bytes stsd = body_at(body, {"mdia", "minf", "stbl", "stsd"});
    EXPECT_EQ(hex(stsd), "00000000 00000001 " + hex(kEntry));

    const bool qt = c.input.file_type == MovieFileType::quick_time_movie;
    const std::string media_kind = c.input.sound ? "736f756e" : "76696465";
    const quicktime::Bytes handler = body_at(body, {"mdia", "hdlr"});
    // The sum comes to the name's length plus 25 in both forms: 4 bytes of version and flags, 20
    // of fields, and one for either the count or the closing zero. "Core Media Video" has 16
    // letters, giving 41.
    EXPECT_EQ(handler.size(), 12 + 21 + c.handler_name.size() - 8);
    if (qt) {
      // component type "mhlr", subtype, "appl", flags, mask, counted name
      EXPECT_EQ(hex(handler.first(24)), "00000000 6d686c72 " + media_kind + " 6170706c 00000000 00000000");
      EXPECT_EQ(handler[24], c.handler_name.size());
      EXPECT_EQ(std::string(handler.begin() + 25, handler.end()), c.handler_name);
    } else {
      EXPECT_EQ(hex(handler.first(24)), "00000000 00000000 " + media_kind + " 00000000 00000000 00000000");
      EXPECT_EQ(std::string(handler.begin() + 24, handler.end() - 1), c.handler_name);
      EXPECT_EQ(handler.back(), 0);
    }

    const quicktime::Bytes dinf = body_at(body, {"mdia", "minf", "dinf"});
    // The dref is 28 bytes, 0x1c: 12 of header with version and flags, 4 for the count and a
    // 12-byte entry. The forms differ in the entry's type alone.
    EXPECT_EQ(hex(dinf), qt ? "0000001c 64726566 00000000 00000001 0000000c 616c6973 00000001"
                            : "0000001c 64726566 00000000 00000001 0000000c 75726c20 00000001");
    if (c.input.sound) {
      EXPECT_EQ(hex(body_at(body, {"mdia", "minf", "smhd"})), "00000000 00000000");
    } else {
      // After the flags come four 16-bit values, the mode and three colours, so the second group
      // reads 0040 and 8000.
      EXPECT_EQ(hex(body_at(body, {"mdia", "minf", "vmhd"})),
                qt ? "00000001 00408000 80008000" : "00000001 00000000 00000000");
    }
  }
}

TEST(Boxes, QuickTimeDataHandlerAndAperture) {
  const auto built = track_box(video_input(MovieFileType::quick_time_movie));
  ASSERT_TRUE(built.has_value());
  const quicktime::Bytes body = body_at(built->trak, {"trak"});
  // This path goes through minf, so it finds the data handler and not the media handler that sits
  // directly under mdia.
  const quicktime::Bytes dhlr = body_at(body, {"mdia", "minf", "hdlr"});
  EXPECT_EQ(hex(dhlr.first(24)), "00000000 64686c72 616c6973 6170706c 00000000 00000000");
  EXPECT_EQ(dhlr.size(), 25u + 23u);  // "Core Media Data Handler", counted

  const quicktime::Bytes tapt = body_at(body, {"tapt"});
  // All three boxes carry the same size in 16.16, and each is 12 + 8 = 20 bytes, or 0x14.
  EXPECT_EQ(hex(tapt),
            "00000014 636c6566 00000000 07800000 04380000 "
            "00000014 70726f66 00000000 07800000 04380000 "
            "00000014 656e6f66 00000000 07800000 04380000");
}

TEST(Boxes, EditList) {
  TrackBoxInput in = sound_input(MovieFileType::mpeg4);
  // The second duration is 2^32 + 600, so its low 32 bits read 0x258, the same as the first
  // edit's. Two entries make the elst 12 + 4 + 2 * 12 = 40 bytes, or 0x28.
  in.edits = std::vector<EditEntry>{{600, -1}, {0x1'0000'0258, 1024}};
  const auto built = track_box(in);
  ASSERT_TRUE(built.has_value());
  const quicktime::Bytes body = body_at(built->trak, {"trak"});
  EXPECT_EQ(types_of(body), (std::vector<std::string>{"tkhd", "edts", "mdia"}));
  // An empty edit's media time is all ones; durations keep their low 32 bits; the rate is 1.
  EXPECT_EQ(hex(body_at(body, {"edts"})),
            "00000028 656c7374 00000000 00000002 00000258 ffffffff 00010000 00000258 00000400 00010000");

  // An empty list differs from none: the edts is still there, with a 16-byte elst that counts 0
  // entries.
  in.edits = std::vector<EditEntry>{};
  const auto empty = track_box(in);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(hex(body_at(body_at(empty->trak, {"trak"}), {"edts"})), "00000010 656c7374 00000000 00000000");
}

}  // namespace
}  // namespace corvelin::av::mux
