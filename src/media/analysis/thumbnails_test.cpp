/*
 * Runs filmstrip, image_thumbnail and write_jpeg on real files in scratch folders, then decodes
 * the JPEGs they leave and compares size and colour. In strip_10s.mp4 the grey level follows the
 * frame number, so a single pixel tells which frame a thumbnail shows. Other cases use a movie
 * with a gap, a patched copy with a turned track, and inputs that must be refused with an exact
 * error.
 */
#include "media/analysis/thumbnails.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testing/checkout.h"
#include "media/io/stills/still_decoder.h"
#include "media/io/testing/still_test_support.h"

namespace corvelin::av::platform::thumbnails {
namespace {

using platform::testing::ByteVector;
using platform::testing::ScratchFolder;

// The trailing slash matters: file names are appended as text, not joined as path parts.
const std::string kMedia = checkout::testdata().string() + "/media/";

// The stop check for runs that should finish: a success lets filmstrip carry on, an error would
// end it.
Result<void, MediaError> go_on() { return {}; }

std::vector<std::string> names(std::initializer_list<int> indexes) {
  std::vector<std::string> out;
  for (const int i : indexes) out.push_back(thumbnail_name(static_cast<std::size_t>(i)));
  return out;
}

// strip_10s.mp4 is 64 x 32 at two frames a second; frame N has video-range luma 16 + 18 (N mod 12).
double grey_of_frame(int n) { return 18.0 * (n % 12) / 219.0; }

// The slot count is the covered length divided by the interval, rounded up: 10 s at 3 s gives four
// slots (0, 3, 6 and 9 s), and 1 s at 5 s still gives one. A range is a start and a length, so
// {2.5, 3} begins at frame 2.5 x 2 = 5.
TEST(Filmstrip, SlotsFollowTheIntervalAndRange) {
  struct Case {
    const char* name;
    double interval;
    std::optional<SecondsRange> range;
    std::vector<std::string> files;
    int first_frame;  // the frame the first thumbnail shows
  };
  const std::vector<Case> cases = {
      {"whole intervals", 1, std::nullopt, names({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 0},
      {"a partial last interval", 3, std::nullopt, names({0, 1, 2, 3}), 0},
      {"a range", 1, SecondsRange{2.5, 3}, names({0, 1, 2}), 5},
      {"a range shorter than the interval", 5, SecondsRange{4, 1}, names({0}), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder folder("filmstrip");
    const auto strip = filmstrip(kMedia + "strip_10s.mp4", 160, folder.path(), go_on, {}, c.interval, c.range);
    ASSERT_TRUE(strip) << strip.error().text();
    EXPECT_EQ(strip->width, 160);
    EXPECT_EQ(strip->height, 80);
    EXPECT_EQ(strip->interval, c.interval);
    EXPECT_EQ(strip->files, c.files);
    for (std::size_t i = 0; i < strip->files.size(); ++i) {
      const auto picture = decode_still(folder / strip->files[i]);
      ASSERT_TRUE(picture) << strip->files[i];
      EXPECT_EQ(picture->width, 160u);
      EXPECT_EQ(picture->height, 80u);
      // Two frames a second turn a slot's time into a frame number. With a 3 s interval, slot 3
      // lies at 9 s and shows frame 18, whose grey is that of frame 6: 108 / 219, or about 0.49.
      const int frame = c.first_frame + static_cast<int>(std::lround(static_cast<double>(i) * c.interval * 2));
      // The first channel of the pixel at row 40, column 80, with four values to a pixel.
      // Neighbouring frames differ by 18 / 219, about 0.08, so a tolerance of 0.03 absorbs JPEG
      // loss and still catches a thumbnail that is one frame off.
      EXPECT_NEAR(picture->pixels[(40 * 160 + 80) * 4], grey_of_frame(frame), 0.03) << i;
    }
  }
}

// The movie's bytes with its track turned a quarter clockwise.
ByteVector turned_movie() {
  ByteVector bytes = platform::testing::file_bytes(kMedia + "strip_10s.mp4");
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin("tkhd"), std::end("tkhd") - 1) - bytes.begin();
  // The version byte follows the four-letter type. Version 1 stores two times and the duration in
  // 64 bits instead of 32, which moves the matrix 12 bytes further: 52 instead of 40.
  const std::size_t matrix =
      static_cast<std::size_t>(at) + 4 + (bytes[static_cast<std::size_t>(at) + 4] == 1 ? 52 : 40);
  // Maps (x, y) to (32 - y, x). The shift by 32, the stored height, brings the turned picture back
  // to coordinates from 0. The entries are 16.16 fixed point, so 0xFFFF0000 is -1, except the last
  // column, which is 2.30, where 0x40000000 is 1.
  const std::uint32_t values[9] = {0, 0x00010000, 0, 0xFFFF0000, 0, 0, 32u << 16, 0, 0x40000000};
  // MP4 numbers are big-endian, so byte 0 takes the top eight bits: 32 << 16 is stored as 00 20 00
  // 00.
  for (int i = 0; i < 9; ++i)
    for (int b = 0; b < 4; ++b) bytes[matrix + 4 * i + b] = static_cast<std::uint8_t>(values[i] >> (24 - 8 * b));
  return bytes;
}

// The width applies to the picture as shown, 32 x 64. Measured on the stored 64 x 32 frame, the
// height would come out as 80 instead of 320.
TEST(Filmstrip, TurnedMovieIsUpright) {
  const ScratchFolder folder("filmstrip-turned");
  platform::testing::write_file(folder / "turned.mp4", turned_movie());
  const auto strip = filmstrip(folder / "turned.mp4", 160, folder.path(), go_on, {}, 5, std::nullopt);
  ASSERT_TRUE(strip) << strip.error().text();
  EXPECT_EQ(strip->width, 160);
  EXPECT_EQ(strip->height, 320);  // 2 x round(64 x 160 / 32 / 2)
  const auto picture = decode_still(folder / strip->files[0]);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 160u);
  EXPECT_EQ(picture->height, 320u);
}

// A slot takes a frame at most half an interval away. At 0.3 s, slot 1 still reaches the frame at
// 1/6 s, 0.133 s off, while slots 2 and 3 find none and repeat the names of slots 1 and 4. The
// list therefore keeps one entry per slot and can name a file twice.
TEST(Filmstrip, EmptySlotTakesItsNearestNeighbourTheEarlierOnATie) {
  // frame_index_gap.mp4 has frames every 1/30 s up to 1/6 s, then nothing until 1.2 s.
  struct Case {
    double interval;
    std::vector<std::string> files;
  };
  const std::vector<Case> cases = {
      {0.5, names({0, 0, 2})},        // 0.5 s has no frame within 0.25 s; 0 and 1 s both do
      {0.3, names({0, 1, 1, 4, 4})},  // 0.6 s and 0.9 s have none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    const ScratchFolder folder("filmstrip-gap");
    const auto strip = filmstrip(kMedia + "frame_index_gap.mp4", 64, folder.path(), go_on, {}, c.interval);
    ASSERT_TRUE(strip) << strip.error().text();
    EXPECT_EQ(strip->files, c.files);
  }
}

TEST(Filmstrip, ProgressAndStopping) {
  const ScratchFolder folder("filmstrip-stop");
  std::vector<double> fractions;
  const auto strip = filmstrip(
      kMedia + "strip_10s.mp4", 32, folder.path(), go_on, [&](double f) { fractions.push_back(f); }, 0.25);
  ASSERT_TRUE(strip);
  EXPECT_EQ(strip->files.size(), 40u);
  // Progress counts slots and comes after every 16th, so 40 slots report at 16 and 32. The end has
  // no report of its own: a caller can't wait for 1.0.
  EXPECT_EQ(fractions, (std::vector<double>{16.0 / 40, 32.0 / 40}));

  // A folder of its own, since the run above fills the first one and the check for a missing
  // thumbnail would find its file there.
  const ScratchFolder stopped_folder("filmstrip-stopped");
  int checks = 0;
  const MediaError stop = MediaError::failed("Stopped");
  const auto stopped = filmstrip(
      kMedia + "strip_10s.mp4", 32, stopped_folder.path(),
      [&]() -> Result<void, MediaError> {
        if (++checks == 3) return unexpected(stop);
        return {};
      },
      {}, 1);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error(), stop);
  // The first error ends the run: filmstrip does not ask again.
  EXPECT_EQ(checks, 3);
  // Names count from 0, so this is the third thumbnail; the check that refuses it comes before its
  // file is written.
  EXPECT_FALSE(std::filesystem::exists(stopped_folder / thumbnail_name(2)));
}

TEST(Filmstrip, FilesWithoutPictures) {
  const ScratchFolder folder("filmstrip-errors");
  // A file without a single byte gets the same answer as one with only sound, not a read error.
  platform::testing::write_file(folder / "empty.mp4", {});
  struct Case {
    std::filesystem::path path;
    MediaError error;
  };
  const std::vector<Case> cases = {
      {kMedia + "sound_aac.m4a", MediaError::not_applicable("sound_aac.m4a has no video")},
      {folder / "empty.mp4", MediaError::not_applicable("empty.mp4 has no video")},
  };
  for (const Case& c : cases) {
    const auto strip = filmstrip(c.path, 160, folder.path(), go_on, {}, 1);
    ASSERT_FALSE(strip) << c.path;
    EXPECT_EQ(strip.error(), c.error);
  }
}

TEST(ImageThumbnail, ScalesTheUprightStill) {
  const ScratchFolder folder("image-thumbnail");
  // Stored 40 x 30 and turned a quarter: shown 30 x 40, so 15 across asks for a longest side of 20.
  platform::testing::PngSpec spec;
  spec.width = 40;
  spec.height = 30;
  spec.colour_type = PNG_COLOR_TYPE_RGB;
  spec.rows.assign(40 * 30 * 3, 200);
  spec.orientation = 6;
  platform::testing::write_file(folder / "portrait.png", platform::testing::png_bytes(spec));
  const auto strip = image_thumbnail(folder / "portrait.png", 15, folder.path());
  ASSERT_TRUE(strip) << strip.error().text();
  // A still gives a strip of one file with an interval of 0.
  EXPECT_EQ(*strip, (ThumbnailStrip{0, {"t00000.jpg"}, 15, 20}));
  const auto picture = decode_still(folder / "t00000.jpg");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 15u);
  EXPECT_EQ(picture->height, 20u);
  EXPECT_NEAR(picture->pixels[0], 200 / 255.0, 0.02);

