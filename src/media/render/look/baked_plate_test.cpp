/*
 * Exercises look_baker::plate() and BakedPlate::png() end to end: a backdrop is drawn to pixels,
 * the pixels are encoded, and the PNG is taken apart again into chunks or decoded. One test builds
 * its plate by hand to fix the exact bytes; the others draw through a context of their own or the
 * shared one. The last test turns its context into a failing one, so its steps must stay in order.
 */
#include "media/render/look/baked_plate.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/project_folder.h"
#include "core/look/canvas_style.h"
#include "media/image/context.h"
#include "media/io/png/icc_profiles.h"
#include "media/io/testing/png_test_support.h"

namespace corvelin {
namespace {

using namespace png::testing_support;

// The backdrops drawn here are gradients and solid colours, not pictures, so a folder path with
// nothing in it will do.
const project_folder::ProjectFolder kFolder = project_folder::ProjectFolder::create("/nowhere");

CanvasBackdrop gradient() { return CanvasBackdrop{CanvasBackdrop::Gradient{"midnight"}}; }

TEST(BakedPlate, FileIsMarkedBt709WithItsSize) {
  const auto context = image::Context::create(2);
  const auto plate = look_baker::plate(gradient(), kFolder, 1920, 1080, *context);
  ASSERT_TRUE(plate.has_value()) << plate.error().text;
  ASSERT_TRUE(*plate);
  // 1920 × 1080 pixels at 4 bytes each.
  EXPECT_EQ((*plate)->rgba.size(), 8'294'400u);
  EXPECT_EQ((*plate)->width, 1920);
  EXPECT_EQ((*plate)->height, 1080);

  const std::optional<Bytes> profile = Bytes{1, 2, 3, 4, 5, 6};
  const auto exif_block = png::exif(1920, 1080);
  const struct {
    const char* name;
    std::optional<Bytes> profile;
    std::vector<std::string> types;
  } cases[] = {
      {"with a profile", profile, {"IHDR", "iCCP", "cICP", "eXIf", "IDAT", "IEND"}},
      {"without one", std::nullopt, {"IHDR", "cICP", "eXIf", "IDAT", "IEND"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = (*plate)->png(c.profile);
    ASSERT_TRUE(file.has_value());
    const std::vector<Chunk> chunks = chunks_of(*file);
    ASSERT_EQ(types_of(chunks), c.types);
    const Bytes& header = chunks[0].data;
    EXPECT_EQ(u32_at(header, 0), 1920u);
    EXPECT_EQ(u32_at(header, 4), 1080u);
    EXPECT_EQ(header[8], 8);                   // bits a channel
    EXPECT_EQ(header[9], PNG_COLOR_TYPE_RGB);  // 2
    EXPECT_EQ(header[12], PNG_INTERLACE_NONE);
    // IHDR is chunk 0 and iCCP, when present, chunk 1, which puts cICP at 2 with a profile and at
    // 1 without.
    const std::size_t after = c.profile ? 2 : 1;
    EXPECT_EQ(chunks[after].data, (Bytes{1, 1, 0, 1}));
    EXPECT_EQ(chunks[after + 1].data, Bytes(exif_block.begin(), exif_block.end()));
  }

  const Bytes iccp = chunks_of(*(*plate)->png(profile))[1].data;
  // The chunk starts with the 21-character profile name, its terminating zero and a zero for the
  // compression method, 23 bytes in all; the zlib stream follows.
  ASSERT_EQ(iccp.size(), 23 + png::zlib_stored(*profile).size());
  EXPECT_EQ(std::string(iccp.begin(), iccp.begin() + 21), png::kItur709IccName);
  EXPECT_EQ((Bytes{iccp.begin() + 21, iccp.begin() + 23}), (Bytes{0, 0}));
  EXPECT_EQ(inflated({iccp.begin() + 23, iccp.end()}, profile->size()), *profile);

  // The process's own profile, as a reader takes it.
  const auto real = (*plate)->png();
  ASSERT_TRUE(real.has_value());
  // When the profile can't be made, iCCP is left out and cICP moves up to second place.
  EXPECT_EQ(types_of(chunks_of(*real))[1], png::itur_709_icc() ? "iCCP" : "cICP");
}

TEST(BakedPlate, PixelsLoseOnlyTheirAlpha) {
  // Premultiplied pixels keep their colour bytes as they are; a stray byte after the last pixel is ignored and a
  // pixel the bytes do not reach is black.
  const BakedPlate plate{{10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255, 7}, 4, 1};
  // The 4 × 1 plate needs 16 bytes and has 13: three whole pixels and the lone 7.
  const auto file = plate.png(std::nullopt);
  ASSERT_TRUE(file.has_value());
  bool clean = false;
  EXPECT_EQ(decoded(*file, &clean), (Bytes{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 0, 0, 0, 255}));
  EXPECT_TRUE(clean);

  // A zero side, a negative one and one of 2^40, far over the 2^31 - 1 a PNG header can hold.
  for (const BakedPlate& empty : {BakedPlate{{}, 0, 4}, BakedPlate{{}, 4, -1}, BakedPlate{{}, 1ll << 40, 1}}) {
    EXPECT_FALSE(empty.png(std::nullopt).has_value());
  }
}

TEST(BakedPlate, ShownThroughTheSharedContext) {
  const auto plate = look_baker::plate(CanvasBackdrop{CanvasBackdrop::Solid{RGBA{1, 0, 0, 1}}}, kFolder, 4, 2);
  ASSERT_TRUE(plate.has_value()) << plate.error().text;
  ASSERT_TRUE(*plate);
  const Bytes& rgba = (*plate)->rgba;
  ASSERT_EQ(rgba.size(), 32u);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    EXPECT_EQ((Bytes{rgba.begin() + i, rgba.begin() + i + 4}), (Bytes{rgba[0], rgba[1], rgba[2], 255}));
  }
  // Red has only a lower bound, so a small shift in the colour conversion passes, while green must
  // stay exactly 0.
  EXPECT_GT(rgba[0], 200);
  EXPECT_EQ(rgba[1], 0);
}

TEST(BakedPlate, NoPlateWithoutACanvasOrWhenTheReadBackFails) {
  const auto context = image::Context::create(1);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // 0.9 drops to 0 whole pixels. Each of these sizes is a success without a plate, not an error.
  const double sizes[][2] = {{0, 1080}, {1920, 0}, {-4, 1080}, {0.9, 1080}, {nan, 1080}, {1920, -nan}};
  for (const auto& size : sizes) {
    const auto plate = look_baker::plate(gradient(), kFolder, size[0], size[1], *context);
    ASSERT_TRUE(plate.has_value()) << size[0] << "x" << size[1];
    EXPECT_FALSE(*plate) << size[0] << "x" << size[1];
  }

  // The loss is recorded last because the sizes above share this context and expect no error from
  // it.
  context->errors().record_loss("unplugged");
  const auto failed = look_baker::plate(gradient(), kFolder, 8, 8, *context);
  ASSERT_FALSE(failed.has_value());
  EXPECT_NE(failed.error().text.find("unplugged"), std::string::npos) << failed.error().text;
}

}  // namespace
}  // namespace corvelin
