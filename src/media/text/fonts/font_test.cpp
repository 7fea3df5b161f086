/*
 * Checks how a `Font` is made from bytes in memory and what it then reports: names, tracking,
 * metrics and identity. Small faces built table by table serve where exact values matter, and
 * DejaVu Sans serves as a real face. `from_data` gives nothing for bytes it cannot read, so tests
 * that go on to use a font rely on it having succeeded.
 */
#include "media/text/fonts/font.h"

#include <gtest/gtest.h>

#include "core/hash/sha256.h"
#include "media/text/testing/test_fonts.h"
#include "media/text/testing/test_sfnt.h"

namespace corvelin::text {
namespace {

using test_fonts::dejavu_sans;
using test_fonts::shared;

// Builds the tables of a minimal face. Name record 1 is the family, 6 the PostScript name and 16
// the typographic family, which is left out when empty so that the fallback to record 1 can be
// tested.
std::vector<test_sfnt::Table> named_face(const std::u16string& postscript, const std::u16string& family,
                                         const std::u16string& typographic_family = u"") {
  std::vector<test_sfnt::NameRecord> names{{3, 1, 0x0409, 1, test_sfnt::utf16be(family)},
                                           {3, 1, 0x0409, 6, test_sfnt::utf16be(postscript)}};
  if (!typographic_family.empty()) names.push_back({3, 1, 0x0409, 16, test_sfnt::utf16be(typographic_family)});
  return {{"head", test_sfnt::head_table(1000)}, {"name", test_sfnt::name_table(names)}};
}

TEST(Font, ChoosesTheFaceOfACollectionByPostScriptName) {
  // The bold face carries the family "Sample Bold" and the typographic family "Sample"; the latter
  // must win, so both faces report "Sample".
  const auto data = shared(test_sfnt::collection(
      {named_face(u"Sample-Regular", u"Sample"), named_face(u"Sample-Bold", u"Sample Bold", u"Sample")}));
  struct Case {
    std::optional<std::string_view> asked;
    std::uint32_t index;
    std::string postscript_name, family;
  };
  const Case cases[] = {
      {std::nullopt, 0, "Sample-Regular", "Sample"},
      {"Sample-Bold", 1, "Sample-Bold", "Sample"},
      {"Sample-Italic", 0, "Sample-Italic", "Sample"},  // no face has it: face 0, under the name asked for
  };
  for (const auto& c : cases) {
    const auto font = Font::from_data(data, c.asked, {}, 12);
    ASSERT_TRUE(font) << c.postscript_name;
    EXPECT_EQ(font->index, c.index) << c.postscript_name;
    EXPECT_EQ(font->postscript_name, c.postscript_name);
    EXPECT_EQ(font->family, c.family);
    EXPECT_EQ(font->data, data) << "shared, not copied";
  }
}

// Covers empty data, a WOFF signature, a face without the head table and a null pointer; each must
// give nothing rather than a partly filled font.
TEST(Font, RefusesBytesThatAreNotAReadableFace) {
  EXPECT_FALSE(Font::from_data(shared({}), std::nullopt, {}, 12));
  EXPECT_FALSE(Font::from_data(shared({'w', 'O', 'F', 'F', 0, 1, 0, 0}), std::nullopt, {}, 12));
  EXPECT_FALSE(Font::from_data(shared(test_sfnt::face({{"name", test_sfnt::name_table({})}})), std::nullopt, {}, 12))
      << "no head table";
  EXPECT_FALSE(Font::from_data(nullptr, std::nullopt, {}, 12));
}

TEST(Font, TrackingScalesTheNormalTrackToPoints) {
  // The track has the value 20 at size 9 and 10 at size 12. Size 10.5 lies halfway, giving 15
  // units, or 10.5 * 15 / 1000 = 0.1575 points. Size 6 is below the first entry and keeps its
  // value of 20.
  const auto with_trak = shared(test_sfnt::face(
      {{"head", test_sfnt::head_table(1000)}, {"trak", test_sfnt::trak_table({9, 12}, {{0, {20, 10}}})}}));
  EXPECT_DOUBLE_EQ(Font::from_data(with_trak, std::nullopt, {}, 10.5)->tracking(), 10.5 * 15 / 1000);
  EXPECT_DOUBLE_EQ(Font::from_data(with_trak, std::nullopt, {}, 6)->tracking(), 6 * 20.0 / 1000);
  EXPECT_EQ(Font::from_data(dejavu_sans(), std::nullopt, {}, 12)->tracking(), 0) << "no trak table";
}

TEST(Font, MetricsOfARealFace) {
  // With 2048 units per em, size 20.48 makes one font unit 0.01 points, so the ascent of 19.01
  // below stands for 1901 units and the descent of 4.83 for 483.
  const auto font = Font::from_data(dejavu_sans(), std::nullopt, {}, 20.48);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->postscript_name, "DejaVuSans");
  EXPECT_EQ(font->family, "DejaVu Sans");
  EXPECT_EQ(font->full_name, "DejaVu Sans");
  const auto m = font->metrics();
  EXPECT_EQ(m.units_per_em, 2048);
  EXPECT_GT(m.glyph_count, 1000u);
  EXPECT_NEAR(m.ascent, 19.01, 1e-3);
  EXPECT_NEAR(m.descent, 4.83, 1e-3) << "a positive distance below the baseline";
  // Its OS/2 table (version 1) has no cap or x height: those read 0 as the face has them.
  EXPECT_EQ(font->cap_height(), 0);
  EXPECT_GT(m.max_width, m.average_width);
  EXPECT_FALSE(m.is_monospace);
}

TEST(Font, IdentityNamesFaceSettingsAndBytes) {
  const auto data = dejavu_sans();
  const auto digest = sha256_hex({reinterpret_cast<const char*>(data->data()), data->size()});
  const auto length = std::to_string(data->size());
  // The setting 0.1f must appear as 0.1, not as the longer decimal of the float widened to double,
  // and whole values keep a ".0". Axis tags are written as decimal numbers.
  const auto bold = Font::from_data(data, "DejaVuSans", {{0x77676874, 700}, {0x77647468, 0.1f}}, 12);
  EXPECT_EQ(bold->identity(), "DejaVuSans#0:[(2003265652, 700.0), (2003072104, 0.1)]:" + length + ":" + digest);
  // The size differs from the font above, yet the expected text has no place for it: identity
  // covers the face, its settings and its bytes, not the size.
  const auto plain = Font::from_data(data, std::nullopt, {}, 30);
  EXPECT_EQ(plain->identity(), "DejaVuSans#0:[]:" + length + ":" + digest);
  EXPECT_EQ(Font::from_data(data, std::nullopt, {}, 30)->identity(), plain->identity());
}

}  // namespace
}  // namespace corvelin::text
