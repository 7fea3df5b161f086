/*
 * Runs both probes and the whole-number helper over sample media and over copies whose header
 * bytes have been changed. A test loads a sample into memory, overwrites a few bytes at a known
 * offset, writes the result to a temporary file and probes that, so one H.264 movie stands in for
 * rotated, undecodable and alpha-carrying ones. The offsets come from the PNG and QuickTime
 * layouts, so they hold only while the samples keep those box versions and that order.
 */
#include "assets/files/platform/media_probe.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/testing/checkout.h"
#include "media/io/testing/box_builder.h"

namespace corvelin::media_probe::platform {
namespace {

using av::quicktime::testing::ByteVector;
using av::quicktime::testing::file_bytes;
using av::quicktime::testing::TempFile;

const std::string kMedia = checkout::testdata().string() + "/media/";

// Gives the offset of the first match. For a box type that is four bytes into the box, because a
// box's size comes before its type.
std::size_t find(const ByteVector& bytes, std::string_view what) {
  const auto at = std::search(bytes.begin(), bytes.end(), what.begin(), what.end());
  EXPECT_NE(at, bytes.end()) << what;
  return static_cast<std::size_t>(at - bytes.begin());
}

// Both PNG and QuickTime store numbers with the high byte first, so the shifts run 24, 16, 8, 0:
// 0x10000 is written as 00 01 00 00.
void put32_at(ByteVector& bytes, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

TEST(MediaProbeTest, Pictures) {
  const auto alpha = image(kMedia + "still_alpha.png");
  ASSERT_TRUE(alpha);
  EXPECT_TRUE(alpha->has_alpha);
  EXPECT_GE(alpha->width, 1);
  EXPECT_EQ(alpha->frame_count, 1u);
  const auto opaque = image(kMedia + "still.jpg");
  ASSERT_TRUE(opaque);
  EXPECT_FALSE(opaque->has_alpha);

  // A header whose width is 0 or 2^31, or a file too short to hold one, probes as nothing.
  const ByteVector png = file_bytes(kMedia + "still_alpha.png");
  // A PNG's width sits at byte 16, after the 8-byte signature and the header chunk's 4-byte length
  // and 4-byte type. The format's largest side is 2^31 - 1, so the second value is the first one
  // beyond it.
  for (const std::uint32_t width : {0u, 0x80000000u}) {
    ByteVector lying = png;
    put32_at(lying, 16, width);
    TempFile file(lying);
    EXPECT_FALSE(image(file.path())) << width;
  }
  // Five bytes end inside the 8-byte PNG signature.
  TempFile short_file(ByteVector(png.begin(), png.begin() + 5));
  EXPECT_FALSE(image(short_file.path()));
  EXPECT_FALSE(image("/nonexistent/picture.png"));
}

TEST(MediaProbeTest, MoviesRotatedUndecodableAndWithAlpha) {
  const ByteVector h264 = file_bytes(kMedia + "frame_index_h264.mp4");
  const auto plain = video(kMedia + "frame_index_h264.mp4");
  ASSERT_TRUE(plain) << plain.error().to_string();
  EXPECT_TRUE(plain->has_video);
  EXPECT_GT(plain->duration, 0);
  EXPECT_TRUE(plain->frame_rate);
  EXPECT_EQ(plain->codec, std::nullopt);
  EXPECT_FALSE(plain->has_alpha);

  // A quarter turn in the track header swaps the displayed sides.
  ByteVector rotated = h264;
  // Skips the four letters of the type, then the 40 bytes that precede the matrix in a version 0
  // track header.
  const std::size_t matrix = find(rotated, "tkhd") + 4 + 40;
  // Entries 0, 1, 3 and 4 are the matrix's 2 by 2 part in 16.16 fixed point, so 0x10000 is 1 and
  // 0xFFFF0000 is -1. Together they send (x, y) to (-y, x), a quarter turn.
  for (const auto& [i, v] : {std::pair{0, 0u}, {1, 0x10000u}, {3, 0xFFFF0000u}, {4, 0u}})
    put32_at(rotated, matrix + 4 * i, v);
  TempFile turned(rotated);
  const auto portrait = video(turned.path());
  ASSERT_TRUE(portrait);
  EXPECT_EQ(portrait->width, plain->height);
  EXPECT_EQ(portrait->height, plain->width);

  // The sample entry's type, then its depth 78 bytes further on.
  const std::size_t entry = find(h264, "stsd") + 16;
  // The 16 bytes skipped are the box's type, its version and flags, the entry count and the
  // entry's size. Checking for the sample's real code here stops the test before a patch lands in
  // the wrong place.
  ASSERT_EQ(std::string(h264.begin() + static_cast<std::ptrdiff_t>(entry),
                        h264.begin() + static_cast<std::ptrdiff_t>(entry) + 4),
            "avc1");
  // The new code is as long as the old one, so box sizes and sample offsets stay true and the
  // movie still opens.
  ByteVector unknown = h264;
  std::copy_n("xyz1", 4, unknown.begin() + static_cast<std::ptrdiff_t>(entry));
  TempFile undecodable(unknown);
  const auto odd = video(undecodable.path());
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->codec, "xyz1");

  // Only the sample entry changes while the frames stay H.264, so the alpha answer has to come
  // from the described depth. A depth of 32 is stored as 00 20 and one of 24 as 00 18.
  for (const auto& [depth, alpha] : {std::pair{32u, true}, {24u, false}}) {
    ByteVector prores = h264;
    std::copy_n("ap4h", 4, prores.begin() + static_cast<std::ptrdiff_t>(entry));
    prores[entry + 78] = static_cast<std::uint8_t>(depth >> 8);
    prores[entry + 79] = static_cast<std::uint8_t>(depth);
    TempFile file(prores);
    const auto probe = video(file.path());
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->has_alpha, alpha) << depth;
  }
}

TEST(MediaProbeTest, SoundOnlyAndUnreadableFiles) {
  const auto sound = video(kMedia + "sound_aac.m4a");
  ASSERT_TRUE(sound);
  EXPECT_FALSE(sound->has_video);
  EXPECT_TRUE(sound->has_audio);
  EXPECT_EQ(sound->width, 0);
  EXPECT_EQ(sound->height, 0);
  EXPECT_GT(sound->duration, 0);
  EXPECT_EQ(sound->frame_rate, std::nullopt);

  // Read as a box, these bytes claim a size of 0x42424242, over a billion, in a 64-byte file. Only
  // the start of the message is compared, as the rest is the reader's own wording.
  TempFile junk(ByteVector(64, 0x42));
  const auto failed = video(junk.path());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().to_string().starts_with("Normalising failed: ")) << failed.error().to_string();
}

// 9.3e18 is whole but above the largest 64-bit signed integer, about 9.22e18, and NaN equals
// nothing, itself included.
TEST(MediaProbeTest, WholeNumbers) {
  EXPECT_EQ(whole_number(3.0), 3);
  EXPECT_EQ(whole_number(-7.0), -7);
  EXPECT_EQ(whole_number(3.5), std::nullopt);
  EXPECT_EQ(whole_number(9.3e18), std::nullopt);
  EXPECT_EQ(whole_number(std::nan("")), std::nullopt);
}

}  // namespace
}  // namespace corvelin::media_probe::platform
