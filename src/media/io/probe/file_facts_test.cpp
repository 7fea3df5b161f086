/*
 * Builds visual sample entries byte by byte and checks the facts format_facts draws from them:
 * codec, depth, transfer function and range. The second test goes through the whole probe instead:
 * it overwrites the codec and depth inside a real ProRes movie, writes the patched copy to a
 * temporary file and asks whether alpha is reported.
 */
#include "media/io/probe/file_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "core/testing/checkout.h"
#include "media/io/probe/probe.h"
#include "media/io/testing/box_builder.h"

namespace corvelin::av::platform {
namespace {

using namespace quicktime::testing;

// A visual sample entry of `depth` with the given boxes after its fixed part.
quicktime::SampleDescription visual(std::string_view format, std::uint16_t depth, const ByteVector& boxes = {}) {
  // 74 zero bytes put the depth at offset 74; with the two bytes after it the fixed part is 78
  // bytes, and the boxes start there.
  ByteVector body(74, 0);
  put16(body, depth);
  put16(body, 0xFFFF);
  body.insert(body.end(), boxes.begin(), boxes.end());
  return {body, quicktime::fourcc(format)};
}

// Three 16-bit codes follow the kind: primaries, transfer, matrix. Only `nclx` has the range byte
// after them, so `range_byte` is dropped for other kinds.
ByteVector colr(std::string_view kind, std::uint16_t transfer, std::uint8_t range_byte = 0) {
  ByteVector b(kind.begin(), kind.end());
  put16(b, 1);
  put16(b, transfer);
  put16(b, 1);
  if (kind == "nclx") b.push_back(range_byte);
  return box("colr", b);
}

TEST(FormatFacts, DepthTransferFunctionAndRangeFromTheEntry) {
  // 0x80 sets the top bit of the range byte, which is the full-range flag; the remaining bits are
  // reserved.
  FormatFacts srgb = format_facts(visual("avc1", 24, colr("nclx", 13, 0x80)));
  EXPECT_EQ(srgb.codec, quicktime::fourcc("avc1"));
  EXPECT_EQ(srgb.depth, 24);
  EXPECT_EQ(srgb.transfer_function, "IEC_sRGB");
  EXPECT_EQ(srgb.full_range, true);
  EXPECT_EQ(srgb.contains_alpha, std::nullopt);

  const FormatFacts video_range = format_facts(visual("hvc1", 24, colr("nclx", 1, 0)));
  EXPECT_EQ(video_range.transfer_function, "ITU_R_709_2");
  EXPECT_EQ(video_range.full_range, false);
  // QuickTime's own colour atom states no range.
  EXPECT_EQ(format_facts(visual("apcn", 24, colr("nclc", 1))).full_range, std::nullopt);
  EXPECT_EQ(format_facts(visual("avc1", 24)).transfer_function, std::nullopt);
  // A 20-byte body ends before offset 74, so there is no depth to read.
  EXPECT_EQ(format_facts({ByteVector(20), quicktime::fourcc("avc1")}).depth, std::nullopt);
}

TEST(FormatFacts, AlphaOfDeepProResAndTheSrgbSourceEncoding) {
  const ByteVector prores = file_bytes(checkout::testdata().string() + "/media/frame_index_prores.mov");
  // The `- 1` leaves the literal's terminating null out of the search.
  const auto entry = static_cast<std::size_t>(
      std::search(prores.begin(), prores.end(), std::begin("apco"), std::end("apco") - 1) - prores.begin());
  // Alpha takes both the ap4h codec and depth 32: the other two cases each change one of them and
  // expect none.
  for (const auto& [format, depth, alpha] : {std::tuple{"ap4h", 32, true}, {"ap4h", 24, false}, {"apcn", 32, false}}) {
    ByteVector patched = prores;
    std::copy_n(format, 4, patched.begin() + static_cast<std::ptrdiff_t>(entry));
    // The entry's depth, 74 bytes into its body, which starts after the type.
    patched[entry + 4 + 74] = 0;
    // The depth is big-endian, so 24 or 32 goes in the second byte and the first is cleared.
    patched[entry + 4 + 75] = static_cast<std::uint8_t>(depth);
    TempFile file(patched);
    const auto probe = probe_audio_visual(file.path());
    ASSERT_TRUE(probe) << format;
    EXPECT_EQ(probe->has_alpha, alpha) << format << " " << depth;
  }
}

}  // namespace
}  // namespace corvelin::av::platform
