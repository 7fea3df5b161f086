/*
 * Checks what is read from a picture's headers and metadata: size, alpha, orientation and the
 * content identifier in an Apple maker note. The EXIF data is assembled byte by byte, then spliced
 * into a JPEG fixture, handed straight to the TIFF reader or attached to a HEIC file made with
 * libheif. Its offsets are sums of fixed header and entry sizes, so adding an entry to the block
 * means changing the later offsets and the position that the bad-pointer test overwrites.
 */
#include "media/io/stills/still.h"

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "core/testing/checkout.h"
#include "media/io/stills/exif.h"
#include "media/io/testing/box_builder.h"

namespace corvelin::av::platform {
namespace {

using quicktime::testing::ByteVector;
using quicktime::testing::file_bytes;
using quicktime::testing::put16;
using quicktime::testing::put32;
using quicktime::testing::TempFile;

const std::string kStillMedia = checkout::testdata().string() + "/media/";

// A big-endian TIFF block: IFD0 with the orientation and a pointer to an EXIF directory whose maker note is
// an Apple note holding key 17.
ByteVector exif_block(std::uint16_t orientation, std::string_view identifier) {
  // The note opens with 14 bytes: the zero-ended name, two version bytes and the byte order mark.
  // Its single directory entry follows.
  ByteVector note{'A', 'p', 'p', 'l', 'e', ' ', 'i', 'O', 'S', 0, 0, 1, 'M', 'M'};
  put16(note, 1);
  put16(note, 17);
  put16(note, 2);  // ASCII
  // The count includes the closing zero, so "HEIC-17" is written as 8.
  put32(note, static_cast<std::uint32_t>(identifier.size() + 1));
  // The text lies at 32, past the header, entry count, one entry and next-directory field. This
  // offset counts from the note, while those in the outer block count from the TIFF header.
  put32(note, 14 + 2 + 12 + 4);  // from the note's start
  put32(note, 0);
  note.insert(note.end(), identifier.begin(), identifier.end());
  note.push_back(0);

  ByteVector tiff{'M', 'M', 0, 42};
  put32(tiff, 8);
  put16(tiff, 2);
  // A 16-bit value sits at the front of the four-byte value field, hence the two zero bytes after
  // the orientation.
  put16(tiff, 0x0112), put16(tiff, 3), put32(tiff, 1), put16(tiff, orientation), put16(tiff, 0);
  // The EXIF directory starts at 38: header 8, entry count 2, two entries of 12, next-directory
  // field 4.
  put16(tiff, 0x8769), put16(tiff, 4), put32(tiff, 1), put32(tiff, 8 + 2 + 24 + 4);
  put32(tiff, 0);
  put16(tiff, 1);  // the EXIF directory
  put16(tiff, 0x927C), put16(tiff, 7), put32(tiff, static_cast<std::uint32_t>(note.size()));
  // The note starts at 56, which is 38 plus the EXIF directory's own 2 + 12 + 4 bytes.
  put32(tiff, 8 + 2 + 24 + 4 + 2 + 12 + 4);
  put32(tiff, 0);
  tiff.insert(tiff.end(), note.begin(), note.end());
  return tiff;
}

// The JPEG fixture with an APP1 EXIF segment spliced in after its start marker.
ByteVector jpeg_with(const ByteVector& tiff) {
  ByteVector jpeg = file_bytes(kStillMedia + "still.jpg");
  ByteVector segment{0xFF, 0xE1};
  // A segment's length counts its own two bytes and the six of the "Exif" prefix, which makes the
  // 8, but not the marker before it.
  put16(segment, static_cast<std::uint32_t>(tiff.size() + 8));
  segment.insert(segment.end(), {'E', 'x', 'i', 'f', 0, 0});
  segment.insert(segment.end(), tiff.begin(), tiff.end());
  // Two bytes in is just past the start marker FF D8, ahead of the fixture's other segments.
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return jpeg;
}

TEST(ProbeImage, HeadersOfEachFormat) {
  struct Case {
    const char* file;
    bool alpha;
  };
  for (const Case& c : {Case{"still.jpg", false}, Case{"still_alpha.png", true}, Case{"still.gif", false},
                        Case{"still_alpha.webp", true}, Case{"still.tiff", false}}) {
    const auto probe = probe_image(kStillMedia + c.file);
    ASSERT_TRUE(probe) << c.file << ": " << probe.error().text();
    EXPECT_EQ(probe->kind, MediaKind::image) << c.file;
    EXPECT_EQ(probe->width, 64) << c.file;
    EXPECT_EQ(probe->height, 32) << c.file;
    EXPECT_EQ(probe->has_alpha, c.alpha) << c.file;
    EXPECT_TRUE(probe->has_video);
    EXPECT_FALSE(probe->has_audio);
    EXPECT_EQ(probe->duration, std::nullopt);
  }
  const auto refused = probe_image(kStillMedia + "sound.mp3");
  ASSERT_FALSE(refused);
  // The error carries the file's name alone, without its folder.
  EXPECT_EQ(refused.error(), MediaError::unreadable("sound.mp3", "no image decoder here can read it"));
}

TEST(ProbeImage, ExifOrientationTurnsTheSizeAndTheMakerNoteNamesTheContent) {
  for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
    TempFile file(jpeg_with(exif_block(orientation, "C0FFEE-17")));
    const auto probe = probe_image(file.path());
    ASSERT_TRUE(probe);
    // Orientations 5 to 8 swap the sides, so the stored width of 64 is reported as 32.
    EXPECT_EQ(probe->width, orientation >= 5 ? 32 : 64) << orientation;
    EXPECT_EQ(still_content_identifier(file.path()), "C0FFEE-17");
  }
  TempFile empty_identifier(jpeg_with(exif_block(1, "")));
  // An identifier that is present but empty reads the same as none at all.
  EXPECT_EQ(still_content_identifier(empty_identifier.path()), std::nullopt);
  EXPECT_EQ(still_content_identifier(kStillMedia + "still.jpg"), std::nullopt);
}

TEST(ExifReader, OffsetsOutsideTheBlockAreIgnored) {
  ByteVector tiff = exif_block(6, "ID");
  // The EXIF directory pointer now points far past the end, and then back at the header itself.
  for (std::uint32_t pointer : {0xFFFFFFF0u, 0u, 8u}) {
    ByteVector bad = tiff;
    // The value field of the second entry is at byte 30: header 8, count 2, first entry 12, then 8
    // for the tag, type and count.
    for (int k = 0; k < 4; ++k) bad[8 + 2 + 12 + 8 + k] = static_cast<std::uint8_t>(pointer >> (24 - 8 * k));
    const auto facts = exif::read_tiff(bad);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->orientation, 6u);
    EXPECT_EQ(facts->content_identifier, std::nullopt);
  }
  // Twenty bytes hold only 10 of the first entry's 12. The orientation's two bytes are among them,
  // yet an incomplete entry is not read.
  ByteVector truncated(tiff.begin(), tiff.begin() + 20);
  EXPECT_EQ(exif::read_tiff(truncated)->orientation, std::nullopt);
  // With 41 in place of 42 this is no TIFF block, so the whole result is empty; the truncated
  // block above still gives facts with nothing filled in.
  EXPECT_EQ(exif::read_tiff(ByteVector{'M', 'M', 0, 41, 0, 0, 0, 8}), std::nullopt);
  // A JPEG whose frame header claims a side of 0 reads as no image.
  EXPECT_EQ(still_facts(ByteVector{0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 0, 0, 0, 3, 0, 0, 0}), std::nullopt);
}

