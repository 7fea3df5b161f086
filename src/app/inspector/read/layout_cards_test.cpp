/*
 * Builds small projects in memory, gathers clips from them and compares the layout, depth, blend
 * and visual-pane cards with expected text. The helpers from card_lines.h turn a row into one
 * string, so a single comparison covers its label, value, range and step. Where a helper's string
 * leaves something out, such as a row's field or a chip's label, a separate check reads it. The
 * tests are mostly tables of cases, whose name or first id goes into the failure message. Gathered
 * entries point at clips and tracks, so each project is kept in a named variable while its cards
 * are read.
 */
#include "app/inspector/read/layout_cards.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/read/testing/card_lines.h"
#include "app/inspector/read/testing/gather_all.h"
#include "core/look/layout_presets.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::read {
namespace {

using namespace test_timeline;
using testing::lines;
using Lines = std::vector<std::string>;
using M = background::MatteState;

// Gathers just the clips with these ids, so one project can serve several selections.
std::vector<Found> only(const Project& p, std::set<std::string> ids) { return gather(p, ids); }

// A layout region of 2 seconds. Without a preset it still has a transition, which lets a case tell
// a missing preset from a missing transition. Regions that share a track get different starts, so
// 0 and 3 leave a gap of a second.
Clip region(std::string id, std::optional<std::string> preset, LayoutTransitionStyle style, double seconds,
            double start = 0) {
  LayoutRegion r;
  r.preset = std::move(preset);
  r.transition = LayoutTransition{style, Time::from_seconds(seconds)};
  return clip_of(std::move(id), start, 2, ClipContent::layout(std::move(r)));
}

TEST(LayoutCards, ArrangementTransitionAndRemove) {
  // This region names a kind but neither a preset nor a transition. Its arrangement therefore has
  // no value, which the helper prints as "mixed", and its transition reads as the defaults: ease,
  // 0.40 s.
  LayoutRegion kind_only;
  kind_only.kind = LayoutKind::cameraFull;
  struct Case {
    std::string name;
    std::vector<Clip> regions;
    std::string arrangement;
    Lines transition;
  };
  // Two cases end in this line by different routes: one from regions that both store 0.4 s, the
  // other from the default of a region that stores nothing.
  const std::string slider = "Duration: 0.40 s (0 to 2 by 0.05)";
  // The duration goes away when all the regions cut, so a cut beside a dissolve keeps it and a cut
  // alone doesn't. In the third case the style is shared while 0.4 and 1 second differ, which
  // shows that the two rows are judged separately.
  const std::vector<Case> cases = {
      {"cut and dissolve",
       {region("a", "split-r", LayoutTransitionStyle::cut, 0.4),
        region("b", "split-r", LayoutTransitionStyle::dissolve, 0.4, 3)},
       "split-r",
       {": cut|ease|dissolve mixed", slider}},
      {"a cut alone", {region("a", "stack", LayoutTransitionStyle::cut, 0.4)}, "stack", {": cut|ease|dissolve cut"}},
      {"presets and durations apart",
       {region("a", "stack", LayoutTransitionStyle::ease, 0.4),
        region("b", std::nullopt, LayoutTransitionStyle::ease, 1, 3)},
       "mixed",
       {": cut|ease|dissolve ease", "Duration: mixed (0 to 2 by 0.05)"}},
      {"a kind without a preset",
       {clip_of("a", 0, 2, ClipContent::layout(kind_only))},
       "mixed",
       {": cut|ease|dissolve ease", slider}},
  };
  for (const Case& c : cases) {
    const Project p = test_timeline::timeline({layout_track("l", RippleMode::cut, c.regions)});
    const std::vector<Card> cards = layout_cards(p, testing::gather_all(p));
    // A fatal check, because the lines below index three cards and would read past the end if one
    // were missing.
    ASSERT_EQ(testing::titles(cards), (Lines{"Arrangement", "Transition In", ""})) << c.name;
    const auto& tiles = std::get<Row::Tiles>(cards[0].rows.at(0).value);
    // The tiles offer the whole built-in catalog, whichever regions are selected.
    EXPECT_EQ(tiles.tiles.size(), LayoutPresetCatalog::built_in().size());
    EXPECT_EQ(tiles.field, Field::RegionPreset);
    EXPECT_EQ(testing::or_mixed(tiles.value), c.arrangement) << c.name;
    EXPECT_EQ(lines(cards[1]), c.transition) << c.name;
    EXPECT_EQ(lines(cards[2]), (Lines{"[Remove \u00B7 Use the Default Layout Here]"}));
    EXPECT_EQ(testing::fields(cards[2]), (Lines{"RemoveRegion"}));
  }
}

// A graphic clip whose composition has the given layers; those layers are what makes the depth
// card list facts instead of offering a choice.
Clip layered(std::vector<GraphicLayer> layers) {
  GraphicContent g;
  g.template_name = "html";
  g.layers = std::move(layers);
  return clip_of("g", 0, 2, ClipContent::graphic(std::move(g)));
}

// Works on its own copy, so the clip passed in keeps its depth.
Clip at_depth(Clip c, Depth depth) {
  c.depth = depth;
  return c;
}

TEST(DepthCard, TheLayersOfAGraphicAsFacts) {
  // This note closes the list of layers whether or not any layer is glass; the second note follows
  // it when there is glass, as the crowded project below shows by ending here.
  const std::string placed =
      "note: Its composition places these layers itself (data-depth on its root's children), so the visual has no "
      "depth of its own.";
  const std::string glass =
      "note: The glass layer is drawn as the glass material: what's under its shape blurred and tinted, with a lit "
      "edge and a soft shadow (its own pixels aren't drawn).";
  // The layers step through a plain one, glass with a blur alone, and glass with tint and edge
  // too. Unset parts leave no trace in the text, and numbers drop needless zeros: 12 prints as
  // "12", 2.5 as "2.5".
  const Project p = timeline(
      {video("v", "Graphics", RippleMode::cut,
             {layered({GraphicLayer{"title", Depth::front, std::nullopt},
                       GraphicLayer{"panel", Depth::behindSubject, GlassMaterial{12, std::nullopt, std::nullopt}},
                       GraphicLayer{"sky", Depth::background, GlassMaterial{2.5, "#FFFFFF33", 0.5}}})})});
  const std::optional<Card> card = depth_card(p, testing::gather_all(p), std::nullopt);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->title, "Depth");
  EXPECT_EQ(lines(*card), (Lines{"title = Front", "panel = Behind person (glass, blur 12)",
                                 "sky = Background (glass, blur 2.5, tint #FFFFFF33, edge 0.5)", placed, glass}));

