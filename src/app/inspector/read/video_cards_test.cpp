/*
 * Checks the Video tab's cards by building small projects in memory and comparing the rows as
 * plain text. The builders at the top each make one kind of clip; video_of runs a selection of ids
 * through gather and follow_video, and titled picks one card from the result. Tables of cases then
 * compare strings such as "Scale: 100 % (0.05 to 3 by 0.01)", so a changed label, range, step or
 * number format in the cards shows up here. Where the text can't show a detail, such as the Field
 * behind a row, it is checked separately.
 */
#include "app/inspector/read/video_cards.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/graphics_mode/testing/template_graphic.h"
#include "app/inspector/read/testing/card_lines.h"
#include "core/composition/composition_variables.h"
#include "core/kit/kit_tokens.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"
#include "core/section_card/section_card_props.h"

namespace corvelin::app::inspector::read {
namespace {

using namespace test_timeline;
using testing::lines;
using testing::titles;
using Lines = std::vector<std::string>;

// The defaults let a case name only what it is about. These clips all start at 0, as the placement
// rows read picture properties and not times.
Clip placed(std::string id, double scale, Point position = {0.5, 0.5}, double opacity = 1,
            std::optional<std::string> preset = std::nullopt) {
  Clip c = media_clip(std::move(id), 0, 2);
  // The properties must be created before they are filled in: media_clip leaves them unset, which
  // the "no picture properties" case relies on.
  c.video = VideoProperties{};
  c.video->transform.scale = scale;
  c.video->transform.position = position;
  c.video->opacity = opacity;
  c.video->layoutPreset = std::move(preset);
  return c;
}

Clip section_card_clip(std::string id, SectionCardProps props, std::map<std::string, ParamValue> extra = {}) {
  GraphicContent g;
  g.template_name = std::string(section_card::template_name);
  g.props = props.params();
  // Extra props are written last and replace those made from `props`. That is how a test stores a
  // reference such as {brand.accent} where SectionCardProps can only hold a colour.
  for (auto& [key, value] : extra) g.props[key] = value;
  return clip_of(std::move(id), 0, 3, ClipContent::graphic(std::move(g)));
}

// For graphics that are neither a section card nor an HTML visual, such as the one that should end
// in the general "Graphic" card.
Clip graphic_clip(std::string id, std::string template_name, std::map<std::string, ParamValue> props = {}) {
  GraphicContent g;
  g.template_name = std::move(template_name);
  g.props = std::move(props);
  return clip_of(std::move(id), 0, 3, ClipContent::graphic(std::move(g)));
}

Clip visual_clip(std::string id) {
  GraphicContent g;
  g.template_name = std::string(composition::kVisualTemplate);
  // A visual keeps its source in propsJSON and not in props, so graphic_clip can't build one.
  g.propsJSON = composition::VisualSource{"assets/hyperframes/v.html", {}}.props_json();
  return clip_of(std::move(id), 0, 3, ClipContent::graphic(std::move(g)));
}

Clip with_keyframes(std::vector<ParamValue> scale, std::vector<ParamValue> position) {
  Clip c = media_clip("k", 0, 4);
  const auto list = [](const std::vector<ParamValue>& values) {
    std::vector<Keyframe> out;
    // out.size() is read before the push, so the keyframes lie at 0, 1, 2 seconds and so on, in
    // the order given.
    for (const ParamValue& v : values) out.push_back(Keyframe{sec(static_cast<double>(out.size())), v});
    return out;
  };
  // An empty list leaves the property out altogether. A property that is present but has no
  // keyframes is a different input, which the end of the MotionOf test sets up by hand.
  if (!scale.empty()) c.keyframes["video.transform.scale"] = list(scale);
  if (!position.empty()) c.keyframes["video.transform.position"] = list(position);
  return c;
}

std::vector<Card> video_of(const Project& project, const std::set<std::string>& ids, const Tokens& tokens = {}) {
  return follow_video(project, gather(project, ids), tokens);
}

// A copy of the card with that title, so it outlives the list.
Card titled(const std::vector<Card>& cards, std::string_view title) {
  for (const Card& c : cards)
    if (c.title == title) return c;
  // ADD_FAILURE marks the test as failed but lets it go on, so the caller still needs a card and
  // gets an empty one.
  ADD_FAILURE() << "no card " << title;
  return {};
}

TEST(Placement, SharedValuesOfTheClips) {
  struct Case {
    std::string name;
    std::vector<Clip> clips;
    Lines lines;
  };
  const std::string chips = "chips full|fill|pipRight|pipLeft|split ";
  // The first pair of scales differs by 5e-10 and still counts as shared, while 1 and 1.001 are
  // mixed. The chips print "mixed" whenever no value is set, so a lone clip without a preset reads
  // the same as two clips that differ. Without picture properties the sliders fall back to scale
  // 1, position 0.5 and opacity 1.
  const std::vector<Case> cases = {
      {"scales a hair apart",
       {placed("a", 1, {0.25, 0.5}, 0.8, "pipRight"), placed("b", 1.0000000005, {0.25, 0.5}, 0.8, "pipRight")},
       {chips + "pipRight", "Scale: 100 % (0.05 to 3 by 0.01)", "Position X: 25.0 % (-0.5 to 1.5 by 0.005)",
        "Position Y: 50.0 % (-0.5 to 1.5 by 0.005)", "Opacity: 80 % (0 to 1 by 0.01)"}},
      {"scales apart, one preset unset",
       {placed("a", 1, {0.25, 0.5}, 0.8, "full"), placed("b", 1.001, {0.25, 0.75}, 0.8)},
       {chips + "mixed", "Scale: mixed (0.05 to 3 by 0.01)", "Position X: 25.0 % (-0.5 to 1.5 by 0.005)",
        "Position Y: mixed (-0.5 to 1.5 by 0.005)", "Opacity: 80 % (0 to 1 by 0.01)"}},
      {"no picture properties",
       {media_clip("a", 0, 2)},
       {chips + "mixed", "Scale: 100 % (0.05 to 3 by 0.01)", "Position X: 50.0 % (-0.5 to 1.5 by 0.005)",
        "Position Y: 50.0 % (-0.5 to 1.5 by 0.005)", "Opacity: 100 % (0 to 1 by 0.01)"}},
  };
  for (const Case& c : cases) {
    std::set<std::string> ids;
    for (const Clip& clip : c.clips) ids.insert(clip.id);
    const Project p = test_timeline::timeline({video("v", "Screen", RippleMode::cut, c.clips)});
    const Card card = titled(video_of(p, ids), "Placement");
    EXPECT_EQ(lines(card), c.lines) << c.name;
    // The text of a row doesn't show its Field. A slider with the right label but another slider's
    // Field would pass the check above and fail here.
    EXPECT_EQ(testing::fields(card), (Lines{"Placement", "Scale", "PositionX", "PositionY", "Opacity"})) << c.name;
  }
}

TEST(Placement, RowsReadThePositionsTheCallerGives) {
  const Project p = test_timeline::timeline({video("v", "Titles", RippleMode::cut, {media_clip("a", 0, 2)})});
  // The lambda must not capture anything, as only then does it convert to the plain function
  // pointer that PositionReader is.
  const auto low = [](const Clip&, Axis axis) { return axis == Axis::X ? 0.5 : 0.85; };
  Card card;
  card.rows = placement_rows(gather(p, {"a"}), low);
  // placement_rows gives no preset chips, so index 2 is Position Y, after Scale and Position X.
  EXPECT_EQ(lines(card)[2], "Position Y: 85.0 % (-0.5 to 1.5 by 0.005)");
}

TEST(MotionOf, TheMoveTheKeyframesMake) {
  const auto n = ParamValue::number;
  const auto pt = [](double x, double y) { return ParamValue::point(Point{x, y}); };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string name;
    std::vector<ParamValue> scale;
    std::vector<ParamValue> position;
    std::optional<MotionStyle> motion;
  };
  // The pans keep the first and last scale equal, with a detour over 1.1 in the first one. "pan
  // down" moves by -0.05 across and 0.4 down, so the larger change names it. "zoom out" also moves
  // the position, to show that scale goes first. The remaining cases each lack a usable end value
  // or a keyframe list and must give no move.
  const std::vector<Case> cases = {
      {"pan left", {n(1), n(1.1), n(1)}, {pt(0.5, 0.5), pt(0.2, 0.6)}, MotionStyle::panLeft},
      {"pan down", {n(1), n(1)}, {pt(0.5, 0.5), pt(0.45, 0.9)}, MotionStyle::panDown},
      {"pan right", {n(1.2), n(1.2)}, {pt(0.5, 0.5), pt(0.9, 0.55)}, MotionStyle::panRight},
      {"pan up", {n(1.2), n(1.2)}, {pt(0.5, 0.5), pt(0.5, 0.1)}, MotionStyle::panUp},
      {"zoom in", {n(1), n(1.2)}, {}, MotionStyle::zoomIn},
      {"zoom out", {n(1.2), n(1)}, {pt(0.5, 0.5), pt(0.2, 0.5)}, MotionStyle::zoomOut},
      {"scales within 1e-9 and no position", {n(1), n(1 + 5e-10)}, {}, std::nullopt},
      {"no keyframes", {}, {}, std::nullopt},
      {"one scale keyframe and no position", {n(1.2)}, {}, std::nullopt},
      {"position only", {}, {pt(0.5, 0.5), pt(0.2, 0.6)}, std::nullopt},
      {"scale that is text", {ParamValue::string("1"), n(2)}, {}, std::nullopt},
      {"last scale a point", {n(1), pt(1, 1)}, {}, std::nullopt},
      {"scale NaN", {n(nan), n(2)}, {}, std::nullopt},
      {"position a number", {n(1), n(1)}, {pt(0.5, 0.5), n(0.2)}, std::nullopt},
      {"position NaN", {n(1), n(1)}, {pt(nan, 0.5), pt(0.2, 0.6)}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(motion_of(with_keyframes(c.scale, c.position)), c.motion) << c.name;

  Clip empty = media_clip("e", 0, 1);
  // with_keyframes drops empty lists, so this one is set directly. motion_of must notice it before
  // it calls front(), which is undefined on an empty vector.
  empty.keyframes["video.transform.scale"] = {};
  EXPECT_EQ(motion_of(empty), std::nullopt);
}

TEST(FadesCard, TheTransitionsAtEachClipsHeadAndTail) {
  Track track = video("v", "Screen", RippleMode::cut, {media_clip("a", 0, 2), media_clip("b", 2, 2)});
  // t1 and t2 both open clip a, and the 0.5 s of t1 must win. t3 joins a to b and is a fade of
  // neither. t4 closes b. t5 and t6 name a clip that isn't on the track and must not affect the
  // others.
  track.transitions = {
      transition("t1", std::nullopt, "a", 0.5),  transition("t2", std::nullopt, "a", 1),  // the first one counts
      transition("t3", "a", "b", 0.3),           transition("t4", "b", std::nullopt, 1.25),
      transition("t5", "gone", std::nullopt, 2), transition("t6", std::nullopt, "gone", 2),
  };
  const Project p = test_timeline::timeline({track});
  struct Case {
    std::set<std::string> ids;
    Lines lines;
  };
  // For a and b together, In compares 0.5 with 0 and Out compares 0 with 1.25, so a missing fade
  // counts as 0 and both rows are mixed.
  const std::vector<Case> cases = {
      {{"a"}, {"In: 0.50 s (0 to 5 by 0.05)", "Out: 0.00 s (0 to 5 by 0.05)"}},
      {{"b"}, {"In: 0.00 s (0 to 5 by 0.05)", "Out: 1.25 s (0 to 5 by 0.05)"}},
      {{"a", "b"}, {"In: mixed (0 to 5 by 0.05)", "Out: mixed (0 to 5 by 0.05)"}},
  };
  for (const Case& c : cases) {
    const Card fades = titled(video_of(p, c.ids), "Fades");
    EXPECT_EQ(lines(fades), c.lines) << c.ids.size();
    EXPECT_EQ(testing::fields(fades), (Lines{"PictureFadeIn", "PictureFadeOut"}));
  }
}

TEST(SlowMoveCard, SharedMoveAndTheNotice) {
  // The scale goes from 1 to 1.3, a zoom in. Its copy under another id gives two clips that share
  // a move.
  Clip zoom = with_keyframes({ParamValue::number(1), ParamValue::number(1.3)}, {});
  zoom.id = "z";
  Clip zoom2 = zoom;
  zoom2.id = "z2";
  const Project p = test_timeline::timeline(
      {video("v", "Screen", RippleMode::cut, {zoom, zoom2, media_clip("s", 5, 1), media_clip("s2", 6, 1)})});
  const std::string chips = "chips none|zoomIn|zoomOut|panLeft|panRight|panUp|panDown ";
  const std::string notice =
      "note: A slow move sets the clip's size and place itself, so Scale and Position have no effect until the move "
      "is off.";
  struct Case {
    std::set<std::string> ids;
    Lines lines;
  };
  // The notice must appear as soon as one clip moves, even when the chips are mixed, and stay away
  // when none does.
  const std::vector<Case> cases = {
      {{"z", "s"}, {chips + "mixed", notice}},
      {{"z", "z2"}, {chips + "zoomIn", notice}},
      {{"s", "s2"}, {chips + "none"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines(titled(video_of(p, c.ids), "Slow Move")), c.lines) << *c.ids.begin();
  const Card card = titled(video_of(p, {"z"}), "Slow Move");
  // Index 0 is "none", so index 1 is the first motion style. The chips' text above lists only the
  // words, hence the separate check of a label.
  EXPECT_EQ(std::get<Row::Chips>(card.rows[0].value).choices[1].label, "Zoom in");
}

TEST(SectionCardCard, RowsAndTheKickerOnlyWhenOneIsSet) {
  // Number, subtitle, total and cursor are the same for every card made here, so only the kicker,
  // title and accent can come out mixed.
  const auto card = [](std::string kicker, std::string title = "Intro", RGBA accent = RGBA{1, 0, 0, 1}) {
    SectionCardProps props = SectionCardProps::create(std::move(title), "The start", "01", 4, std::move(kicker),
                                                      SectionCardColors::defaults(), true);
    props.colors.accent = accent;
    return props;
  };
  struct Case {
    std::string name;
    std::vector<SectionCardProps> cards;
    std::optional<std::string> kicker;  // the Kicker row's line; none: no row
  };
  // A kicker of spaces or tabs counts as blank when deciding whether the row appears. Next to
  // "Chapter" it is still a different text, so that row is mixed.
  const std::vector<Case> cases = {
      {"blank kickers", {card(""), card("  \t")}, std::nullopt},
      {"one kicker", {card("Chapter"), card(" ")}, "Kicker: mixed"},
      {"the same kicker", {card("Chapter"), card("Chapter")}, "Kicker: Chapter"},
  };
  for (const Case& c : cases) {
    std::vector<Clip> clips;
    std::set<std::string> ids;
    for (const SectionCardProps& props : c.cards) {
      // The id uses the size before the push, so the clips are sc0, sc1 and so on, and ids stay
      // distinct within a case.
      clips.push_back(section_card_clip("sc" + std::to_string(clips.size()), props));
      ids.insert(clips.back().id);
    }
    const Project p = test_timeline::timeline({video("v", "Graphics", RippleMode::cut, clips)});
    const std::vector<Card> cards = video_of(p, ids);
    ASSERT_FALSE(cards.empty());
    Lines expected = {"Number: 01", "Title: Intro", "Subtitle: The start"};
    // The Kicker line belongs between Subtitle and Accent, which is why the expected list is put
    // together in steps.
    if (c.kicker) expected.push_back(*c.kicker);
    for (const char* line :
         {"Accent: #FF0000 (9 swatches)", "Background: #101014 (9 swatches)", "Font:  or Anton (the card's own)",
          "Sections: 4 (0 to 99)", "Cursor: on",
          "note: Sections is how many the progress bars count (0 hides them). The font is the title's."})
      expected.push_back(line);
    EXPECT_EQ(cards[0].title, "Section Card") << c.name;
    EXPECT_EQ(lines(cards[0]), expected) << c.name;
  }

  // Colours that differ show the default swatches; a kit adds its lines, by whether each card refers to it.
  Project p = test_timeline::timeline({video(
      "v", "Graphics", RippleMode::cut,
      {section_card_clip("x", card("", "A", RGBA{1, 0, 0, 1}), {{"accent", ParamValue::string("{brand.accent}")}}),
       section_card_clip("y", card("", "B", RGBA{0, 1, 0, 1}))})});
  // The cases above have neither a kit in the metadata nor tokens, and they expect no kit lines.
  // This project has both.
  p.metadata["nimbrello.kit"] = KitRef{"k", "Kit", 1, ".kit/k/1", {}, "", std::nullopt}.metadata_value();
  Tokens tokens;
  tokens.values["brand.accent"] = ParamValue::string("#E34611");
  const Card both = video_of(p, {"x", "y"}, tokens)[0];
  // Only x refers to the kit for its accent, so that line says "Some". Neither card refers to it
  // for the background or the font, so those lines say "Own".
  const Lines expected = {
      "Number: 01",
      "Title: mixed",
      "Subtitle: The start",
      "Accent: mixed (8 swatches)",
      "kit: Some follow the kit",
      "Background: #101014 (9 swatches)",
      "kit: Own colour",
      "Font:  or Anton (the card's own)",
      "kit: Own font",
      "Sections: 4 (0 to 99)",
      "Cursor: on",
      "note: Sections is how many the progress bars count (0 hides them). The font is the title's."};
  EXPECT_EQ(lines(both), expected);
  EXPECT_EQ(testing::fields(both)[1], "CardTitle");
  // Of the two rows compared, only the title turns slashes into breaks. The flag doesn't appear in
  // the text form, so it is read from the rows.
  EXPECT_TRUE(std::get<Row::Text>(both.rows[1].value).slash_breaks);
  EXPECT_FALSE(std::get<Row::Text>(both.rows[0].value).slash_breaks);
}

TEST(FollowVideo, TheCardsEachSelectionGets) {
  // One project with each kind of graphic plus a clip that is no graphic, so the cases below
  // differ only in the ids they select.
  const Project p = graphics_mode::testing::with_graphics({
      section_card_clip("sc1", SectionCardProps::defaults()),
      section_card_clip("sc2", SectionCardProps::defaults()),
      graphic_clip("g", "lowerBadge", {{"size", ParamValue::number(2.5)}, {"bold", ParamValue::boolean(true)}}),
      graphics_mode::testing::template_clip("t1", 10, 4, "checklist"),
      graphics_mode::testing::template_clip("t2", 20, 4, "checklist"),
      visual_clip("hv"),
      clip_of("solid", 40, 1),
  });
  Project media = test_timeline::timeline(
      {video("v", "Camera", RippleMode::cut, {media_clip("m1", 0, 1), media_clip("m2", 1, 1)})});
  // The expected title comes from the pack itself, so renaming the template there doesn't break
  // this test.
  const std::string checklist = packs::graphic("checklist")->name;
  const Lines basic = {"Placement", "Fades", "Slow Move"};
  // Builds an expected title list around the three cards every selection gets: `front` before
  // them, `back` after them.
  const auto with = [&](Lines front, Lines back = {}) {
    Lines out = std::move(front);
    out.insert(out.end(), basic.begin(), basic.end());
    out.insert(out.end(), back.begin(), back.end());
    return out;
  };
  struct Case {
    const Project* project;
    std::set<std::string> ids;
    Lines titles;
  };
  // sc1 with g loses the Section Card because one of the two clips isn't one. "solid" is neither a
  // graphic nor a media clip, so it gets neither content cards nor Crop.
  const std::vector<Case> cases = {
      {&media, {"m1", "m2"}, with({}, {"Crop"})},
      {&p, {"sc1", "sc2"}, with({"Section Card"})},
      {&p, {"sc1"}, with({"Section Card"})},
      {&p, {"sc1", "g"}, basic},
      {&p, {"g"}, with({}, {"Graphic"})},
      {&p, {"t1", "t2"}, basic},  // two graphics never get their own content
      {&p, {"t1"}, with({checklist, "Style", "Motion"})},
      {&p, {"solid"}, basic},
  };
  for (const Case& c : cases) EXPECT_EQ(titles(video_of(*c.project, c.ids)), c.titles) << *c.ids.begin();

  // An HTML visual's cards go first, the add-on's card after its own when it needs one.
  const std::vector<Card> visual = video_of(p, {"hv"});
  // ASSERT stops the test here when cards are missing; otherwise visual[0] and end() - 3 below
  // could reach outside the list.
  ASSERT_GE(visual.size(), 4u);
  EXPECT_EQ(visual[0].title, "HyperFrames");
  // Only the last three titles are compared, because a render card may or may not stand between
  // the visual's card and these.
  EXPECT_EQ(titles({visual.end() - 3, visual.end()}), basic);

  // The clip was built with size before bold, but the map sorts its props by name, so bold comes
  // first.
  EXPECT_EQ(lines(titled(video_of(p, {"g"}), "Graphic")), (Lines{"Template = lowerBadge", "bold = on", "size = 2.5"}));
}

}  // namespace
}  // namespace corvelin::app::inspector::read
