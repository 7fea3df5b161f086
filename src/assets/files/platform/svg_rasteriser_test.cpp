/*
 * Rasterises small drawings written on the spot and checks the results by decoding the PNG again,
 * so drawing, channel order and file writing are tested together. The cases cover the size rule,
 * input that yields no drawing, and references to files outside the SVG.
 */
#include "assets/files/platform/svg_rasteriser.h"

#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "media/io/stills/still_decoder.h"
#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin {
namespace {

namespace fs = std::filesystem;
using testing_support::ScratchFolder;

// Each test gets its own fixture and so its own folder_ object, which holds both the drawings and
// the pictures made from them.
class SVGRasteriserTest : public ::testing::Test {
 protected:
  // The stream is a temporary, closed at the end of its statement, so the text is fully on disk
  // before the path is returned.
  fs::path drawing(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
    return folder_ / name;
  }
  ScratchFolder folder_{"svg-rasteriser"};
};

TEST_F(SVGRasteriserTest, LongestSideAsAskedShortSideNeverZero) {
  struct Case {
    std::string svg;
    std::pair<std::uint32_t, std::uint32_t> size;
  };
  // The longer side becomes 160 and the other follows: 24 by 12 is scaled by 160 / 24 to 160 by
  // 80, and 10 by 40 by 4 to 40 by 160. For 1000 by 1 the short side would be 0.16 and is raised
  // to 1.
  const Case cases[] = {
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="12"><rect width="24" height="12" fill="red"/></svg>)",
       {160, 80}},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1"/>)", {160, 1}},
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 40"/>)", {40, 160}},
      // A billion-pixel view box is drawn at the asked size, not its own.
      {R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000000000 1000000000"/>)", {160, 160}},
  };
  // Every round reuses the same two file names, so the decoded size also shows that an existing
  // PNG is replaced.
  for (const Case& c : cases) {
    const fs::path out = folder_ / "out.png";
    const auto size = SVGRasteriser::rasterise(drawing("in.svg", c.svg), out, 160);
    ASSERT_TRUE(size) << c.svg << ": " << size.error().to_string();
    EXPECT_EQ(*size, c.size) << c.svg;
    const auto decoded = av::platform::decode_still(out);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::pair(decoded->width, decoded->height), c.size);
  }
  // The first drawing is red all over, opaque.
  ASSERT_TRUE(SVGRasteriser::rasterise(drawing("red.svg", cases[0].svg), folder_ / "red.png", 160));
  const auto red = av::platform::decode_still(folder_ / "red.png");
  ASSERT_TRUE(red);
  // These are the first pixel's red, green and alpha. Had red and blue been swapped in the
  // repacking, red would read 0 here.
  EXPECT_FLOAT_EQ(red->pixels[0], 1.0f);
  EXPECT_FLOAT_EQ(red->pixels[1], 0.0f);
  EXPECT_FLOAT_EQ(red->pixels[3], 1.0f);
}

// The cases fail at different points: the empty file before parsing, the words in the parser, and
// the other two for want of a usable size. All must give the same sentence with the file's name.
TEST_F(SVGRasteriserTest, WhatIsNoDrawingCannotBeRead) {
  const std::pair<const char*, std::string> cases[] = {
      {"zero.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="0" height="10"/>)"},
      {"words.svg", "not a drawing at all"},
      {"empty.svg", ""},
      {"sizeless.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"/>)"},
  };
  for (const auto& [name, text] : cases) {
    const auto size = SVGRasteriser::rasterise(drawing(name, text), folder_ / "out.png", 160);
    ASSERT_FALSE(size) << name;
    EXPECT_EQ(size.error().to_string(), fmt::format("Normalising failed: can't read SVG {}", name));
  }
  const auto missing = SVGRasteriser::rasterise(folder_ / "missing.svg", folder_ / "out.png", 160);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Normalising failed: can't read SVG missing.svg");
  // Every case aimed at this one path, so a single check at the end shows that none of them wrote
  // a picture.
  EXPECT_FALSE(fs::exists(folder_ / "out.png"));
}

TEST_F(SVGRasteriserTest, ExternalFilesAreNeverLoaded) {
  // A red picture beside the drawing, referred to by name and by file URL: neither may be drawn.
  drawing(
      "red.svg",
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4" fill="red"/></svg>)");
  // The red picture must really exist, or an empty result would prove nothing about the
  // references.
  ASSERT_TRUE(SVGRasteriser::rasterise(folder_ / "red.svg", folder_ / "red.png", 4));
  const std::string url = "file://" + (folder_ / "red.png").string();
  const fs::path svg = drawing(
      "refs.svg",
      R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="4" height="4">)"
      R"(<image width="4" height="4" xlink:href="red.png"/><image width="4" height="4" xlink:href=")" +
          url + R"("/></svg>)");
  // A reference that isn't loaded doesn't fail the drawing; the picture is still written at its
  // full size.
  const auto size = SVGRasteriser::rasterise(svg, folder_ / "out.png", 4);
  ASSERT_TRUE(size) << size.error().to_string();
  const auto drawn = av::platform::decode_still(folder_ / "out.png");
  ASSERT_TRUE(drawn);
  // Alpha is among these values, so the picture must be wholly transparent, with no trace of the
  // red one.
  for (const float v : drawn->pixels) EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace corvelin