  // A long list isn't cut short: 300 layers give 300 facts and the closing note, 301 lines, with
  // l299 at index 299. The empty matte map adds no note here, since the layers carry their own
  // depths.
  std::vector<GraphicLayer> many;
  for (int i = 0; i < 300; ++i) many.push_back(GraphicLayer{"l" + std::to_string(i), Depth::front, std::nullopt});
  const Project crowded = test_timeline::timeline({video("v", "Graphics", RippleMode::cut, {layered(many)})});
  const Lines crowded_lines = lines(*depth_card(crowded, testing::gather_all(crowded), Mattes{}));
  ASSERT_EQ(crowded_lines.size(), 301u);
  EXPECT_EQ(crowded_lines[299], "l299 = Front");
  EXPECT_EQ(crowded_lines.back(), placed);
}

TEST(DepthCard, TheDepthAndWhyItMayDrawInFront) {
  const std::string choices = ": front|behindSubject|background";
  const std::string behind_note =
      "note: Drawn behind you where the camera take under it has a matte; without one it draws in front.";
  // The take runs from 0 to 4 seconds, b from 1 to 3 and f from 3 to 4, so both clips lie over it.
  // What sets them apart is their depth, not what is under them.
  const Clip camera = media_clip("cam", 0, 4);  // med_a is a camera recording
  const Clip behind = at_depth(media_clip("b", 1, 2, "med_b"), Depth::behindSubject);
  Project p =
      test_timeline::timeline({video("c", "Camera", RippleMode::cut, {camera}),
                               video("v", "B-roll", RippleMode::cut, {behind, media_clip("f", 3, 1, "med_b")})});
  // Adds the media that b and f refer to, with the b-roll role that keeps them apart from the
  // camera take.
  p.media.push_back(MediaItem::with_id("med_b", "/media/b.mov", MediaKind::video, MediaRole::broll));
  struct Case {
    std::string name;
    std::set<std::string> ids;
    // No value means the matte states aren't known, which differs from a map that lacks the take.
    std::optional<Mattes> mattes;
    Lines lines;
  };
  // The same clip b is read with three kinds of matte knowledge. Unknown states give the general
  // note, a made matte gives none, and a missing model gives its own note with the download
  // button. Clip f is in front already, so it needs no explanation.
  const std::vector<Case> cases = {
      {"behind, without mattes", {"b"}, std::nullopt, {choices + " behindSubject", behind_note}},
      {"behind, the take's matte made", {"b"}, Mattes{{"med_a", M{M::Made{}}}}, {choices + " behindSubject"}},
      {"behind, the take needs the model",
       {"b"},
       Mattes{{"med_a", M{M::NeedsModel{}}}},
       {choices + " behindSubject",
        "note: Needs the matte model, a small download. Until it's here, this draws in front of you.",
        "[Download the matte model\u2026]"}},
      {"in front", {"f"}, std::nullopt, {choices + " front"}},
      // The note follows the first clip by start.
      {"depths apart", {"b", "f"}, std::nullopt, {choices + " mixed", behind_note}},
  };
  for (const Case& c : cases) {
    const std::optional<Card> card = depth_card(p, only(p, c.ids), c.mattes);
    ASSERT_TRUE(card) << c.name;
    EXPECT_EQ(lines(*card), c.lines) << c.name;
  }
  // With the camera track gone there is no take to look up, so the note gives that as the reason
  // and not the state of a matte.
  const Project alone = test_timeline::timeline({video("v", "B-roll", RippleMode::cut, {behind})});
  EXPECT_EQ(lines(*depth_card(alone, testing::gather_all(alone), Mattes{})),
            (Lines{choices + " behindSubject", "note: There's no camera take under it, so it draws in front of you."}));

  // Sound has no picture to place or blend, so both readers return nothing at all, not an empty
  // card.
  const Project sound = test_timeline::timeline({audio("a", "Music", RippleMode::cut, {media_clip("m", 0, 2)})});
  EXPECT_FALSE(depth_card(sound, testing::gather_all(sound), std::nullopt));
  EXPECT_FALSE(blend_card(testing::gather_all(sound)));
}