TEST(ProbeImage, HeicThroughLibheif) {
  if (!heif_have_encoder_for_format(heif_compression_HEVC)) GTEST_SKIP() << "this libheif cannot encode HEVC";
  heif_context* context = heif_context_alloc();
  heif_image* image = nullptr;
  ASSERT_EQ(heif_image_create(64, 32, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, &image).code, heif_error_Ok);
  heif_image_add_plane(image, heif_channel_interleaved, 64, 32, 8);
  int stride = 0;
  std::uint8_t* pixels = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  // Rows are stepped by the stride libheif reports, which may be wider than 64 * 4 bytes. The fill
  // also sets alpha to 128, so the picture is truly translucent.
  for (int y = 0; y < 32; ++y) std::fill_n(pixels + y * stride, 64 * 4, std::uint8_t{128});
  heif_encoder* encoder = nullptr;
  ASSERT_EQ(heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code, heif_error_Ok);
  heif_image_handle* handle = nullptr;
  ASSERT_EQ(heif_context_encode_image(context, image, encoder, nullptr, &handle).code, heif_error_Ok);
  const ByteVector tiff = exif_block(6, "HEIC-17");
  ByteVector exif(4, 0);  // the TIFF header follows at once
  exif.insert(exif.end(), tiff.begin(), tiff.end());
  ASSERT_EQ(heif_context_add_exif_metadata(context, handle, exif.data(), static_cast<int>(exif.size())).code,
            heif_error_Ok);
  // The process id in the name keeps test runs at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("still_test_" + std::to_string(::getpid()) + ".heic");
  ASSERT_EQ(heif_context_write_to_file(context, path.c_str()).code, heif_error_Ok);
  heif_image_handle_release(handle);
  heif_encoder_release(encoder);
  heif_image_release(image);
  heif_context_free(context);

  const auto probe = probe_image(path);
  ASSERT_TRUE(probe) << probe.error().text();
  EXPECT_EQ(probe->width, 32);  // orientation 6 turns 64 x 32
  EXPECT_EQ(probe->height, 64);
  EXPECT_TRUE(probe->has_alpha);
  EXPECT_EQ(still_content_identifier(path), "HEIC-17");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace corvelin::av::platform
