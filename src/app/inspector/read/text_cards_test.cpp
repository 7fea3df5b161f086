/*
 * Checks the title cards by writing each card as short text lines and comparing them with the
 * lines expected. Tables of TitleSpec values become clips on one video track; the whole project is
 * then gathered as the selection and handed to text_cards or animation_cards. The cases cover the
 * order in which own values, preset values and fallbacks win, how differing titles read as mixed,
 * and how kit tags show. Expected numbers such as 88 pt or 0.88 come from the built-in presets, so
 * changing a preset changes them here too.
 */
#include "app/inspector/read/text_cards.h"

#include <algorithm>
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
using testing::lines;
using Lines = std::vector<std::string>;

// The size line of a title whose style and preset give no size; two tests expect it.
const std::string kSize72 = "Size: 72 pt (10 to 300 by 1)";

// The constructor's defaults let a case write {} for a bare title, {"label"} for a preset alone
// and {{}, sized(48)} for a style without a preset.
struct TitleSpec {
  std::optional<std::string> preset;
  TextStyle style;
  std::vector<std::string> tags;

  TitleSpec(std::optional<std::string> p = std::nullopt, TextStyle s = {}, std::vector<std::string> t = {})
      : preset(std::move(p)), style(std::move(s)), tags(std::move(t)) {}
};

// Every title gets the same words, so the text row has a shared value however many titles a case
// selects.
Clip title(std::string id, const TitleSpec& spec) {
  Clip c = text_clip(std::move(id), 0, 2, "Big / news");
  TextContent& text = std::get<TextContent>(c.content.value);
  text.preset = spec.preset;
  text.style = spec.style;
  c.tags = spec.tags;
  return c;
}

Project titled_project(const std::vector<TitleSpec>& specs) {
  std::vector<Clip> clips;
  // Ids count up from t0. They must differ, because gather_all collects the ids in a set and
  // selects clips by them.
  for (const TitleSpec& spec : specs) clips.push_back(title("t" + std::to_string(clips.size()), spec));
  return test_timeline::timeline({video("v", "Text", RippleMode::cut, std::move(clips))});
}

// The Text card's lines without the text and the preset chips, which the first two rows always are.
Lines style_lines(const Project& p, const Tokens& tokens = {}) {
  const std::vector<Card> cards = text_cards(p, testing::gather_all(p), tokens);
  // Checked here so that each test using this helper also confirms which cards come back and in
  // what order.
  EXPECT_EQ(testing::titles(cards), (Lines{"Text", "Placement"}));
  Lines out = lines(cards.front());
  out.erase(out.begin(), out.begin() + 2);
  return out;
}

TextStyle sized(double size) {
  TextStyle s;
  s.size = size;
  return s;
}

// A box of alpha 0 passed here is still a set value, unlike a style with no box at all; the cases
// below rely on that difference.
TextStyle boxed(std::optional<RGBA> box) {
  TextStyle s;
  s.backgroundColor = box;
  return s;
}