TEST(BlendCard, ModeAndLoop) {
  Clip screened = media_clip("s", 0, 2);
  // The picture properties are optional and have to be filled in before a blend can be set. The
  // looped clip goes without them and reads as normal.
  screened.video = VideoProperties{};
  screened.video->blend = BlendMode::screen;
  Clip looped = media_clip("l", 2, 2);
  looped.loop = true;
  GraphicContent g;
  g.template_name = "lowerThird";
  const Clip graphic = clip_of("g", 4, 2, ClipContent::graphic(g));
  const Project p = test_timeline::timeline({video("v", "B-roll", RippleMode::cut, {screened, looped, graphic})});
  const std::string modes = "chips normal|screen|add|multiply|overlay|softLight|lighten|darken";
  struct Case {
    std::set<std::string> ids;
    Lines lines;
  };
  // Together s and l differ in both settings, screen against normal and off against on, so both
  // rows are mixed. Adding the graphic to l takes the loop row away, because a graphic plays no
  // media, while the blend stays shared.
  const std::vector<Case> cases = {
      {{"s"}, {modes + " screen", "Loop to Fill: off"}},
      {{"l"}, {modes + " normal", "Loop to Fill: on"}},
      {{"s", "l"}, {modes + " mixed", "Loop to Fill: mixed"}},
      {{"l", "g"}, {modes + " normal"}},
  };
  for (const Case& c : cases) {
    const std::optional<Card> card = blend_card(only(p, c.ids));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title, "Blend");
    EXPECT_EQ(lines(*card), c.lines) << *c.ids.begin();
  }
  const Card one = *blend_card(only(p, {"s"}));
  EXPECT_EQ(testing::fields(one), (Lines{"Blend", "Loop"}));
  // The text lines show a chip's key, so its label is checked here; index 5 is softLight in the
  // list above.
  EXPECT_EQ(std::get<Row::Chips>(one.rows[0].value).choices[5].label, "Soft light");
}

