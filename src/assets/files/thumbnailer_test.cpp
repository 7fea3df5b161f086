/*
 * Checks the one-format rule of a thumbnail folder, the geometry and colours of drawn waveforms,
 * and the JSON of font faces. The waveform tests look at the picture in memory through two small
 * helpers, one reading a pixel and one listing the rows of a column that aren't background. The
 * folder tests build on the files left by their earlier steps, so the order of those steps
 * matters.
 */
#include "assets/files/thumbnailer.h"

#include <array>
#include <cmath>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "core/json/writer.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;
using Pixel = std::array<int, 4>;

// The same colour as 0x292525, whose lowest byte is red.
constexpr Pixel kBackground{37, 37, 41, 255};
// The background plus the full range of each channel: 37 + 187, 37 + 189 and 41 + 189.
constexpr Pixel kFull{224, 226, 230, 255};

// Does no bounds check, so x and y must lie inside the picture.
Pixel at(const RasterImage& image, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = image.pixels.data() + (std::size_t{y} * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// The rows of column x that differ from the background.
std::vector<std::uint32_t> lit_rows(const RasterImage& image, std::uint32_t x) {
  std::vector<std::uint32_t> rows;
  for (std::uint32_t y = 0; y < image.height; ++y)
    if (at(image, x, y) != kBackground) rows.push_back(y);
  return rows;
}

TEST(ThumbnailerTest, OneThumbnailFormatPerFolder) {
  const ScratchFolder folder("thumbnailer");
  std::ofstream(folder / "thumbnail.jpg") << "old";
  RasterImage clear = RasterImage::filled(8, 8, 0);
  // The flag alone makes this a PNG; the fill left every alpha byte at 255.
  clear.has_alpha = true;
  const auto png = Thumbnailer::write(clear, folder.path());
  ASSERT_TRUE(png);
  EXPECT_EQ(*png, "thumbnail.png");
  EXPECT_TRUE(fs::exists(folder / "thumbnail.png"));
  EXPECT_FALSE(fs::exists(folder / "thumbnail.jpg"));

  const auto jpeg = Thumbnailer::write(RasterImage::filled(8, 8, 0xFFFFFF), folder.path());
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(*jpeg, "thumbnail.jpg");
  EXPECT_TRUE(fs::exists(folder / "thumbnail.jpg"));
  EXPECT_FALSE(fs::exists(folder / "thumbnail.png"));

  // Naming alone removes the other file, and a missing file is no failure.
  EXPECT_EQ(Thumbnailer::name_for(true, folder.path()), "thumbnail.png");
  EXPECT_FALSE(fs::exists(folder / "thumbnail.jpg"));
  // The folder itself is missing here, and the name still comes back because the removal error is
  // dropped.
  EXPECT_EQ(Thumbnailer::name_for(true, folder / "missing"), "thumbnail.png");

  // Naming succeeds in the missing folder, so the error comes from the JPEG writer.
  const auto failed = Thumbnailer::write(RasterImage::filled(8, 8, 0), folder / "missing");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "Normalising failed: can't write thumbnail.jpg");
}

TEST(ThumbnailerTest, LooksAndWaveformsAreWrittenAsJpeg) {
  const ScratchFolder folder("thumbnailer-drawn");
  looks::CubeLUT look;
  look.size = 2;
  // A table that maps each colour to itself, two steps per channel with red changing fastest:
  // entry 5 is red 1, green 0, blue 1.
  for (int i = 0; i < 8; ++i)
    look.entries.insert(look.entries.end(), {float(i & 1), float(i >> 1 & 1), float(i >> 2), 1});
  const auto lut = Thumbnailer::lut(look, folder.path());
  ASSERT_TRUE(lut);
  EXPECT_EQ(*lut, "thumbnail.jpg");
  const auto wave = Thumbnailer::waveform({0.5f}, folder.path(), 512, 128);
  ASSERT_TRUE(wave);
  EXPECT_EQ(*wave, "thumbnail.jpg");
}

TEST(ThumbnailerTest, PlainWaveformsWithoutPeaksOrRoom) {
  // One case has no peaks, the other has a peak but is only one column wide.
  for (const auto& [peaks, width] : {std::pair{std::vector<float>{}, 512u}, std::pair{std::vector<float>{1}, 1u}}) {
    const RasterImage plain = Thumbnailer::waveform_picture(peaks, width, 128);
    // The comparison covers size and alpha flag as well as pixels.
    EXPECT_EQ(plain, RasterImage::filled(width, 128, 0x292525));
  }
}

TEST(ThumbnailerTest, WaveformBarsInEvenColumns) {
  // Full scale fills rows 4 to 123 of 128 at full brightness; silence still draws a bar of half height 1.
  const RasterImage full = Thumbnailer::waveform_picture(std::vector<float>(10, 1.0f), 512, 128);
  // Fewer peaks than the 256 bars, so neighbouring bars share a peak.
  const RasterImage silent = Thumbnailer::waveform_picture(std::vector<float>(100, 0.0f), 512, 128);
  for (std::uint32_t x = 0; x < 512; ++x) {
    const auto rows = lit_rows(full, x);
    if (x % 2 == 1) {
      EXPECT_TRUE(rows.empty()) << x;
      EXPECT_TRUE(lit_rows(silent, x).empty()) << x;
      continue;
    }
    // The middle is 64 and the half height 64 - 4 = 60, so the bar runs from 4 up to but not
    // including 124.
    ASSERT_EQ(rows.size(), 120u) << x;
    EXPECT_EQ(rows.front(), 4u);
    EXPECT_EQ(rows.back(), 123u);
    for (const std::uint32_t y : rows) EXPECT_EQ(at(full, x, y), kFull);
    // Half height 1 around 64 covers exactly rows 63 and 64.
    EXPECT_EQ(lit_rows(silent, x), (std::vector<std::uint32_t>{63, 64})) << x;
    EXPECT_EQ(at(silent, x, 63), kFull);
  }

  // A bar takes the largest of its peaks; negative and NaN peaks count as silence. With 10,000 peaks over 256
  // bars, peak 5000 belongs to bar 128.
  std::vector<float> spiky(10'000, -1.0f);
  // Falls in bar 0, which covers peaks 0 to 38 and must still look silent.
  spiky[17] = std::numeric_limits<float>::quiet_NaN();
  spiky[5000] = 1.0f;
  const RasterImage spike = Thumbnailer::waveform_picture(spiky, 512, 128);
  // Bar 128 is drawn in column 256 and starts at peak 10,000 * 128 / 256 = 5000.
  EXPECT_EQ(lit_rows(spike, 256).size(), 120u);
  // Bar 127 ends just before peak 5000, so the spike must not leak into it.
  EXPECT_EQ(lit_rows(spike, 254).size(), 2u);
  EXPECT_EQ(lit_rows(spike, 0).size(), 2u);

  // A level between pixels blends its edge rows: 0.51 at height 100 spans 26.54 to 73.46, so rows 26 and 73
  // are 46% covered.
  const RasterImage soft = Thumbnailer::waveform_picture({0.51f}, 4, 100);
  const auto rows = lit_rows(soft, 0);
  ASSERT_EQ(rows.size(), 48u);
  EXPECT_EQ(rows.front(), 26u);
  // Red is 37 + 187 * 0.46 = 123.02, rounded to 123; green comes to 123.94 and blue to 127.94,
  // rounded to 124 and 128.
  EXPECT_EQ(at(soft, 0, 26), (Pixel{123, 124, 128, 255}));
  EXPECT_EQ(at(soft, 0, 73), (Pixel{123, 124, 128, 255}));
  EXPECT_EQ(at(soft, 0, 50), kFull);
  EXPECT_EQ(lit_rows(soft, 2), rows);  // one peak is shared by both bars
}

TEST(FontFaceTest, JsonHasExactlyTheThreeKeys) {
  const std::vector<FontFace> faces{{"Sans-Bold", "Sans", "Bold"}, {"Mono", "Mono", ""}};
  Array list;
  for (const FontFace& face : faces) list.push_back(JsonCodec<FontFace>::write(face));
  // Keys come out in alphabetical order, not in the order they were put, and the empty style is
  // kept.
  EXPECT_EQ(to_compact(Json(std::move(list))), R"([{"family":"Sans","postScriptName":"Sans-Bold","style":"Bold"},)"
                                               R"({"family":"Mono","postScriptName":"Mono","style":""}])");
  const auto back = JsonCodec<FontFace>::read(JsonCodec<FontFace>::write(faces[0]));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, faces[0]);
}

}  // namespace
}  // namespace corvelin
