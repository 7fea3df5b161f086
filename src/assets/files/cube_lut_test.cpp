/*
 * Checks how .cube text becomes a table and how the before/after chart is drawn from it. Each test
 * writes its text to one scratch file through the fixture, reads it back with CubeLUT::read, and
 * then looks at the exact error text, the lattice values or the chart's pixels. The error cases
 * compare whole messages, so a change of wording in the reader has to be made here too.
 */
#include "assets/files/cube_lut.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "media/io/testing/scratch_folder_test_support.h"

namespace corvelin::looks {
namespace {

using testing_support::ScratchFolder;

// The identity table of size n, red fastest, in .cube text with Windows line ends.
std::string identity(int n, const std::string& line_end = "\r\n") {
  // Each coordinate is index / (n - 1), so n = 3 gives 0, 0.5 and 1. n must be at least 2, because
  // n = 1 would divide 0 by 0 and write a NaN.
  std::string text;
  for (int b = 0; b < n; ++b)
    for (int g = 0; g < n; ++g)
      for (int r = 0; r < n; ++r)
        text += std::to_string(r / double(n - 1)) + " " + std::to_string(g / double(n - 1)) + " " +
                std::to_string(b / double(n - 1)) + line_end;
  return text;
}

// The identity table of size 2, red fastest. Each line is exactly six bytes, 48 in all, and the
// tests rely on that to cut whole entries: substr(6) drops the first one, substr(0, 42) the last.
const std::string kEight = "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

class CubeLUTTest : public ::testing::Test {
 protected:
  // Every call overwrites the same look.cube, whose name the expected messages quote.
  Result<CubeLUT, AssetError> read(const std::string& text) {
    const auto path = folder_ / "look.cube";
    // Binary mode keeps line ends and stray bytes as the case spells them. The unnamed stream
    // closes at the end of this statement, so the text is on disk before the read.
    std::ofstream(path, std::ios::binary) << text;
    return CubeLUT::read(path);
  }
  // GoogleTest builds a new fixture for each test, so each test constructs its own folder object.
  ScratchFolder folder_{"cube-lut"};
};

TEST_F(CubeLUTTest, ReadsOrRefusesWithTheTexts) {
  struct Case {
    std::string text;
    std::string error;  // empty when the table reads
  };
  // The messages give the size as read and the entries counted: 33.9 is cut to 33, and text
  // without a size line reports 0. A line of two numbers, such as "0.5 0.5", adds no entry, which
  // is why the second case still reads with eight.
  const Case cases[] = {
      {"TITLE \"Two\"\nLUT_3D_SIZE 2\n" + kEight, ""},
      {"# a look\n\nLUT_3D_SIZE 2\r\n" + identity(2) + "0.5 0.5\n", ""},
      {"LUT_3D_SIZE 2\n" + kEight.substr(0, kEight.size() - 6),
       "Normalising failed: look.cube isn't a complete 3D LUT (size 2, 7 entries)"},
      {kEight, "Normalising failed: look.cube isn't a complete 3D LUT (size 0, 8 entries)"},
      {"LUT_3D_SIZE 33.9\n" + kEight, "Normalising failed: look.cube isn't a complete 3D LUT (size 33, 8 entries)"},
      {"LUT_3D_SIZE -3\n", "Normalising failed: look.cube isn't a complete 3D LUT (size -3, 0 entries)"},
      {"LUT_3D_SIZE 1\n0 0 0\n", "Normalising failed: look.cube isn't a complete 3D LUT (size 1, 1 entries)"},
      {"LUT_3D_SIZE 257\n", "Normalising failed: look.cube isn't a complete 3D LUT (size 257, 0 entries)"},
      {"LUT_3D_SIZE inf\n" + kEight, "Normalising failed: look.cube has LUT_3D_SIZE , which isn't a number of points"},
      {"LUT_3D_SIZE 1e30\n", "Normalising failed: look.cube has LUT_3D_SIZE , which isn't a number of points"},
      {"LUT_3D_SIZE nan big\n", "Normalising failed: look.cube has LUT_3D_SIZE big, which isn't a number of points"},
      // A later size replaces an earlier one.
      {"LUT_3D_SIZE 9\nLUT_3D_SIZE 2\n" + kEight, ""},
      {"LUT_3D_SIZE 2\n" + kEight + "LUT_1D_SIZE 2\n", "look.cube is a 1D LUT; looks need 3D LUTs"},
      // A trailing comment after three numbers still makes an entry; a leading plus makes a keyword line.
      {"LUT_3D_SIZE 2\n" + kEight.substr(6) + "0 0 0 # black\n+1 1 1\n", ""},
      {"LUT_3D_SIZE 2\n" + kEight + "+1 1 1\n", ""},
      {"LUT_3D_SIZE 2\n" + kEight + "\xFF\n", "Normalising failed: can't read look.cube as text"},
      // Line separators other than line feeds, and no-break spaces around a line.
      {"LUT_3D_SIZE 2\xE2\x80\xA8" + identity(2, "\xC2\x85") + "\xC2\xA0\xE3\x80\x80", ""},
  };
  for (const Case& c : cases) {
    const auto look = read(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(look) << c.text << "\n" << look.error().to_string();
      // Every accepted case describes a size 2 table: 8 entries of 4 floats make 32, and at 4
      // bytes a float that is 128 bytes, or 8 × 16.
      EXPECT_EQ(look->size, 2u);
      EXPECT_EQ(look->entries.size(), 32u);
      EXPECT_EQ(look->bytes().size(), 8u * 16);
    } else {
      ASSERT_FALSE(look) << c.text;
      EXPECT_EQ(look.error().to_string(), c.error) << c.text;
    }
  }
  // A file that isn't there gives the same message as one whose bytes aren't text.
  const auto missing = CubeLUT::read(folder_ / "missing.cube");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Normalising failed: can't read missing.cube as text");
}

TEST_F(CubeLUTTest, KeepsTheFileOrderAndRescalesTheDomain) {
  // The first seven entries of kEight are followed by "2 2 1" in place of the last. With a domain
  // of 0 to 2 each colour value is halved, so 1 becomes 0.5 and 2 becomes 1.
  auto look = read("LUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\n" + kEight.substr(0, 42) + "2 2 1\n");
  ASSERT_TRUE(look) << look.error().to_string();
  const CubeLUTTable table = look->table();
  // The second entry in the file, "1 0 0", must sit at red index 1. If blue ran fastest, this
  // look-up would find "0 0 1" and give 0.
  EXPECT_FLOAT_EQ(table.value(1, 0, 0, 0), 0.5f);
  EXPECT_FLOAT_EQ(table.value(0, 1, 0, 1), 0.5f);
  EXPECT_FLOAT_EQ(table.value(1, 1, 1, 0), 1.0f);
  EXPECT_FLOAT_EQ(table.value(1, 1, 1, 2), 0.5f);
  // Alpha is filled in as 1 and takes no part in the rescaling.
  EXPECT_FLOAT_EQ(table.value(1, 1, 1, 3), 1.0f);

  // Equal ends divide by 0.0001, never by 0; a DOMAIN line of two values is ignored.
  look = read("LUT_3D_SIZE 2\nDOMAIN_MIN 1 0 0\nDOMAIN_MAX 1 1 1\nDOMAIN_MAX 5 5\n" + kEight);
  ASSERT_TRUE(look);
  // Red has both ends at 1, so 0 becomes (0 - 1) / 0.0001 = -10000. The result isn't clamped to
  // the 0 to 1 range.
  EXPECT_FLOAT_EQ(look->table().value(0, 0, 0, 0), -10000.0f);
  EXPECT_FLOAT_EQ(look->table().value(1, 0, 0, 0), 0.0f);
  // Green keeps the domain 0 to 1; had the "5 5" line counted, this would be 0.2.
  EXPECT_FLOAT_EQ(look->table().value(0, 1, 0, 1), 1.0f);
}

TEST_F(CubeLUTTest, IdentityPreviewShowsTwoEqualHalvesAndADivider) {
  const auto look = read("LUT_3D_SIZE 17\n" + identity(17));
  ASSERT_TRUE(look);
  // The odd width loses a column: 2 × (513 / 2) = 512, so the right half starts at x = 256.
  const RasterImage preview = CubeLUT::preview(*look, 513, 256);
  ASSERT_EQ(preview.width, 512u);
  ASSERT_EQ(preview.height, 256u);
  EXPECT_FALSE(preview.has_alpha);
  const auto pixel = [&](std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = preview.pixels.data() + (std::size_t{y} * preview.width + x) * 4;
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  // Mismatches are counted and checked once, so a broken chart gives one failure instead of one
  // for each channel of each pixel. A difference of 1 is allowed for rounding.
  int differing = 0;
  for (std::uint32_t y = 0; y < 256; ++y) {
    EXPECT_EQ(pixel(255, y), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(256, y), (std::array<int, 4>{255, 255, 255, 255}));
    // The divider covers the left half's last column and the right half's first.
    for (std::uint32_t x = 1; x < 255; ++x) {
      const auto left = pixel(x, y), right = pixel(256 + x, y);
      for (int k = 0; k < 3; ++k) differing += std::abs(left[k] - right[k]) > 1;
    }
  }
  EXPECT_EQ(differing, 0);
  // The sweep starts at pure red on the top row; the grey ramp fills the last third.
  EXPECT_EQ(pixel(0, 0), (std::array<int, 4>{255, 0, 0, 255}));
  // Row 200 of 256 lies in the ramp, which starts from black at the left edge.
  EXPECT_EQ(pixel(0, 200), (std::array<int, 4>{0, 0, 0, 255}));
  EXPECT_EQ(pixel(128, 200)[0], pixel(128, 200)[2]);

  // An inverting look turns the sweep's red end (1, 0.19, 0) at x = 1 into (0, 0.81, 1).
  std::string inverted;
  // Counting down puts "1 1 1" at lattice point (0, 0, 0), so each entry is 1 minus its own
  // coordinate.
  for (int b = 1; b >= 0; --b)
    for (int g = 1; g >= 0; --g)
      for (int r = 1; r >= 0; --r)
        inverted += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + "\n";
  const auto invert = read("LUT_3D_SIZE 2\n" + inverted);
  ASSERT_TRUE(invert);
  const RasterImage flipped = CubeLUT::preview(*invert, 64, 32);
  // At width 64 the right half starts at column 32, which the divider covers. Column 33 is
  // therefore the first to show the look, at x = 1 of that half.
  const std::uint8_t* right = flipped.pixels.data() + 33 * 4;
  EXPECT_EQ((std::array<int, 3>{right[0], right[1], right[2]}), (std::array<int, 3>{0, 206, 255}));
}

}  // namespace
}  // namespace corvelin::looks