  // Wider than the picture: never scaled up.
  const auto whole = image_thumbnail(folder / "portrait.png", 300, folder.path());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->width, 30);
  EXPECT_EQ(whole->height, 40);

  // Only the first half of the eight-byte PNG signature, so there is no picture to decode.
  platform::testing::write_file(folder / "broken.png", {0x89, 'P', 'N', 'G'});
  const auto broken = image_thumbnail(folder / "broken.png", 160, folder.path());
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), MediaError::unreadable("broken.png", std::string(kImageUnreadable)));
}

TEST(WriteJpeg, TransparencyIsFlattenedOntoBlack) {
  const ScratchFolder folder("write-jpeg");
  Bitmap image;
  image.width = 16;
  image.height = 16;
  image.has_alpha = true;
  // Half-transparent red on the left, fully transparent on the right (premultiplied).
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(x < 8 ? 128 : 0), 0, 0,
                                               static_cast<std::uint8_t>(x < 8 ? 128 : 0)});
  // Premultiplied colour over black is the colour itself, so the left half must keep its 128 and
  // not return to 255.
  ASSERT_TRUE(write_jpeg(image, folder / "t.jpg"));
  const auto picture = decode_still(folder / "t.jpg");
  ASSERT_TRUE(picture);
  EXPECT_FALSE(picture->has_alpha);
  // Columns 2 and 13 keep clear of the edge at column 8, where JPEG loss could blend the halves.
  EXPECT_NEAR(picture->pixels[(8 * 16 + 2) * 4], 128 / 255.0, 0.03);
  EXPECT_NEAR(picture->pixels[(8 * 16 + 13) * 4], 0, 0.03);
  EXPECT_EQ(picture->pixels[(8 * 16 + 13) * 4 + 3], 1.0f);

  // The missing parent folder is not created, and the error gives the file's name without its
  // path.
  const auto unwritable = write_jpeg(image, folder / "missing" / "t.jpg");
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error(), MediaError::failed("Couldn't write t.jpg"));
}

}  // namespace
}  // namespace corvelin::av::platform::thumbnails
