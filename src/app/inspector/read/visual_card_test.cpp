/*
 * Checks the cards of HTML visuals by flattening their rows into text lines and comparing them
 * with literal lists. The clips are built in memory: the declared variables go into the template's
 * JSON and the clip's own values into its props, so a row can show either. The tests also touch
 * two pieces of shared state, the switch that says whether the main thread serves web views and
 * the table of remembered render results, which is keyed by clip id. The choice of renderer
 * sentence is tested apart from the cards, with the statuses passed in directly.
 */
#include "app/inspector/read/visual_card.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/graphics_renderer/renderer_status.h"
#include "app/inspector/read/testing/card_lines.h"
#include "core/composition/composition_variables.h"
#include "core/model/testing/test_timeline.h"
#include "media/graphics_cache/composition_prep.h"
#include "media/graphics_cache/web_view_graphic.h"
#include "media/web/web_bridge.h"

namespace corvelin::app::inspector::read {
namespace {

using composition::VariableDecl;
using composition::VariableKind;
using testing::lines;
using testing::titles;
using Lines = std::vector<std::string>;

// The "note: " prefix is how the line helper prints a note row; the sentence without it is what
// renderer_note returns for a missing renderer.
const std::string kMissing = "note: The graphics renderer draws this visual, and it isn't downloaded yet.";

// `variables` are what the composition declares, with their defaults, and `props` are the values
// the clip sets over them. The id matters in tests that use the render results, because those are
// remembered under it.
Clip visual(std::string id, std::vector<VariableDecl> variables, std::map<std::string, ParamValue> props = {},
            bool webkit = false) {
  GraphicContent g;
  g.template_name = std::string(composition::kVisualTemplate);
  g.props = std::move(props);
  g.propsJSON = composition::VisualSource{"assets/hyperframes/v.html", std::move(variables)}.props_json_for_template(
      webkit, std::nullopt);
  return test_timeline::clip_of(std::move(id), 0, 3, ClipContent::graphic(std::move(g)));
}

// The id must begin with a lowercase ASCII letter, since the label is made by shifting that
// letter: 'h' - 'a' + 'A' gives 'H', so "headline" is labelled "Headline".
VariableDecl variable(std::string id, VariableKind kind, ParamValue value, std::vector<std::string> options = {}) {
  std::string label = id;
  label[0] = static_cast<char>(label[0] - 'a' + 'A');
  return VariableDecl{std::move(id), std::move(label), kind, std::move(value), std::move(options)};
}

// Without the built-in web view, so the outside renderer's answer decides.
class VisualCard : public ::testing::Test {
 protected:
  // The switch outlives a single test and the last test turns it on, so it is reset on both sides.
  // TearDown also runs after an early return or a failed ASSERT.
  void SetUp() override { web::set_main_thread_serves(false); }
  void TearDown() override { web::set_main_thread_serves(false); }
};

// With nothing declared, one note takes the place of the variable rows, and the composition,
// renderer and save rows still follow.
TEST_F(VisualCard, ACompositionWithoutVariables) {
  const std::vector<Card> cards = visual_card(visual("clip_vis_plain", {}));
  ASSERT_EQ(titles(cards), (Lines{"HyperFrames", ""}));
  const Lines expected = {
      "note: This composition declares no variables (data-composition-variables on its <html>).",
      "Composition = assets/hyperframes/v.html",
      kMissing,
      "[Save as Template…]",
  };
  EXPECT_EQ(lines(cards[0]), expected);
  EXPECT_EQ(cards[0].scope, std::nullopt);
  EXPECT_EQ(lines(cards[1]), (Lines{"render 2"}));  // the renderer add-on, needed while the renderer is missing
}

// A value from the props wins over the declared default: "headline" shows "Own words", while
// "count" has no value of its own and shows its default 3. A value of the wrong type does not
// break its row: "loud" holds the text "yes" and reads as off.
TEST_F(VisualCard, ARowPerVariableByItsKind) {
  const auto s = ParamValue::string;
  // Four and five options lie on either side of a limit: "side" with four is drawn as a segmented
  // choice, "corner" with five as chips.
  const std::vector<std::string> four = {"a", "b", "c", "d"};
  const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
  // "tint" is given as fractions and expected as hex: 0.2 × 255 = 51 = 33, 0.4 × 255 = 102 = 66,
  // 0.6 × 255 = 153 = 99, hence #336699. It lists one swatch more than "glow", whose text is no
  // colour.
  const Clip clip = visual("clip_vis_rows",
                           {
                               variable("headline", VariableKind::string, s("Hello")),
                               variable("count", VariableKind::number, ParamValue::number(3)),
                               variable("logo", VariableKind::image, s("logo.png")),
                               variable("tint", VariableKind::color, s("#E34611")),
                               variable("glow", VariableKind::color, s("#000000")),
                               variable("shown", VariableKind::boolean, ParamValue::boolean(false)),
                               variable("loud", VariableKind::boolean, ParamValue::boolean(false)),
                               variable("side", VariableKind::enumeration, s("b"), four),
                               variable("corner", VariableKind::enumeration, s("e"), five),
                               variable("mode", VariableKind::enumeration, s("")),
                               variable("face", VariableKind::font, s("Inter")),
                               variable("body", VariableKind::font, s("Lato")),
                           },
                           {{"headline", s("Own words")},
                            {"tint", ParamValue::color(RGBA{0.2, 0.4, 0.6, 1})},
                            {"glow", s("sunset")},
                            {"shown", ParamValue::boolean(true)},
                            {"loud", s("yes")},
                            {"face", s("Georgia")}});
  const std::vector<Card> cards = visual_card(clip);
  ASSERT_FALSE(cards.empty());
  const Lines expected = {
      "Headline: Own words",
      "Count: 3",
      "Logo: logo.png",
      "Tint: #336699 (9 swatches)",
      "Glow: sunset (8 swatches)",  // not a colour: the text with the default swatches
      "Shown: on",
      "Loud: off",
      "Side: a|b|c|d b",
      "chips a|b|c|d|e e",
      "Mode:  ",  // an enum without options: nothing to pick
      "Face: Georgia or Inter (the composition's)",
      "Body:  or Lato (the composition's)",
      "Composition = assets/hyperframes/v.html",
      kMissing,
      "[Save as Template…]",
  };
  EXPECT_EQ(lines(cards[0]), expected);
  // The field carries the variable's zero-based place in the declaration, so index 9 is the tenth
  // variable, "mode". Reordering the declarations above changes which variable a field edits.
  EXPECT_EQ(testing::fields(cards[0])[9], "Visual(9)");
}

// Two ways of being no visual: a graphic whose JSON is cut off before its closing brace, and a
// clip that was never given visual content. Both must give an empty list and not a card with gaps.
TEST_F(VisualCard, NoCardForWhatIsNoVisualAndAtMost255Variables) {
  Clip broken = visual("clip_vis_broken", {});
  std::get<GraphicContent>(broken.content.value).propsJSON = "{\"composition\": 3";
  Clip card = test_timeline::clip_of("clip_vis_card", 0, 1);
  EXPECT_TRUE(visual_card(broken).empty());
  EXPECT_TRUE(visual_card(card).empty());

  // 300 variables are declared and 255 get a row. The other 3 rows are the composition, the
  // renderer note and the save button, 258 in all, and the last variable row has index 254.
  std::vector<VariableDecl> many;
  for (int i = 0; i < 300; ++i)
    many.push_back(variable("v" + std::to_string(i), VariableKind::string, ParamValue::string("")));
  const std::vector<Card> cards = visual_card(visual("clip_vis_many", many));
  ASSERT_FALSE(cards.empty());
  ASSERT_EQ(cards[0].rows.size(), 255u + 3);
  EXPECT_EQ(testing::fields(cards[0])[254], "Visual(254)");
}

// The cases fix the order of precedence. A failure is told first, but only if the built-in view or
// the outside renderer could draw the visual; then comes the built-in summary, then the found
// renderer's own words, then the missing one's. No fixture is needed because the statuses are
// arguments.
TEST(RendererNote, FailureSummaryOrMissingRenderer) {
  using hyperframes_graphic::CliStatus;
  const CliStatus missing{CliStatus::Missing{"The graphics renderer isn't downloaded yet."}};
  const CliStatus found{CliStatus::Found{CliStatus::Source::npm, "0.3.9", ""}};
  const std::string built_in = "The system's web view renders it (built in, offline).";
  const std::string not_yet = "The graphics renderer draws this visual, and it isn't downloaded yet.";
  struct Case {
    std::optional<std::string> built_in;
    CliStatus cli;
    std::optional<std::string> failure;
    std::string note;
  };
  const std::vector<Case> cases = {
      {built_in, missing, "page crashed", "Its last render failed: page crashed"},
      {std::nullopt, found, "page crashed", "Its last render failed: page crashed"},
      {std::nullopt, missing, "page crashed", not_yet},  // nothing could draw it, so the failure is beside the point
      {built_in, missing, std::nullopt, built_in},
      {built_in, found, std::nullopt, built_in},
      {std::nullopt, found, std::nullopt, "HyperFrames 0.3.9 (installed with npm) renders it, offline."},
      {std::nullopt, missing, std::nullopt, not_yet},
  };
  // Several cases expect the same note, so the failure text is printed too, to tell them apart.
  for (const Case& c : cases)
    EXPECT_EQ(renderer_note(c.built_in, c.cli, c.failure), c.note) << c.note << " " << c.failure.value_or("-");
}

// The same two clips are read with the web view switched off and then on. One has a remembered
// failure, the other a render that succeeded but lists an address it was refused.
TEST_F(VisualCard, TheBuiltInWebViewAndTheRenderersTables) {
  graphics_cache::remember("clip_vis_failed", unexpected(std::string("page crashed")));
  graphics_cache::remember("clip_vis_noted", std::vector<std::string>{"https://example.com/font.woff"});
  const Clip failed = visual("clip_vis_failed", {}, {}, true);
  const Clip noted = visual("clip_vis_noted", {}, {}, true);
  // The expected words come from the function that makes them, so rewording them does not break
  // this test.
  const std::string refused = *graphics_cache::refused_words({"https://example.com/font.woff"});

  // Index 2 is the renderer line, after the note on missing variables and the composition. The
  // remembered failure stays hidden here because nothing could draw the visual.
  EXPECT_EQ(lines(visual_card(failed)[0])[2], kMissing);  // no web view in this process
  const Lines with_note = lines(visual_card(noted)[0]);
  // The refused address adds a fifth line between the renderer note and the save button, and it
  // shows even while no renderer is there.
  ASSERT_EQ(with_note.size(), 5u);
  EXPECT_EQ(with_note[3], "note: " + refused);

  // From here on the result depends on the machine. Where the web view is not available the test
  // ends early without failing, except when CI is set in the environment, where its absence counts
  // as a failure.
  web::set_main_thread_serves(true);
  if (!graphics_cache::available()) {
    if (std::getenv("CI")) ADD_FAILURE() << "no confined browser for the built-in web view";
    return;
  }
  const std::vector<Card> built_in = visual_card(noted);
  EXPECT_EQ(titles(built_in), (Lines{"HyperFrames"}));  // the web view draws it: no add-on card
  EXPECT_EQ(lines(built_in[0])[2], "note: The system's web view renders it (built in, offline).");
  // The same clip as before now tells its failure, since the web view could have drawn it.
  EXPECT_EQ(lines(visual_card(failed)[0])[2], "note: Its last render failed: page crashed");
}

}  // namespace
}  // namespace corvelin::app::inspector::read
