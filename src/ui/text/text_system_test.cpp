/*
 * Checks font registration, request resolution, metrics and layout against DejaVu files, some of
 * them renamed so that no installed font can answer for them. The fixture's tests share the
 * process-wide text system, where the fonts it registers stay. The TextSystemFonts tests build a
 * system of their own, count from the fonts already there and take out what they add. An unknown
 * family still resolves to some face, so the tests compare family names and don't rely on an id
 * alone.
 */
#include "ui/text/text_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/testing/test_fonts.h"

namespace corvelin::ui {
namespace {

// DejaVu Sans under a family name no machine has, registered from memory once.
const char* const kMemoryFamily = "Qwzxyv Sans";

// The static is set on the first call only, so the file is registered once however many tests run;
// a failure is kept too and stops each later fixture test in its SetUp.
bool register_memory_font() {
  static const bool added = TextSystem::shared()
                                .add_fonts(std::vector<FontFile>{FontFile::owned(
                                    testing::renamed_font(testing::dejavu_file("DejaVuSans.ttf"), "DejaVu", "Qwzxyv"))})
                                .has_value();
  return added;
}

FontRequest request(std::string family, float weight = 400) {
  FontRequest r;
  r.family = std::move(family);
  r.weight = weight;
  return r;
}

// A failed assertion in SetUp keeps the test's body from running, so the bodies can count on both
// sets of fonts.
struct TextSystemTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(testing::register_test_fonts());
    ASSERT_TRUE(register_memory_font());
  }
  TextSystem& system = TextSystem::shared();
};

TEST_F(TextSystemTest, FontsRegisteredFromMemoryResolve) {
  const auto id = system.font_id(request(kMemoryFamily));
  ASSERT_TRUE(id);
  // The name is what proves the match: `font_id` would also succeed with a fallback face had the
  // registration been lost.
  EXPECT_EQ(system.family_name(*id), kMemoryFamily);
  const auto families = system.all_font_families();
  EXPECT_NE(std::find(families.begin(), families.end(), kMemoryFamily), families.end());
  // Asked again, the same id.
  EXPECT_EQ(*system.font_id(request(kMemoryFamily)), *id);
}

