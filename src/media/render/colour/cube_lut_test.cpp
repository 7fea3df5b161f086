/*
 * Tests .cube parsing and the drawing of parsed tables. A list of short texts covers sizes,
 * counts, separators and errors; further tests look at titles, domains and the numbers in the
 * table. The last test renders small grey pictures through a table and compares their bytes with
 * pictures of the expected grey.
 */
#include "media/render/colour/cube_lut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "media/image/context.h"
#include "media/image/readback.h"

namespace corvelin {
namespace {

// The rows are all alike, since the callers depend on their number and not on their values. The
// last row ends with a separator too.
std::string entries(int count, const std::string& separator = "\n") {
  std::string text;
  for (int i = 0; i < count; ++i) text += "0.5 0.25 1" + separator;
  return text;
}

TEST(CubeLUT, ParsesOrRefusesTables) {
  using E = CubeLUTParseError;
  // A case without an error must parse; size is compared only then.
  struct Case {
    const char* name;
    std::string text;
    std::optional<E> error;
    std::int64_t size = 0;
  };
  // The sizes pin the order of the checks: 128 passes the limit and then lacks its 2,097,152 rows,
  // while 129 is refused before the rows are counted. Among the odd lines, the row followed by "#
  // x" is the eighth entry, and the lines of two and four numbers are ignored. Literals are split
  // after a hex escape because a digit that followed directly would be read as part of it.
  const Case cases[] = {
      {"lower-case keyword", "lut_3d_size 2\n" + entries(8), std::nullopt, 2},
      {"3-D over 1-D", "LUT_3D_SIZE 2\nLUT_1D_SIZE 4\n" + entries(8), std::nullopt, 2},
      {"3-D over 1-D, counted as 3-D", "LUT_3D_SIZE 2\nLUT_1D_SIZE 4\n" + entries(4), E{E::EntryCount{8, 4}}},
      {"largest size", "LUT_3D_SIZE 128\n", E{E::EntryCount{2'097'152, 0}}},
      {"too large", "LUT_3D_SIZE 129\n" + entries(8), E{E::TooLarge{129}}},
      {"huge size", "LUT_3D_SIZE 9223372036854775807\n", E{E::TooLarge{9'223'372'036'854'775'807}}},
      {"negative size", "LUT_3D_SIZE -3\n", E{E::EntryCount{0, 0}}},
      {"no size", entries(8), E{E::MissingSize{}}},
      {"size unset by a bad line", "LUT_3D_SIZE 2\nLUT_3D_SIZE two\n" + entries(8), E{E::MissingSize{}}},
      {"later size wins", "LUT_3D_SIZE 3\nLUT_3D_SIZE 2\n" + entries(8), std::nullopt, 2},
      {"size 0", "LUT_3D_SIZE 0\n", std::nullopt, 0},
      {"size 1", "LUT_3D_SIZE 1\n" + entries(1), std::nullopt, 1},
      {"comments and odd lines", "# a comment\nLUT_3D_SIZE 2\n" + entries(7) + "0.5 0.5 0.5 # x\n1 2\n1 2 3 4\nfoo\n",
       std::nullopt, 2},
      {"every separator",
       "LUT_3D_SIZE 2\r\n0 0 0\r0 0 0\v0 0 0\f0 0 0\xC2\x85"
       "0 0 0\xE2\x80\xA8"
       "0 0 0\xE2\x80\xA9"
       "0 0 0\n\n0 0 0",
       std::nullopt, 2},
      {"unicode spaces",
       "LUT_3D_SIZE\xE3\x80\x80"
       "1\n\xC2\xA0"
       "1\xE2\x80\x83"
       "1\t1\xE2\x80\xAF\n",
       std::nullopt, 1},
      {"1-D", "LUT_1D_SIZE 3\n" + entries(3), std::nullopt, 33},
      {"1-D wrong count", "LUT_1D_SIZE 3\n" + entries(2), E{E::EntryCount{3, 2}}},
      {"1-D of one entry", "LUT_1D_SIZE 1\n" + entries(1), E{E::EntryCount{2, 1}}},
      {"1-D of none", "LUT_1D_SIZE 0\n", E{E::EntryCount{2, 0}}},
      {"not-a-number entries", "LUT_3D_SIZE 1\nnan inf -inf\n", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    // Names the case in a failure, as all cases share the checks below.
    SCOPED_TRACE(c.name);
    const Result<CubeLUT, CubeLUTParseError> lut = CubeLUT::parse(c.text);
    if (c.error) {
      // An assertion rather than an expectation, so that error() is not asked of a table that
      // parsed.
      ASSERT_FALSE(lut.has_value());
      EXPECT_EQ(lut.error(), *c.error);
      continue;
    }
    ASSERT_TRUE(lut.has_value()) << lut.error().message();
    EXPECT_EQ(lut->size, c.size);
    // Four floats an entry: none for size 0, and 33 * 33 * 33 * 4 = 143,748 for a resampled table.
    EXPECT_EQ(lut->data.size(), static_cast<std::size_t>(c.size * c.size * c.size * 4));
  }
}

TEST(CubeLUT, ErrorMessages) {
  using E = CubeLUTParseError;
  EXPECT_EQ(E{E::MissingSize{}}.message(), "The .cube file has no LUT_3D_SIZE or LUT_1D_SIZE.");
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((E{E::EntryCount{8, 4}}.message()), "The .cube file should have 8 entries but has 4.");
  EXPECT_EQ(E{E::TooLarge{129}}.message(), "LUT size 129 is larger than 128.");
}

TEST(CubeLUT, TitlesDomainsAndEntriesInFileOrder) {
  // The second title wins and shows that its keyword may be lower case; its spaces and quotes are
  // trimmed.
  const Result<CubeLUT, CubeLUTParseError> lut = CubeLUT::parse(
      "TITLE \"First\"\ntitle   \"Warm look\"  \nDOMAIN_MIN 0.1 0.2\nDOMAIN_MAX 2 3 4\nLUT_3D_SIZE 1\n0.5 0.25 1\n");
  ASSERT_TRUE(lut.has_value());
  EXPECT_EQ(lut->title, "Warm look");
  // Two numbers are no domain: the default stays.
  EXPECT_EQ(lut->domain_min, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(lut->domain_max, (std::array<float, 3>{2, 3, 4}));
  // The fourth number is the 1 that parse adds to each row.
  EXPECT_EQ(lut->data, (std::vector<float>{0.5f, 0.25f, 1, 1}));
  EXPECT_EQ(CubeLUT::parse("LUT_3D_SIZE 0\n")->title, std::nullopt);
}

TEST(CubeLUT, OneDimensionalTablesAreResampledToThirtyThreePoints) {
  // Two rows from 0 to 1 make an identity table: grid point i of an axis holds i / 32.
  const Result<CubeLUT, CubeLUTParseError> lut = CubeLUT::parse("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
  ASSERT_TRUE(lut.has_value());
  ASSERT_EQ(lut->size, 33);
  // Two of the points differ on every axis, so that swapped axes or channels would show.
  for (const auto [r, g, b] : {std::array{0, 0, 0}, std::array{32, 0, 16}, std::array{5, 31, 32}}) {
    // Red moves by one entry, green by 33 and blue by 33 * 33; the point 5, 31, 32 is entry
    // 35,876.
    const std::size_t i = ((static_cast<std::size_t>(b) * 33 + g) * 33 + r) * 4;
    EXPECT_FLOAT_EQ(lut->data[i], r / 32.0f);
    EXPECT_FLOAT_EQ(lut->data[i + 1], g / 32.0f);
    EXPECT_FLOAT_EQ(lut->data[i + 2], b / 32.0f);
    EXPECT_EQ(lut->data[i + 3], 1);
  }
  // Three points: halfway along the axis lies the middle entry.
  const Result<CubeLUT, CubeLUTParseError> bent = CubeLUT::parse("LUT_1D_SIZE 3\n0 0 0\n0.25 0.5 1\n1 1 1\n");
  ASSERT_TRUE(bent.has_value());
  // Grid point 16 of 0..32 on each axis.
  const std::size_t middle = ((16 * 33 + 16) * 33 + 16) * 4;
  EXPECT_FLOAT_EQ(bent->data[middle], 0.25f);
  EXPECT_FLOAT_EQ(bent->data[middle + 1], 0.5f);
  EXPECT_FLOAT_EQ(bent->data[middle + 2], 1);
}

TEST(CubeLUT, DomainsScaleTheInputBeforeTheLookup) {
  const auto grey = [](float v) {
    return image::Image::bitmap_f32(2, 2, std::vector<float>{v, v, v, 1, v, v, v, 1, v, v, v, 1, v, v, v, 1});
  };
  const auto context = image::Context::create(1);
  const auto read = [&](const image::Image& image) {
    const auto bitmap = context->render_rgba8(image, Rect{0, 0, 2, 2});
    // A failed render gives no bytes, which the size check below catches; otherwise two failures
    // would compare as equal.
    return bitmap.has_value() ? bitmap->bytes : std::vector<std::uint8_t>{};
  };
  CubeLUT lut = *CubeLUT::parse("LUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
  // The unit domain reads the picture itself.
  const image::Image plain = CubeLUT::apply(lut, grey(0.5));
  ASSERT_NE(plain.as<image::Node::Kernel>(), nullptr);

  struct Case {
    std::array<float, 3> min;
    std::array<float, 3> max;
    float input;
    float expected;  // what the identity table gives for the scaled input
  };
  // A domain of 0 to 2 halves every channel; an empty domain scales by a million around its minimum.
  for (const Case& c : {Case{{0, 0, 0}, {2, 2, 2}, 0.5f, 0.25f}, Case{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 0.5f, 0},
                        Case{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, 0.6f, 1}}) {
    // The domain is set on the parsed table, so one identity table serves all cases. For the empty
    // domain at 0.5, an input of 0.5 lands on 0, while 0.6 lands near 100,000 and reads the
    // table's upper end.
    lut.domain_min = c.min;
    lut.domain_max = c.max;
    const std::vector<std::uint8_t> graded = read(CubeLUT::apply(lut, grey(c.input)));
    // 2 by 2 pixels of four bytes.
    ASSERT_EQ(graded.size(), 16u);
    // The expected grey goes through the same renderer, so both sides are rounded alike.
    EXPECT_EQ(graded, read(grey(c.expected)));
  }
  // Tables too small to look up in draw nothing.
  const image::Image none = CubeLUT::apply(*CubeLUT::parse("LUT_3D_SIZE 1\n1 1 1\n"), grey(0.5));
  // One entry parses as a table but leaves the filter without neighbours to blend between.
  EXPECT_TRUE(image::is_empty(none.extent()));
}

}  // namespace
}  // namespace corvelin