// No case here has tags, a kit or tokens, so the expected lines hold no kit lines: just font,
// size, colour and box, in that order.
TEST(TextCards, OwnValuesThenThePresetsThenTheFallbacks) {
  const std::string& size72 = kSize72;
  const std::string white = "Colour: #FFFFFF (8 swatches)";
  struct Case {
    std::string name;
    std::vector<TitleSpec> titles;
    Lines lines;
  };
  // Sets a font and a colour but no size or box, so beside the caption preset those two win while
  // size and box read as they would without it.
  TextStyle inter;
  inter.font = "Inter";
  inter.color = RGBA{1, 0, 0, 1};
  // The font line has two parts: the title's own font, written "mixed" when there is none, and
  // then what applies without one. That is why a single bare title reads "Font: mixed or System
  // (the default)". The swatch count is 8 for white and for mixed colours, and 9 for red.
  const std::vector<Case> cases = {
      {"no preset, no style", {{}}, {"Font: mixed or System (the default)", size72, white, "Background Box: off"}},
      {"the label preset",
       {{"label"}},
       {"Font: mixed or System (the default)", "Size: 64 pt (10 to 300 by 1)", white, "Background Box: off"}},
      {"a preset that names nothing",
       {{"no-such-preset"}},
       {"Font: mixed or System (the default)", size72, white, "Background Box: off"}},
      {"a preset with a box and one with a font",
       {{"callout"}},
       {"Font: mixed or System (the default)", "Size: 88 pt (10 to 300 by 1)", white, "Background Box: on"}},
      {"the preset's font",
       {{"caption"}},
       {"Font: mixed or Tilt Warp (the preset's)", size72, white, "Background Box: off"}},
      {"presets of different fonts",
       {{"caption"}, {"label"}},
       {"Font: mixed or The presets' own", "Size: mixed (10 to 300 by 1)", white, "Background Box: off"}},
      {"an own style wins over the preset",
       {{"caption", inter}},
       {"Font: Inter or Tilt Warp (the preset's)", size72, "Colour: #FF0000 (9 swatches)", "Background Box: off"}},
      {"sizes within a billionth",
       {{{}, sized(48)}, {{}, sized(48.0000000001)}},
       {"Font: mixed or System (the default)", "Size: 48 pt (10 to 300 by 1)", white, "Background Box: off"}},
      {"sizes apart",
       {{{}, sized(48)}, {{}, sized(49)}},
       {"Font: mixed or System (the default)", "Size: mixed (10 to 300 by 1)", white, "Background Box: off"}},
      {"a box beside none",
       {{{}, boxed(RGBA{0, 0, 0, 0.6})}, {}},
       {"Font: mixed or System (the default)", size72, white, "Background Box: mixed"}},
      {"a box of alpha 0 is off",
       {{{}, boxed(RGBA{1, 0, 0, 0})}},
       {"Font: mixed or System (the default)", size72, white, "Background Box: off"}},
      {"an own box of alpha 0 hides the preset's",
       {{"callout", boxed(RGBA{1, 0, 0, 0})}},
       {"Font: mixed or System (the default)", "Size: 88 pt (10 to 300 by 1)", white, "Background Box: off"}},
  };
  // The case name is printed on a mismatch, and EXPECT lets the remaining cases run.
  for (const Case& c : cases) EXPECT_EQ(style_lines(titled_project(c.titles)), c.lines) << c.name;
}

TEST(TextCards, TheWordsAndThePresetChips) {
  const Project p = titled_project({{"Label"}, {"label"}});
  // Copied out of the returned vector, which is gone after this statement; the references taken
  // below point into this copy.
  const Card text = text_cards(p, testing::gather_all(p), {}).front();
  // Six rows, since untagged titles in a project without a kit add no kit lines between them. This
  // order is what lets the checks below take rows 0 and 1 by index.
  EXPECT_EQ(testing::fields(text), (Lines{"TextBody", "TextPreset", "Font", "TextSize", "TextColour", "TextBox"}));
  const auto& words = std::get<Row::Text>(text.rows[0].value);
  EXPECT_EQ(words.value, "Big / news");
  // The slash in "Big / news" stays in the row's value; this flag goes with it.
  EXPECT_TRUE(words.slash_breaks);

  // Ids that differ only in case name one preset but are not one id.
  const auto& chips = std::get<Row::Chips>(text.rows[1].value);
  EXPECT_EQ(chips.value, std::nullopt);
  const auto offered = [&](std::string_view id) {
    return std::any_of(chips.choices.begin(), chips.choices.end(), [&](const Choice& c) { return c.key == id; });
  };
  EXPECT_TRUE(offered("label"));
  EXPECT_TRUE(offered("callout"));
  // Caption is a real preset, as the font cases above show, but it must not be among the chips.
  EXPECT_FALSE(offered("caption"));
  EXPECT_TRUE(std::none_of(chips.choices.begin(), chips.choices.end(),
                           [](const Choice& c) { return c.key.starts_with("sv-"); }));
  const auto label =
      std::find_if(chips.choices.begin(), chips.choices.end(), [](const Choice& c) { return c.key == "label"; });
  EXPECT_EQ(label->label, "Label");

  // The opposite case: two titles with the very same id do give the chips a value.
  const Project same = titled_project({{"callout"}, {"callout"}});
  EXPECT_EQ(std::get<Row::Chips>(text_cards(same, testing::gather_all(same), {}).front().rows[1].value).value,
            "callout");
}

