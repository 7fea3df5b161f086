/*
 * Checks the shared readers one group at a time: common values, colours, the kit line, link chips,
 * tiles, panes and the starting graphics panel. Most tests run a table of cases through one
 * function and compare whole values, so an extra or missing field shows up. Projects come from the
 * test timeline helpers and are changed only where a case needs it. The tile tests compare against
 * the built-in catalogue instead of a fixed count, so added presets need no change to the length
 * check.
 */
#include "app/inspector/read/shared.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/geometry/rect.h"
#include "core/graphic_templates/pack_templates.h"
#include "core/kit/kit_tokens.h"
#include "core/look/layout_geometry.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::read {
namespace {

using namespace test_timeline;

TEST(Common, SharedValuesAndNumbers) {
  EXPECT_EQ(common(std::vector<std::string>{"a", "a"}), "a");
  EXPECT_EQ(common(std::vector<std::string>{"a", "b", "a"}), std::nullopt);
  EXPECT_EQ(common(std::vector<std::string>{}), std::nullopt);
  // Absent is a value of its own: all absent is shared, absent and present are not.
  using Maybe = std::optional<std::string>;
  // The result has two layers: the outer optional says there is a shared value, and the inner one
  // is that value, which is absent. An outer nullopt would mean that the entries differ.
  EXPECT_EQ(common(std::vector<Maybe>{std::nullopt, std::nullopt}), std::optional<Maybe>(Maybe{}));
  EXPECT_EQ(common(std::vector<Maybe>{std::nullopt, "a"}), std::nullopt);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<double> numbers;
    std::optional<double> common;
  };
  // 0.5 and 0.5000000001 are 1e-10 apart and count as equal, with the first returned; 1 and 1 +
  // 2e-9 are past the 1e-9 limit. NaN gives none even when it is the only number.
  const std::vector<Case> cases = {
      {{0.5, 0.5000000001}, 0.5}, {{0.5, 0.501}, std::nullopt}, {{1, 1 + 2e-9}, std::nullopt}, {{3}, 3},
      {{}, std::nullopt},         {{nan}, std::nullopt},        {{0, nan}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(common_number(c.numbers), c.common) << c.numbers.size();
}

TEST(Colours, HexReadsSixDigitsAtMost) {
  // "##abc" loses both signs and stays the small number 0xABC. A space is not a digit, so "#12 34"
  // gives 0, and a leading space keeps the "#" behind it from being skipped. A thousand signs
  // leave nothing to read.
  const std::vector<std::pair<std::string, std::uint32_t>> cases = {
      {"#E34611", 0xE34611}, {"##abc", 0xABC}, {"FFFFFF", 0xFFFFFF}, {"", 0},         {"#", 0},
      {"#1234567", 0},       {"#12 34", 0},    {"#zz", 0},           {" #123456", 0}, {std::string(1000, '#'), 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(hex(text), value) << text.substr(0, 20);
  // Blue 0.5 becomes 0x80, and the alpha of 0.2 leaves no trace in the number.
  EXPECT_EQ(hex(RGBA{1, 0, 0.5, 0.2}), 0xFF0080u);

  const Swatch s = swatch("#3D6FB8", "Blue");
  EXPECT_EQ(s, (Swatch{"#3D6FB8", "Blue", std::nullopt, 0x3D6FB8}));
}

TEST(Colours, PaletteAddsAColourOfItsOwn) {
  const std::vector<Swatch> black = palette(RGBA{0, 0, 0, 1});
  // Black is already in the palette, so nothing is added; the count must hold before the entries
  // are indexed.
  ASSERT_EQ(black.size(), 8u);
  EXPECT_EQ(black[0], (Swatch{"#000000", "Black", std::nullopt, 0}));
  EXPECT_EQ(black[3], (Swatch{"#E34611", "Accent", std::nullopt, 0xE34611}));
  EXPECT_EQ(black[7].label, "Yellow");

  // A colour outside the eight comes ninth, with its own text as the label.
  const auto own = RGBA::from_hex("#112233");
  ASSERT_TRUE(own);
  const std::vector<Swatch> nine = palette(*own);
  ASSERT_EQ(nine.size(), 9u);
  EXPECT_EQ(nine[8], (Swatch{"#112233", "#112233", std::nullopt, 0x112233}));
  // Lower case without a "#" still matches the accent, because the comparison uses the text
  // written back from the parsed colour.
  EXPECT_EQ(palette(*RGBA::from_hex("e34611")).size(), 8u);
}

TEST(KitRow, StatesAndTheKitValueShown) {
  Project plain = test_timeline::timeline({});
  Project kitted = plain;
  // This metadata entry is the one difference between the two projects, and it makes the project
  // count as following a kit.
  kitted.metadata["nimbrello.kit"] = KitRef{"k", "Kit", 1, ".kit/k/1", {}, "", std::nullopt}.metadata_value();
  Tokens tokens;
  // Stored in lower case, while the cases below expect "#E34611": the kit line shows the colour's
  // normal spelling.
  tokens.values["brand.accent"] = ParamValue::string("#e34611");
  tokens.values["type.heading"] = ParamValue::string("Inter");
  tokens.values["motion.speed"] = ParamValue::number(1.25);

  // Unwraps the row to its mark, so the checks can tell no line at all from a line without a
  // value.
  const auto mark = [&](const KitProp& prop, std::vector<bool> follows, const Project& p) -> std::optional<KitMark> {
    const auto row = kit_row(prop, follows, p, tokens);
    if (!row) return std::nullopt;
    return std::get<Row::Kit>(row->value).mark;
  };

  // No kit and no target following one: no line.
  EXPECT_FALSE(mark(KitProp::CardAccent, {}, plain));
  // Targets that do not follow a kit are the same as no targets here: neither makes a line in a
  // project without one.
  EXPECT_FALSE(mark(KitProp::CardAccent, {false, false}, plain));

  struct Case {
    KitProp prop;
    std::vector<bool> follows;
    bool kitted;
    std::uint8_t state;
    std::optional<std::string> shown;
  };
  // Each case names the property, whether each target follows, whether the project does, then the
  // expected state and text. The tokens set only an accent, a heading font and a speed, so body
  // font, text colour and motion have a line with no value.
  const std::vector<Case> cases = {
      {KitProp::CardAccent, {true, false}, true, 2, "#E34611"},
      {KitProp::CardAccent, {}, true, 2, "#E34611"},  // no targets: mixed
      {KitProp::CardAccent, {true, true}, true, 1, "#E34611"},
      {KitProp::CardAccent, {false}, true, 0, "#E34611"},
      {KitProp::CardAccent, {true}, false, 1, "#E34611"},  // a target still follows a kit the project left
      {KitProp::CardFont, {true}, true, 1, "Inter"},
      {KitProp::of_template(graphic_templates::StyleSlot::heading), {true}, true, 1, "Inter"},
      {KitProp::of_template(graphic_templates::StyleSlot::body), {true}, true, 1, std::nullopt},
      {KitProp::TextColour, {true}, true, 1, std::nullopt},  // "brand.text" is not in this kit
      {KitProp::TemplateSpeed, {true}, true, 1, "1.25"},
      {KitProp::TemplateMotion, {true}, true, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto m = mark(c.prop, c.follows, c.kitted ? kitted : plain);
    // Stops before the mark is read, since an absent one may not be dereferenced.
    ASSERT_TRUE(m) << c.prop.token();
    EXPECT_EQ(*m, (KitMark{c.shown, c.kitted, c.state, c.prop})) << c.prop.token() << " " << c.follows.size();
  }
}

TEST(LinkChips, ClipsOnTracksAndTheCurrentOne) {
  const Project p = test_timeline::timeline({
      video("v1", "Camera", RippleMode::cut, {linked(media_clip("c1", 0, 2), "g")}),
      audio("a1", "Mic", RippleMode::cut, {linked(media_clip("m1", 0, 2), "g")}),
  });
  // The middle id is on no track, so the chips must skip it and keep the order of the others.
  const std::vector<std::string> group = {"c1", "deleted", "m1"};
  EXPECT_EQ(link_chips(p, group, "m1", Kind::Camera),
            (std::vector<LinkChip>{{"c1", "Camera", false}, {"m1", "Mic", true}}));
  // In a mixed panel no chip is current, though the focus is still one of the ids.
  EXPECT_EQ(link_chips(p, group, "m1", Kind::Mixed),
            (std::vector<LinkChip>{{"c1", "Camera", false}, {"m1", "Mic", false}}));
  // With no id left on a track the list is empty, even when the focus names the missing clip.
  EXPECT_TRUE(link_chips(p, {"deleted"}, "deleted", Kind::Camera).empty());
}

// The tile of a preset id.
const Tile& tile(const std::vector<Tile>& tiles, std::string_view key) {
  for (const Tile& t : tiles)
    if (t.key == key) return t;
  // The failure below is recorded but does not end the function, so a tile must still be returned;
  // being static, it outlives the call.
  static const Tile none;
  ADD_FAILURE() << "no tile " << key;
  return none;
}

TEST(Tiles, OnePerPresetMarkedByTheSourcesWithClips) {
  const auto& catalogue = LayoutPresetCatalog::built_in();
  struct Case {
    Project project;
    bool screen, camera, visual;
  };
  // Track names differ in case from "Screen" and "Slides" on purpose, as the match ignores case.
  // The camera track has no clip and so does not count as a source.
  Project slides = test_timeline::timeline({video("v1", "screen", RippleMode::cut, {media_clip("s", 0, 1)}),
                                            video("v2", "Camera", RippleMode::cut, {}),
                                            video("v3", "SLIDES", RippleMode::cut, {media_clip("x", 0, 1)})});
  slides.look.emplace();
  // The look names the visuals track here, replacing the default "Visuals".
  slides.look->visualTrack = "Slides";
  const std::vector<Case> cases = {
      {test_timeline::timeline({}), false, false, false},  // no look: the visuals track is "Visuals"
      {test_timeline::timeline({video("v", "Visuals", RippleMode::cut, {media_clip("x", 0, 1)}),
                                audio("a", "Camera", RippleMode::cut, {media_clip("m", 0, 1)})}),
       false, false, true},  // only video tracks count
      {slides, true, false, true},
  };
  for (const Case& c : cases) {
    // The qualified name is needed because the new variable hides the function from its own
    // initialiser.
    const std::vector<Tile> tiles = read::tiles(c.project);
    ASSERT_EQ(tiles.size(), catalogue.size());
    // Tiles keep the catalogue's order, so equal indexes must name the same preset.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
      EXPECT_EQ(tiles[i].key, catalogue[i].id);
      EXPECT_EQ(tiles[i].label, catalogue[i].name);
    }
    EXPECT_EQ(tile(tiles, "screen-full").unavailable, !c.screen);
    EXPECT_EQ(tile(tiles, "camera-full").unavailable, !c.camera);
    EXPECT_EQ(tile(tiles, "visual-full").unavailable, !c.visual);
    // A split needs both of its sources: the slides project has a screen clip but no camera clip,
    // so this stays unavailable there.
    EXPECT_EQ(tile(tiles, "split-r").unavailable, !(c.screen && c.camera));
  }
}

TEST(Tiles, PresetsAreDrawnWithTheProjectsBubble) {
  Project p = test_timeline::timeline({});
  const auto tiles_of = [](const Project& project) { return read::tiles(project); };
  // camera-circle is a framed camera in a circle; split-r two plain panes.
  const Tile circle = tile(tiles_of(p), "camera-circle");
  ASSERT_EQ(circle.panes.size(), 1u);
  EXPECT_TRUE(circle.panes[0].camera);
  EXPECT_TRUE(circle.panes[0].shaped);
  const Tile split = tile(tiles_of(p), "split-r");
  ASSERT_EQ(split.panes.size(), 2u);
  EXPECT_FALSE(split.panes[0].camera);
  EXPECT_TRUE(split.panes[1].camera);
  EXPECT_FALSE(split.panes[0].shaped || split.panes[1].shaped);
  const Tile full = tile(tiles_of(p), "screen-full");
  ASSERT_EQ(full.panes.size(), 1u);
  EXPECT_FALSE(full.panes[0].camera);
}

TEST(Panes, SplitBubbleAndFramedOverlayInFractionsOfTheFrame) {
  // A split: the first pane takes 62 % of the width left after a gap of 2 %.
  LayoutArrangement split;
  // The default split puts the screen first and the camera second.
  split.split = LayoutSplit{};
  split.base = LayoutSource::camera;  // a split is the whole layout
  const std::vector<TilePane> two = panes(split);
  // Two panes, not three: the base set above must add nothing.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_FLOAT_EQ(two[0].x, 0);
  // 0.62 * 0.98 is 0.6076, so the second pane starts at 0.6276 and takes the remaining 0.3724 up
  // to the right edge.
  EXPECT_FLOAT_EQ(two[0].w, 0.62f * 0.98f);
  // Found by subtracting floats, so it is compared with a tolerance instead of exactly.
  EXPECT_NEAR(two[1].x - (two[0].x + two[0].w), 0.02, 1e-6);
  EXPECT_FLOAT_EQ(two[1].x + two[1].w, 1);
  EXPECT_FLOAT_EQ(two[0].h, 1);
  EXPECT_FALSE(two[0].camera);
  EXPECT_TRUE(two[1].camera);

  // A camera bubble over the whole screen: 16/9 as wide as high, square for a circle (shape 2), shaped
  // from the circle on.
  struct Bubble {
    LayoutShape shape;
    float w;
    bool shaped;
  };
  // A relative height of 0.4 is 4 units of the 10 high frame and comes back as 0.4.
  const float h = 0.4f;
  // Widths are in frame units over 16: 4 * 16 / 9 / 16 is about 0.444 for the rounded bubble and
  // the pill, and 4 / 16 is 0.25 for the circle.
  for (const Bubble& b :
       {Bubble{LayoutShape::rounded, 4 * 16.f / 9 / 16, false}, Bubble{LayoutShape::circle, 0.25f, true},
        Bubble{LayoutShape::pill, 4 * 16.f / 9 / 16, true}}) {
    LayoutArrangement a;
    a.base = LayoutSource::screen;
    LayoutOverlay overlay;
    overlay.bubble.shape = b.shape;
    overlay.bubble.center = Point{0.5, 0.25};
    overlay.bubble.relativeHeight = 0.4;
    a.overlay = overlay;
    const std::vector<TilePane> got = panes(a);
    ASSERT_EQ(got.size(), 2u);
    // A base without a frame covers everything and comes first, with the bubble after it.
    EXPECT_EQ(got[0], (TilePane{0, 0, 1, 1, false, false}));
    EXPECT_FLOAT_EQ(got[1].w, b.w);
    EXPECT_FLOAT_EQ(got[1].h, h);
    // The centre (0.5, 0.25) less half the size: the circle starts at x 0.375 and the others at
    // about 0.278, each with y at 0.05.
    EXPECT_FLOAT_EQ(got[1].x, 0.5f - b.w / 2);
    EXPECT_FLOAT_EQ(got[1].y, 0.25f - h / 2);
    // The overlay's source was never set, so this relies on the camera being its default.
    EXPECT_TRUE(got[1].camera);
    EXPECT_EQ(got[1].shaped, b.shaped);
  }

  // A framed overlay takes its frame's rectangle; a framed base likewise, shaped only past rounded.
  LayoutFrame pill;
  pill.width = 0.5;
  pill.height = 0.5;
  pill.shape = LayoutShape::pill;
  LayoutFrame rounded = pill;
  rounded.shape = LayoutShape::rounded;
  LayoutArrangement framed;
  framed.base = LayoutSource::camera;
  framed.baseFrame = rounded;
  // The bubble is given too, but the pill frame takes over and decides both rectangle and shape.
  framed.overlay = LayoutOverlay{LayoutSource::visual, LayoutBubble{}, pill};
  // The expected rectangle comes from the same geometry function panes uses, so this checks the
  // turn into fractions and the flags, not the geometry itself.
  const Rect r = rect(pill, Rect{0, 0, 16, 10});
  const std::vector<TilePane> got = panes(framed);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0].camera);
  // The base has a frame, yet rounded comes before circle in the shapes and so is not marked.
  EXPECT_FALSE(got[0].shaped);
  const TilePane expected{static_cast<float>(r.x / 16),
                          static_cast<float>(r.y / 10),
                          static_cast<float>(r.width / 16),
                          static_cast<float>(r.height / 10),
                          false,
                          true};
  EXPECT_EQ(got[1], expected);

  // With no split, base or overlay there is nothing to draw, and the list is empty.
  EXPECT_TRUE(panes(LayoutArrangement{}).empty());
}

TEST(GraphicsStartPanel, PlacesEachTemplateByItsNumber) {
  const Panel panel = graphics_start_panel();
  EXPECT_EQ(panel.tabs, std::vector<Tab>{Tab::Project});
  EXPECT_EQ(panel.tab, Tab::Project);
  EXPECT_EQ(panel.kind, Kind::Project);
  // Head, lock and targets must keep their defaults, as nothing is picked.
  EXPECT_FALSE(panel.head);
  EXPECT_FALSE(panel.locked);
  EXPECT_EQ(panel.targets, Targets{});
  ASSERT_EQ(panel.cards.size(), 1u);
  const Card& card = panel.cards[0];
  EXPECT_EQ(card.title, "Pick a graphic or place a template");
  EXPECT_FALSE(card.scope);

  const auto& templates = packs::graphics();
  ASSERT_FALSE(templates.empty());
  // One row more than the templates shown, for the note at the top; the count stops at 256 because
  // the number is kept in eight bits.
  ASSERT_EQ(card.rows.size(), std::min<std::size_t>(templates.size(), 256) + 1);
  EXPECT_EQ(std::get<Row::Note>(card.rows[0].value).text,
            "Pick a graphic on the timeline or the picture, or place a template at the playhead. Double-click a "
            "template's words on the picture to type into them.");
  // Row 0 is the note, so template i sits in row i + 1, and the loop ends one short of the row
  // count.
  for (std::size_t i = 0; i + 1 < card.rows.size(); ++i) {
    const auto& action = std::get<Row::Action>(card.rows[i + 1].value);
    EXPECT_EQ(action.label, "Place " + templates[i].name);
    EXPECT_EQ(action.value, std::nullopt);
    // The count checked above keeps i at 255 or less, so the cast loses nothing.
    EXPECT_EQ(action.field, Field::place_template(static_cast<std::uint8_t>(i)));
  }
}

}  // namespace
}  // namespace corvelin::app::inspector::read