TEST_F(TextSystemTest, BytesThatAreNoFontFailWithNothingAdded) {
  // The good file comes first so that there is something to roll back when the second one fails.
  const std::vector<FontFile> files{
      FontFile::owned(testing::renamed_font(testing::dejavu_file("DejaVuSans.ttf"), "DejaVu", "Plorkv")),
      FontFile::owned({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'})};
  const auto added = system.add_fonts(files);
  ASSERT_FALSE(added);
  EXPECT_EQ(added.error(), "Could not load an embedded font.");
  const auto families = system.all_font_families();
  EXPECT_EQ(std::find(families.begin(), families.end(), "Plorkv Sans"), families.end());
  EXPECT_NE(system.family_name(*system.font_id(request("Plorkv Sans"))), "Plorkv Sans");
  // A file of no bytes is a failure as well, not a font to skip.
  EXPECT_FALSE(system.add_fonts(std::vector<FontFile>{FontFile::owned({})}));
}

// What a test or a kit registered can be taken out again, so that the next request resolves as before it came.
TEST(TextSystemFonts, FontsTakenOutAgainResolveAsBeforeTheyCame) {
  TextSystem system;
  const std::vector<FontFile> file{
      FontFile::owned(testing::renamed_font(testing::dejavu_file("DejaVuSans.ttf"), "DejaVu", "Vorlkq"))};
  // Counts are compared with this starting point, so the test doesn't depend on what was
  // registered earlier.
  const std::size_t before = system.fonts_added();
  ASSERT_TRUE(system.add_fonts(file));
  EXPECT_EQ(system.fonts_added(), before + 1);
  // Adding the same file twice succeeds but leaves the count alone, which is why a single removal
  // below is enough.
  ASSERT_TRUE(system.add_fonts(file));
  EXPECT_EQ(system.fonts_added(), before + 1) << "the same bytes are registered once";
  const FontId added = *system.font_id(request("Vorlkq Sans"));
  ASSERT_EQ(system.family_name(added), "Vorlkq Sans");

  EXPECT_TRUE(system.remove_fonts_after(before));
  EXPECT_FALSE(system.remove_fonts_after(before)) << "nothing more to take out";
  EXPECT_EQ(system.fonts_added(), before);
  const auto families = system.all_font_families();
  EXPECT_EQ(std::find(families.begin(), families.end(), "Vorlkq Sans"), families.end());
  EXPECT_NE(system.family_name(*system.font_id(request("Vorlkq Sans"))), "Vorlkq Sans");
  EXPECT_EQ(system.family_name(added), "Vorlkq Sans") << "an id given out stays valid";

  // Bytes taken out must register anew: the check for duplicates may not go on counting them as
  // present.
  ASSERT_TRUE(system.add_fonts(file));
  EXPECT_EQ(system.family_name(*system.font_id(request("Vorlkq Sans"))), "Vorlkq Sans");
  EXPECT_TRUE(system.remove_fonts_after(before));
}

// Qt gives a removed font's id to the next font registered and finds a face by that id: the face of a font
// taken out must not stand in for the one registered after it.
TEST(TextSystemFonts, AFontRegisteredWhereOneWasTakenOutIsLaidOutInItsOwnFace) {
  TextSystem system;
  const std::size_t before = system.fonts_added();
  const auto file = [](const char* name, const char* family) {
    return std::vector<FontFile>{FontFile::owned(testing::renamed_font(testing::dejavu_file(name), "DejaVu", family))};
  };
  // One run covers the whole text, its length counted in UTF-8 bytes; the span points at the local
  // `run`, which lives until the layout returns.
  const auto width = [&](FontId font, std::string_view text) {
    const FontRun run{text.size(), font};
    return system.layout_line(text, 20, std::span(&run, 1)).width();
  };
  ASSERT_TRUE(system.add_fonts(file("DejaVuSans-Bold.ttf", "Wqzkvb")));
  const FontId bold = *system.font_id(request("Wqzkvb Sans", 700));
  ASSERT_EQ(system.family_name(bold), "Wqzkvb Sans");
  // The bold face is proportional, so the widths differ. Measuring here also puts the face to use
  // before it is removed; if it then stood in for the next font, the equal widths expected below
  // would not come out.
  ASSERT_NE(width(bold, "iiii"), width(bold, "mmmm"));
  ASSERT_TRUE(system.remove_fonts_after(before));

  ASSERT_TRUE(system.add_fonts(file("DejaVuSansMono.ttf", "Mqzkvb")));
  // Renaming replaces only the "DejaVu" part, so "DejaVu Sans Mono" becomes "Mqzkvb Sans Mono".
  const FontId mono = *system.font_id(request("Mqzkvb Sans Mono"));
  EXPECT_EQ(system.family_name(mono), "Mqzkvb Sans Mono");
  EXPECT_FLOAT_EQ(width(mono, "iiii"), width(mono, "mmmm")) << "every glyph of a monospaced face is as wide";
  EXPECT_TRUE(system.remove_fonts_after(before));
}

TEST_F(TextSystemTest, WeightsLandingOnOneFaceShareAnId) {
  // The memory family has one face; DejaVu Sans a book and a bold one.
  std::vector<FontId> one;
  // With a single face to choose from, six different requests must all end at the same id.
  for (const float weight : {300, 400, 500, 600, 700, 800})
    one.push_back(*system.font_id(request(kMemoryFamily, weight)));
  EXPECT_TRUE(std::all_of(one.begin(), one.end(), [&](FontId id) { return id == one.front(); }));

  const FontId book = *system.font_id(request("DejaVu Sans", 400));
  const FontId bold = *system.font_id(request("DejaVu Sans", 700));
  EXPECT_NE(book, bold);
  // 500 is 100 away from the book face's 400 and 200 from the bold one's 700, while 800 lies
  // beyond bold, so each shares the id of its nearer face.
  EXPECT_EQ(*system.font_id(request("DejaVu Sans", 500)), book);
  EXPECT_EQ(*system.font_id(request("DejaVu Sans", 800)), bold);
  EXPECT_EQ(system.family_name(bold), "DejaVu Sans");
}

TEST_F(TextSystemTest, UnknownFamiliesFallBackThroughTheirFallbacksThenTheSystem) {
  const auto unknown = system.font_id(request("No Such Family"));
  ASSERT_TRUE(unknown);
  EXPECT_NE(system.family_name(*unknown), "No Such Family");
  // An empty name would mean an id the system did not give, so this shows that the fallback is a
  // real face.
  EXPECT_FALSE(system.family_name(*unknown).empty());

  FontRequest with_fallback = request("No Such Family");
  // The first fallback is unknown too, so the search has to go on to the second instead of
  // settling for the system's choice.
  with_fallback.fallbacks = std::vector<std::string>{"Nor This One", kMemoryFamily};
  EXPECT_EQ(system.family_name(*system.font_id(with_fallback)), kMemoryFamily);
}

TEST_F(TextSystemTest, MetricsAndGlyphsAreInFontUnits) {
  const FontId id = *system.font_id(request("DejaVu Sans"));
  const FontMetrics m = system.metrics(id);
  EXPECT_EQ(m.units_per_em, 2048);
  EXPECT_EQ(m.ascent, 1901);
  // Negative because y grows upwards from the baseline: from 1901 down to -483 the face spans 2384
  // units, about 1.16 em.
  EXPECT_EQ(m.descent, -483);
  EXPECT_LT(m.underline_position, 0);
  EXPECT_GT(m.bounding_box.size.width, 0);

  const auto m_glyph = system.glyph_for_char(id, U'm');
  ASSERT_TRUE(m_glyph);
  // In font units, whatever the size of the text: at 20 pixels this advance is 1995 * 20 / 2048,
  // about 19.5 pixels.
  EXPECT_EQ(system.advance(id, *m_glyph)->x, 1995);
  EXPECT_GT(system.typographic_bounds(id, *m_glyph)->size.height, 0);
  EXPECT_FALSE(system.glyph_for_char(id, U'\uE000'));  // private use: DejaVu has none
  EXPECT_FALSE(system.glyph_for_char(id, 0xD800));     // a surrogate is no character
  // Glyph ids in a TrueType font fit in 16 bits, so this one is past the end of any face.
  EXPECT_FALSE(system.advance(id, 1'000'000));
  EXPECT_FALSE(system.advance(FontId{999'999}, 1));
  // `metrics` has no way to report an error, so an unknown id gives default metrics where
  // `advance` fails.
  EXPECT_EQ(system.metrics(FontId{999'999}), FontMetrics{});
}

}  // namespace
}  // namespace corvelin::ui