TEST(TextCards, KitValuesShowWhileTheMarksReadTheClipsAsStored) {
  // Own blue and an opaque black box, to be set against tags that name the same two properties.
  TextStyle own_colour;
  own_colour.color = RGBA{0, 0, 1, 1};
  own_colour.backgroundColor = RGBA{0, 0, 0, 1};
  // Each tag names a property and, in braces, the token it takes its value from; the token values
  // follow below.
  const std::vector<std::string> tags = {"kit:font={type.heading}", "kit:color={brand.text}",
                                         "kit:backgroundColor={brand.accent}"};
  Tokens tokens;
  tokens.values["type.heading"] = ParamValue::string("Anton");
  tokens.values["brand.text"] = ParamValue::string("#00FF00");
  tokens.values["brand.accent"] = ParamValue::string("#E34611");

  Project follows = titled_project({{std::nullopt, {}, tags}});
  follows.metadata["nimbrello.kit"] = KitRef{"k", "Kit", 1, ".kit/k/1", {}, "", std::nullopt}.metadata_value();
  // Each kit line stands right under the row it explains. The style is empty, so Anton, green and
  // the box all come from the tokens, and the box is on because the accent resolves to a visible
  // colour.
  EXPECT_EQ(style_lines(follows, tokens), (Lines{"Font: Anton or System (the default)", "kit: From kit: Heading Anton",
                                                 kSize72, "Colour: #00FF00 (9 swatches)", "kit: From kit: Text #00FF00",
                                                 "Background Box: on", "kit: From kit: Accent #E34611"}));

  // The clip's own colour and box override their tags; a second clip without tags makes the font mixed.
  Project mixed = titled_project({{std::nullopt, own_colour, tags}, {}});
  mixed.metadata = follows.metadata;
  // Anton against no font reads mixed, and one follower out of two gives "Some follow the kit".
  // Blue against the white fallback is mixed too, but neither title follows the colour, so the
  // line says "Own colour". The black box against none leaves the toggle mixed, which drops the
  // box's kit line altogether.
  EXPECT_EQ(style_lines(mixed, tokens),
            (Lines{"Font: mixed or System (the default)", "kit: Some follow the kit", kSize72,
                   "Colour: mixed (8 swatches)", "kit: Own colour", "Background Box: mixed"}));

  // Without a kit, a tag still follows: the token it names gives nothing, so the colour stays white.
  EXPECT_EQ(style_lines(titled_project({{std::nullopt, {}, {"kit:color={brand.gone}"}}}), {}),
            (Lines{"Font: mixed or System (the default)", kSize72, "Colour: #FFFFFF (8 swatches)",
                   "kit: From kit: Text (not in the kit: the default)", "Background Box: off"}));
}