TEST(InTheLayoutCard, TheVisualPanesLayoutsTrackAndFraming) {
  const std::string notice = "note: Choosing a layout moves it onto the Visuals track, the Visual pane's.";
  // These rows end the card in each case below. Nothing sets a framing, so the values are zero,
  // and the corners stop at 0.1 as for a source other than the camera.
  const Lines framing = {"Corners: 0.0 % (0 to 0.1 by 0.002)", "Border: 0.00 % (0 to 0.02 by 0.0005)",
                         "Shadow: 0 % (0 to 1 by 0.05)"};
  // Ids come from the count so far (t0, t1, t2), so two tracks with the same name still have
  // different ids.
  const auto tracks_of = [](std::vector<std::string> names) {
    std::vector<Track> tracks;
    for (const std::string& name : names)
      tracks.push_back(video("t" + std::to_string(tracks.size()), name, RippleMode::cut));
    return tracks;
  };
  struct Case {
    std::string name;
    std::vector<std::string> tracks;  // the clip sits on the last
    std::optional<std::string> visual_track;
    Lines lines;
  };
  // The notice and the track picker appear together, when the clip's track isn't named like the
  // pane's. Without a look that name is "Visuals"; a look may name "Overlay", which is offered and
  // selected though no track has it. Screen and Camera are left out of the choices. In the last
  // case the clip sits on the second "Visuals" track and still counts, so the name decides and not
  // the track's position.
  const std::vector<Case> cases = {
      {"on the visual track", {"Screen", "Camera", "Visuals"}, std::nullopt, {"tiles"}},
      {"on another track",
       {"Screen", "Camera", "Visuals", "B-roll"},
       std::nullopt,
       {notice, "tiles", "Visuals in Layout: Visuals|B-roll Visuals"}},
      {"a visual track of the look's naming that no track has",
       {"Screen", "Camera", "Visuals"},
       "Overlay",
       {"note: Choosing a layout moves it onto the Overlay track, the Visual pane's.", "tiles",
        "Visuals in Layout: Visuals|Overlay Overlay"}},
      {"two tracks named like the visual track", {"Visuals", "Camera", "Visuals"}, std::nullopt, {"tiles"}},
  };
  for (const Case& c : cases) {
    std::vector<Track> tracks = tracks_of(c.tracks);
    tracks.back().clips.push_back(media_clip("m", 0, 2));
    Project p = timeline(std::move(tracks));
    // Without a track name in the case the project gets no look at all, which puts the default
    // name to the test.
    if (c.visual_track) {
      p.look = ProjectLook{};
      p.look->visualTrack = c.visual_track;
    }
    const std::optional<Card> card = in_layout_card(p, testing::gather_all(p));
    ASSERT_TRUE(card) << c.name;
    EXPECT_EQ(card->title, "In the Layout");
    EXPECT_EQ(card->scope, "Visual pane");
    // The tiles are reduced to one word, since this test is about which rows appear and in what
    // order; their contents are checked in the next test.
    Lines got;
    for (const Row& row : card->rows)
      got.push_back(std::holds_alternative<Row::Tiles>(row.value) ? "tiles" : testing::line(row));
    Lines want = c.lines;
    want.insert(want.end(), framing.begin(), framing.end());
    EXPECT_EQ(got, want) << c.name;
  }
}

