/*
 * Builds small projects in memory, reads the glow or spotlight card from every clip gathered, and
 * compares the card with expected lines of text. One string holds a row's label, value, range and
 * step, so a change to any of them shows up as a failed case. Each test runs a table of named
 * cases first, then checks selections that must give no card. The clip helpers set only the
 * setting under test, and the tables depend on the default amounts those helpers supply.
 */
#include "app/inspector/read/glow_cards.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/read/testing/card_lines.h"
#include "app/inspector/read/testing/gather_all.h"
#include "core/kit/kit.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::read {
namespace {

using namespace test_timeline;
// Named here so it wins over the app's timeline namespace when a unity batch brings that in.
using test_timeline::timeline;
using testing::lines;
using Lines = std::vector<std::string>;
using M = background::MatteState;

// With no glow the clip comes back untouched. With one, its video properties are replaced whole,
// so anything set on them earlier is lost.
Clip with_glow(Clip c, std::optional<Glow> glow) {
  if (glow) {
    c.video = VideoProperties{};
    c.video->glow = glow;
  }
  return c;
}

Clip plain_graphic(std::string id) {
  GraphicContent g;
  g.template_name = "lowerThird";
  return clip_of(std::move(id), 0, 2, ClipContent::graphic(std::move(g)));
}

// The default strength and size are the amounts behind the expected strings the cases share, so
// changing one here means changing the string too.
Glow glow_in(std::string colour, double strength = 60, double size = 24) {
  return Glow{std::move(colour), strength, size};
}

TEST(GlowCard, SharedGlowOverTitlesAndGraphics) {
  Tokens tokens;
  // This is the only token in the kit: {brand.accent} resolves to the same red the hex cases use,
  // and {brand.gone} finds nothing.
  tokens.values["brand.accent"] = ParamValue::string("#FF0000");
  struct Case {
    std::string name;
    std::vector<Clip> clips;
    Lines lines;
  };
  // Strength is stored out of 100 but edited from 0 to 1, so a stored 60 becomes 0.6 and still
  // shows as 60 %.
  const std::string strength = "Strength: 60 % (0 to 1 by 0.01)";
  const std::string size = "Size: 24 (1 to 120 by 1)";
  // Strengths of 50 and 50.00000001 are 1e-8 apart as stored but 1e-10 apart once divided by 100,
  // and must count as equal. The swatch count is 9 when the shared colour is #FF0000 and 8 when it
  // is white or mixed.
  const std::vector<Case> cases = {
      {"one of two glows", {with_glow(text_clip("a", 0, 2), glow_in("#FF0000")), plain_graphic("b")}, {"Glow: mixed"}},
      {"none", {text_clip("a", 0, 2), plain_graphic("b")}, {"Glow: off"}},
      // A token that resolves to the very colour of the hex text is the same colour; the kit line says one
      // clip follows.
      {"a hex red beside the accent token",
       {with_glow(text_clip("a", 0, 2), glow_in("#FF0000")), with_glow(plain_graphic("b"), glow_in("{brand.accent}"))},
       {"Glow: on", strength, size, "Colour: #FF0000 (9 swatches)", "kit: Some follow the kit"}},
      {"a colour that is neither hex nor token reads white",
       {with_glow(text_clip("a", 0, 2), glow_in("crimson"))},
       {"Glow: on", strength, size, "Colour: #FFFFFF (8 swatches)"}},
      {"a token the kit lacks reads white",
       {with_glow(text_clip("a", 0, 2), glow_in("{brand.gone}"))},
       {"Glow: on", strength, size, "Colour: #FFFFFF (8 swatches)", "kit: From kit: Accent #FF0000"}},
      {"strengths compared after the division by 100",
       {with_glow(text_clip("a", 0, 2), glow_in("#FF0000", 50)),
        with_glow(plain_graphic("b"), glow_in("#FF0000", 50.00000001))},
       {"Glow: on", "Strength: 50 % (0 to 1 by 0.01)", size, "Colour: #FF0000 (9 swatches)"}},
      {"colours and sizes apart",
       {with_glow(text_clip("a", 0, 2), glow_in("#FF0000", 60, 10)), with_glow(plain_graphic("b"), glow_in("#00FF00"))},
       {"Glow: on", strength, "Size: mixed (1 to 120 by 1)", "Colour: mixed (8 swatches)"}},
  };
  for (const Case& c : cases) {
    const Project p = test_timeline::timeline({video("v", "Text", RippleMode::cut, c.clips)});
    const std::optional<Card> card = glow_card(p, testing::gather_all(p), tokens);
    // The lines after this dereference the card, so a missing one has to end the test here; the
    // case name tells which row of the table failed.
    ASSERT_TRUE(card) << c.name;
    EXPECT_EQ(card->title, "Glow");
    EXPECT_EQ(lines(*card), c.lines) << c.name;
  }

  // The title does have a glow, so the media clip alone must be what removes the card.
  const Project p = test_timeline::timeline(
      {video("v", "Text", RippleMode::cut,
             {with_glow(text_clip("a", 0, 2), glow_in("{brand.accent}")), media_clip("m", 2, 2)})});
  EXPECT_FALSE(glow_card(p, testing::gather_all(p), tokens)) << "a media clip has no glow card";
  const Project one = test_timeline::timeline(
      {video("v", "Text", RippleMode::cut, {with_glow(plain_graphic("g"), glow_in("#000000"))})});
  // The text lines don't show which field a row edits, so the fields and their order are checked
  // apart from them.
  EXPECT_EQ(testing::fields(*glow_card(one, testing::gather_all(one), tokens)),
            (Lines{"GlowOn", "GlowStrength", "GlowSize", "GlowColour"}));
}

TEST(SpotlightCard, RowsAndTheVignetteNotice) {
  // The media id matters twice: it decides whether the project has the item, and it is the key
  // looked up in the mattes.
  const auto lit = [](std::string id, std::string media, std::optional<Spotlight> spot) {
    Clip c = media_clip(std::move(id), 0, 2, std::move(media));
    if (spot) {
      c.video = VideoProperties{};
      c.video->spotlight = spot;
    }
    return c;
  };
  const std::string notice =
      "note: No matte on this take: drawn as a vignette. Make the matte to light just the person.";
  // These are the amounts of a default Spotlight: 55, 24 and 0. Changing those defaults breaks
  // every case that expects these rows.
  const Lines rows = {"Spotlight: on", "Darken room: 55 % (0 to 1 by 0.01)", "Soft edge: 24 (0 to 100 by 1)",
                      "Blur room: 0 (0 to 40 by 1)"};
  // Works on a copy, so the plain rows stay usable for the cases without a notice, and puts the
  // notice after the amounts.
  const auto with_notice = [&] {
    Lines out = rows;
    out.push_back(notice);
    return out;
  };
  struct Case {
    std::string name;
    std::vector<Clip> clips;
    std::optional<Mattes> mattes;
    Lines lines;
  };
  // Passing no mattes differs from passing an empty set: the first gives no notice, the second
  // means the take has none and gives one. A matte still being made counts as none. The mixed case
  // shows no notice even with an empty set, as its card ends at the toggle. Soft edges of 24 and
  // 24.0000000001 read as one value.
  const std::vector<Case> cases = {
      {"one of two lit",
       {lit("a", "med_a", Spotlight{}), lit("b", "med_a", std::nullopt)},
       Mattes{},
       {"Spotlight: mixed"}},
      {"no mattes passed", {lit("a", "med_a", Spotlight{})}, std::nullopt, rows},
      {"a matte being made",
       {lit("a", "med_a", Spotlight{})},
       Mattes{{"med_a", M{M::Making{40, false}}}},
       with_notice()},
      {"no entry", {lit("a", "med_a", Spotlight{})}, Mattes{}, with_notice()},
      {"made", {lit("a", "med_a", Spotlight{})}, Mattes{{"med_a", M{M::Made{}}}}, rows},
      {"made by the system's cutout", {lit("a", "med_a", Spotlight{})}, Mattes{{"med_a", M{M::BuiltIn{}}}}, rows},
      // A clip whose media the project lacks is passed over; the next take has its matte.
      {"removed media skipped",
       {lit("a", "med_gone", Spotlight{}), lit("b", "med_a", Spotlight{})},
       Mattes{{"med_a", M{M::Made{}}}},
       rows},
      {"amounts apart",
       {lit("a", "med_a", Spotlight{55, 24, 0}), lit("b", "med_a", Spotlight{30, 24.0000000001, 12})},
       std::nullopt,
       {"Spotlight: on", "Darken room: mixed (0 to 1 by 0.01)", "Soft edge: 24 (0 to 100 by 1)",
        "Blur room: mixed (0 to 40 by 1)"}},
  };
  for (const Case& c : cases) {
    const Project p = test_timeline::timeline({video("v", "Camera", RippleMode::cut, c.clips)});
    const std::optional<Card> card = spotlight_card(p, testing::gather_all(p), c.mattes);
    ASSERT_TRUE(card) << c.name;
    EXPECT_EQ(card->title, "Spotlight");
    EXPECT_EQ(lines(*card), c.lines) << c.name;
  }

  const Project p = test_timeline::timeline(
      {video("v", "Camera", RippleMode::cut, {lit("a", "med_a", Spotlight{}), plain_graphic("g")})});
  EXPECT_FALSE(spotlight_card(p, testing::gather_all(p), Mattes{})) << "every clip must play media";
  // An empty selection must give no card, although "every clip plays media" is trivially true of
  // no clips.
  EXPECT_FALSE(spotlight_card(p, {}, Mattes{}));
}

}  // namespace
}  // namespace corvelin::app::inspector::read