// Scale, X and Y are the whole card in each case, whether the position comes from the preset, the
// 0.5 fallback or the clip's picture properties.
TEST(TextCards, PlacementTakesThePresetsPositionAndHasNoOpacity) {
  struct Case {
    std::string name;
    std::optional<std::string> preset;
    std::optional<Point> own;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"the caption preset's place",
       "caption",
       std::nullopt,
       {"Scale: 100 % (0.05 to 3 by 0.01)", "Position X: 50.0 % (-0.5 to 1.5 by 0.005)",
        "Position Y: 88.0 % (-0.5 to 1.5 by 0.005)"}},
      {"no known preset",
       "no-such-preset",
       std::nullopt,
       {"Scale: 100 % (0.05 to 3 by 0.01)", "Position X: 50.0 % (-0.5 to 1.5 by 0.005)",
        "Position Y: 50.0 % (-0.5 to 1.5 by 0.005)"}},
      {"picture properties win",
       "caption",
       Point{0.25, 0.1},
       {"Scale: 100 % (0.05 to 3 by 0.01)", "Position X: 25.0 % (-0.5 to 1.5 by 0.005)",
        "Position Y: 10.0 % (-0.5 to 1.5 by 0.005)"}},
  };
  for (const Case& c : cases) {
    Project p = titled_project({{c.preset}});
    // Giving the clip picture properties switches its position from the preset's 0.5 and 0.88 to
    // its own 0.25 and 0.1, shown as 25.0 % and 10.0 %. The opacity of 0.5 is set to show that
    // even a changed opacity adds no row.
    if (c.own) {
      Clip& clip = p.videoTracks[0].clips[0];
      clip.video = VideoProperties{};
      clip.video->transform.position = *c.own;
      clip.video->opacity = 0.5;
    }
    const Card placement = text_cards(p, testing::gather_all(p), {})[1];
    EXPECT_EQ(placement.title, "Placement");
    EXPECT_EQ(placement.scope, std::nullopt);
    EXPECT_EQ(lines(placement), c.lines) << c.name;
    EXPECT_EQ(testing::fields(placement), (Lines{"Scale", "PositionX", "PositionY"})) << c.name;
  }
  // Calls the function directly, without a card, and gets the number behind the "88.0 %" line.
  EXPECT_EQ(text_position(title("x", {"caption"}), Axis::Y), 0.88);
}

TEST(AnimationCards, OwnAnimationsThenThePresetsThenNone) {
  struct Case {
    std::string name;
    std::vector<TitleSpec> titles;
    std::optional<std::string> own_in;
    std::optional<double> own_duration;
    Lines lines;
  };
  // The lines start with ": " because the In and Out rows carry no note. Callout and label differ
  // in both animations and in duration, so selecting them together leaves all three mixed.
  const std::vector<Case> cases = {
      {"an unknown preset",
       {{"no-such-preset"}},
       std::nullopt,
       std::nullopt,
       {": none|fade|slideUp|pop|typewriter none", ": none|fade|slideUp|pop|typewriter none",
        "Duration: 0.30 s (0 to 3 by 0.05)"}},
      {"the callout preset",
       {{"callout"}},
       std::nullopt,
       std::nullopt,
       {": none|fade|slideUp|pop|typewriter pop", ": none|fade|slideUp|pop|typewriter pop",
        "Duration: 0.35 s (0 to 3 by 0.05)"}},
      {"an own in animation and duration",
       {{"callout"}},
       "typewriter",
       1.25,
       {": none|fade|slideUp|pop|typewriter typewriter", ": none|fade|slideUp|pop|typewriter pop",
        "Duration: 1.25 s (0 to 3 by 0.05)"}},
      {"two presets",
       {{"callout"}, {"label"}},
       std::nullopt,
       std::nullopt,
       {": none|fade|slideUp|pop|typewriter mixed", ": none|fade|slideUp|pop|typewriter mixed",
        "Duration: mixed (0 to 3 by 0.05)"}},
  };
  for (const Case& c : cases) {
    Project p = titled_project(c.titles);
    TextContent& first = std::get<TextContent>(p.videoTracks[0].clips[0].content.value);
    // Only the first title gets own values. An empty own_in leaves the preset to decide, and the
    // out animation is never set, so the typewriter case still expects "pop" for Out.
    first.animationIn = c.own_in;
    if (c.own_duration) first.animationDuration = Time::from_seconds(*c.own_duration);
    const std::vector<Card> cards = animation_cards(testing::gather_all(p));
    // ASSERT rather than EXPECT, because the checks below index three cards and would read past
    // the end if fewer came back.
    ASSERT_EQ(testing::titles(cards), (Lines{"In", "Out", "Timing"}));
    Lines got;
    // Takes the first row of each card, the one that holds its control.
    for (const Card& card : cards) got.push_back(lines(card).front());
    EXPECT_EQ(got, c.lines) << c.name;
    EXPECT_EQ(testing::fields(cards[0]).front(), "AnimationIn");
    EXPECT_EQ(testing::fields(cards[1]).front(), "AnimationOut");
    EXPECT_EQ(testing::fields(cards[2]).front(), "AnimationDuration");
  }
}

}  // namespace
}  // namespace corvelin::app::inspector::read