TEST(InTheLayoutCard, TheLayoutOfTheRegionSpanningEachClip) {
  // Returns a reference into the card, so the card must outlive its use. A temporary card lasts to
  // the end of the loop's statement, but the later checks keep the reference and need a named
  // card. A card without tiles throws, which fails the test.
  const auto tiles_of = [](const Card& card) -> const Row::Tiles& {
    for (const Row& row : card.rows)
      if (const auto* tiles = std::get_if<Row::Tiles>(&row.value)) return *tiles;
    throw std::logic_error("no tiles");
  };
  // Each region has the same start and length as its clip. Both rb and rb2 cover 4 to 6 seconds
  // with different layouts, so a and b can share "visual-split" only if rb, the earlier in the
  // list, is taken.
  Project p = timeline(
      {video("v", "Visuals", RippleMode::cut, {media_clip("a", 0, 2), media_clip("b", 4, 2), media_clip("c", 8, 2)}),
       layout_track("l", RippleMode::cut,
                    {region("ra", "visual-split", LayoutTransitionStyle::ease, 0.4, 0),
                     region("rb", "visual-split", LayoutTransitionStyle::ease, 0.4, 4),
                     region("rb2", "visual-full", LayoutTransitionStyle::ease, 0.4, 4),
                     region("rc", "split-r", LayoutTransitionStyle::ease, 0.4, 8)})});
  struct Case {
    std::set<std::string> ids;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {{"a"}, "visual-split"},
      // Of two regions over the same time, the first on the track counts.
      {{"a", "b"}, "visual-split"},
      {{"c"}, std::nullopt},  // a layout without the Visual pane
      {{"a", "c"}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tiles_of(*in_layout_card(p, only(p, c.ids))).value, c.value) << *c.ids.begin() << c.ids.size();

  const Card card = *in_layout_card(p, only(p, {"a"}));
  const Row::Tiles& tiles = tiles_of(card);
  EXPECT_EQ(tiles.field, Field::ShowInLayout);
  Lines keys;
  for (const Tile& t : tiles.tiles) {
    keys.push_back(t.key);
    EXPECT_FALSE(t.unavailable) << t.key;
  }
  // Layouts without the Visual pane, such as split-r and stack, aren't offered. The comparison
  // also fixes the order of the tiles.
  EXPECT_EQ(keys, (Lines{"visual-full-camera-right", "visual-full-camera-left", "visual-split", "visual-bubble",
                         "visual-stack", "visual-full"}));

  // A clip that moved off its region's time no longer reads the region's layout.
  p.videoTracks[0].clips[0].start = Time::from_seconds(0.5);
  // The clip now runs from 0.5 to 2.5 while its region still covers 0 to 2. An overlap of 1.5
  // seconds isn't enough, so no tile is chosen.
  EXPECT_EQ(tiles_of(*in_layout_card(p, only(p, {"a"}))).value, std::nullopt);

  // One title beside a media clip is enough to drop the card for the whole selection.
  const Project sound =
      test_timeline::timeline({video("v", "Visuals", RippleMode::cut, {media_clip("a", 0, 2), text_clip("t", 2, 2)})});
  EXPECT_FALSE(in_layout_card(sound, testing::gather_all(sound))) << "a title is neither media nor a graphic";
}

}  // namespace
}  // namespace corvelin::app::inspector::read
