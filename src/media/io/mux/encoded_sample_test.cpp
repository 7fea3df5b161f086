/*
 * Checks what the copying and dismantling operations of a sample keep, share and let go. A small
 * fixed sample goes through retimed with a table of times that includes the ends of the 64-bit
 * range, then through duplicate and into_parts while a weak handle watches who still owns the
 * format record.
 */
#include "media/io/mux/encoded_sample.h"

#include <limits>

#include <gtest/gtest.h>

namespace corvelin::av {
namespace {

Time flicks(std::int64_t n) { return Time{n}; }

EncodedSample sample(Time presentation, Time decode) {
  PortableFormat record;
  record.name = "H.264";
  auto format = std::make_shared<const PortableFormat>(std::move(record));
  // Four bytes of length, holding 2, and then a unit of two bytes.
  return EncodedSample(SampleParts{{0, 0, 0, 2, 0x65, 0x88}, presentation, decode, flicks(100), true}, format);
}

TEST(EncodedSample, RetimedKeepsTheDistanceFromDecodeToPresentation) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // In "saturates" the distance is -10 and the new time is already the minimum, so the sum stays
  // there. In "far apart" the distance kMax - (-kMax) is cut to kMax, and 0 + kMax is kMax.
  struct Case {
    const char* name;
    Time presentation, decode, new_presentation, new_decode;
  } cases[] = {
      {"reordered", flicks(3000), flicks(1000), flicks(10000), flicks(8000)},
      {"in order", flicks(500), flicks(500), flicks(0), flicks(0)},
      {"decode after presentation", flicks(0), flicks(700), flicks(100), flicks(800)},
      {"saturates", flicks(0), flicks(-10), flicks(std::numeric_limits<std::int64_t>::min()),
       flicks(std::numeric_limits<std::int64_t>::min())},
      {"far apart", flicks(-kMax), flicks(kMax), flicks(0), flicks(kMax)},
  };
  for (const Case& c : cases) {
    const EncodedSample original = sample(c.presentation, c.decode);
    const EncodedSample moved = original.retimed(c.new_presentation, flicks(42));
    EXPECT_EQ(moved.presentation_time(), c.new_presentation) << c.name;
    EXPECT_EQ(moved.decode_time(), c.new_decode) << c.name;
    EXPECT_EQ(moved.duration(), flicks(42)) << c.name;
    EXPECT_TRUE(moved.is_key()) << c.name;
    EXPECT_EQ(moved.data(), original.data()) << c.name;
    // Compares handles, so both samples must hold the very same record, not an equal one.
    EXPECT_EQ(moved.portable_format(), original.portable_format()) << c.name;
    EXPECT_EQ(original.presentation_time(), c.presentation) << c.name;  // the original is untouched
  }
}

TEST(EncodedSample, DuplicateSharesTheFormatAndIntoPartsReleasesIt) {
  EncodedSample first = sample(flicks(20), flicks(10));
  EncodedSample copy = first.duplicate();
  EXPECT_EQ(copy.portable_format(), first.portable_format());
  // Different buffers: changing or freeing one sample's bytes can't reach the other's.
  EXPECT_NE(copy.data().data(), first.data().data());
  EXPECT_EQ(copy.data(), first.data());

  // A weak handle doesn't add to the count checked below.
  const std::weak_ptr<const PortableFormat> format = first.portable_format();
  const SampleParts parts = std::move(first).into_parts();
  EXPECT_EQ(parts, (SampleParts{{0, 0, 0, 2, 0x65, 0x88}, flicks(20), flicks(10), flicks(100), true}));
  EXPECT_EQ(format.use_count(), 1);  // only the copy holds it now
  EXPECT_EQ(std::get<EncodedFormat::Portable>(copy.format().value).format, format.lock());

  // A sample made without a format still has one to write from.
  EXPECT_EQ(*EncodedSample(SampleParts{}, nullptr).portable_format(), PortableFormat{});
}

}  // namespace
}  // namespace corvelin::av
