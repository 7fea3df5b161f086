/*
 * Checks how long section cards run, when they cover the frame and where they go, on small
 * timelines built in memory. Results are compared as flicks, seconds or the exact error text, so a
 * reworded message fails here too. The tests build on one another: the coverage of a card's length
 * gives the moment of full cover, and a new card starts at its section's cut less that moment,
 * moved down to a frame boundary and held at 0. The last test refits an existing card and checks
 * the edit commands that come back.
 */
#include "core/graphics/section_card_placement.h"

#include <gtest/gtest.h>

#include "core/commands/edit_command.h"
#include "core/model/clip_content.h"
#include "core/model/testing/test_timeline.h"
#include "core/section_card/section_card_props.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// One frame at 30 fps in flicks: 705,600,000 flicks a second divided by 30. Expected starts are
// written as multiples of it, so they compare exactly and need no tolerance.
constexpr std::int64_t kPlacementFrame30 = 23'520'000;

// The kind matters: without a list of marker IDs, placements picks section markers alone. The name
// shows up in the error for a cut that is refused.
Marker placement_section(std::string id, double time, std::string name = "Intro") {
  Marker m = marker(std::move(id), time);
  m.kind = MarkerKind::section;
  m.name = std::move(name);
  return m;
}

// The text goes in through SectionCardProps::create and params(), the same form that
// section_card::props reads back in FitToText.
Clip placement_card(std::string id, double start, double duration, std::string title = "Card") {
  auto props = SectionCardProps::create(std::move(title), "", "01", 1, "", SectionCardColors::defaults(), true);
  GraphicContent g;
  g.template_name = section_card::template_name;
  g.props = props.params();
  return clip_of(std::move(id), start, duration, ClipContent::graphic(std::move(g)));
}

// The markers replace whatever the timeline came with, so a test sees the ones it passes and no
// others.
Project with_markers(std::vector<Marker> markers, std::vector<Track> tracks = {}) {
  Project p = timeline(std::move(tracks));
  p.markers = std::move(markers);
  return p;
}

// The length grows with the number of characters between a floor of 4 s and a ceiling of 7 s: 72
// and 200 characters both give 7 s. With a usable frame rate it then goes up to a whole frame. At
// 30000/1001 a frame lasts about 0.03337 s, so 4.2 s is 125.87 frames and becomes 126.
TEST(SectionCardPlacement, FittedDurationFromReadingTime) {
  struct Case {
    std::string title;
    std::optional<FrameRate> rate;
    std::int64_t flicks;
  };
  const std::string thirty(30, 'x');
  std::string accented;
  for (int i = 0; i < 30; ++i) accented += "\xC3\xA9";  // 30 characters, 60 bytes
  const Case cases[] = {
      {thirty, FrameRate{30, 1}, 2'963'520'000},     // 4.2 s, 126 frames
      {"", FrameRate{30, 1}, 4 * Time::per_second},  // at least 4 s
      {std::string(72, 'x'), FrameRate{30, 1}, 7 * Time::per_second},
      {std::string(200, 'x'), std::nullopt, 7 * Time::per_second},
      {accented, FrameRate{30, 1}, 2'963'520'000},             // characters, not bytes
      {thirty, std::nullopt, Time::from_seconds(4.2).flicks},  // on the sample grid
      {thirty, FrameRate{30000, 1001}, std::int64_t{126} * 23'543'520},
      {std::string(31, 'x'), FrameRate{30, 1}, std::int64_t{129} * kPlacementFrame30},  // 4.2667 s goes up to 4.3
      {thirty, FrameRate{0, 0}, Time::from_seconds(4.2).flicks},  // no usable frame: the sample grid
  };
  for (const auto& c : cases) {
    const auto props = SectionCardProps::create(c.title, "", "01", 0, "", SectionCardColors::defaults(), true);
    // The message gives the title's size in bytes, which is 60 for the accented title and 30 for
    // its plain counterpart.
    EXPECT_EQ(section_card::fitted_duration(props, c.rate).flicks, c.flicks) << c.title.size();
  }
}

// Both moments depend on the card's length. A 4.2 s card covers the frame from about 0.42 s to
// 3.79 s, while a 1 s card, the shortest accepted, does so from about 0.24 s to 0.77 s.
TEST(SectionCardPlacement, Coverage) {
  const Project wide = timeline({});
  const auto long_card = section_card::coverage(sec(4.2), wide);
  ASSERT_TRUE(long_card);
  EXPECT_NEAR(long_card->covered_at, 0.4237, 1e-4);
  EXPECT_NEAR(long_card->uncovered_at, 4.2 - 0.4103, 1e-4);
  const auto short_card = section_card::coverage(sec(1), wide);
  ASSERT_TRUE(short_card);
  EXPECT_NEAR(short_card->covered_at, 0.2407, 1e-4);
  EXPECT_NEAR(short_card->uncovered_at, 0.7669, 1e-4);
  EXPECT_EQ(outcome(section_card::coverage(sec(0.99), wide)), "Invalid edit: a section card needs at least 1 s");

  // A frame with no size counts as 16:9.
  Project empty = timeline({});
  empty.settings.width = 0;
  EXPECT_EQ(section_card::coverage(sec(4.2), empty)->covered_at, long_card->covered_at);
}

// The markers are listed out of time order on purpose, two of them share 10 s, one sits at 0 and
// one is no section marker. Each of these exercises a separate rule of the choice.
TEST(SectionCardPlacement, ChoosesMarkers) {
  Marker todo = marker("mk_todo", 3);
  const Project p = with_markers({placement_section("mk_b", 20, "B"), placement_section("mk_zero", 0, "Zero"),
                                  placement_section("mk_a", 10, "A"), placement_section("mk_same", 10, "Same"), todo});
  // Turns a result into one string, either the numbers with their marker IDs or the error, so both
  // outcomes can be compared in the same way.
  const auto numbered = [&](const std::optional<std::vector<std::string>>& ids) {
    const auto r = section_card::placements(p, ids, sec(4.2), std::nullopt, std::nullopt);
    if (!r) return r.error().to_string();
    std::string out;
    for (const auto& pl : *r) out += (out.empty() ? "" : ", ") + pl.number + " " + pl.marker.id;
    return out;
  };
  // By default the marker at 0 and the plain marker are left out. The two at 10 s keep the order
  // they have in the project, and the numbers count the chosen cards.
  EXPECT_EQ(numbered(std::nullopt), "01 mk_a, 02 mk_same, 03 mk_b");
  // Markers named by ID skip the default filter, so the one at 0 and the plain one get cards. The
  // repeated mk_zero counts once, and time order wins over the order of the list.
  EXPECT_EQ(numbered(std::vector<std::string>{"mk_zero", "mk_b", "mk_zero", "mk_todo"}),
            "01 mk_zero, 02 mk_todo, 03 mk_b");
  EXPECT_EQ(numbered(std::vector<std::string>{}), "Invalid edit: no markers given");
  EXPECT_EQ(numbered(std::vector<std::string>{"mk_a", "mk_gone"}), "Not found: marker mk_gone");
  // The project's single marker is not a section marker, so the default choice comes out empty and
  // is an error, not an empty list.
  EXPECT_EQ(outcome(section_card::placements(with_markers({todo}), std::nullopt, std::nullopt, {}, {})),
            "Invalid edit: there are no section markers after the start to put cards on. Mark where each section "
            "starts with a section marker (addMarker with kind section, or a marker's Kind menu in the app)");
  EXPECT_EQ(outcome(section_card::placements(p, std::nullopt, sec(0.99), {}, {})),
            "Invalid edit: a section card needs at least 1 s");
  // A cut for an ID that is not in the project fails the whole call, even though the other markers
  // could be placed.
  const std::map<std::string, Time> stray{{"mk_nope", sec(10)}};
  EXPECT_EQ(outcome(section_card::placements(p, std::nullopt, sec(4.2), {}, stray)),
            "Not found: marker mk_nope for a cut");
}

// The start is the cut less covered_at, taken down to a 30 fps frame. For a cut at 10 s that is 10
// - 0.4237 = 9.5763 s, or 287.29 frames, so the card starts at frame 287.
TEST(SectionCardPlacement, TimingAndCuts) {
  const Project p = with_markers({placement_section("mk_a", 10, "Opening")});
  // With no cut given, `cuts` stays unset and the marker's own time is the cut.
  const auto at = [&](std::optional<double> cut) {
    std::optional<std::map<std::string, Time>> cuts;
    if (cut) cuts = std::map<std::string, Time>{{"mk_a", sec(*cut)}};
    return section_card::placements(p, std::nullopt, sec(4.2), std::nullopt, cuts);
  };
  const auto plain = at(std::nullopt);
  ASSERT_TRUE(plain);
  const auto& first = (*plain)[0];
  EXPECT_EQ(first.start.flicks, 287 * kPlacementFrame30);  // about 9.567 s: the cover lands on the marker
  // 0.3 s in flicks. The two cuts below lie on either side of it: 10.31 is 0.31 s away and
  // refused, 9.71 is 0.29 s away and accepted.
  EXPECT_EQ(first.cut_tolerance.flicks, 211'680'000);
  EXPECT_EQ(first.cut, sec(10));
  EXPECT_FALSE(first.existing_clip_id);

  EXPECT_EQ(outcome(at(10.31)),
            "Invalid edit: the cut for \"Opening\" at 00:10.310 is 0.31 s from its marker. Keep it within 0.30 s of "
            "it, in the pause before the section's first word");
  const auto moved = at(9.71);
  ASSERT_TRUE(moved);
  const auto cover = section_card::coverage(sec(4.2), p).value();
  // Integer division drops the part of a frame: 9.71 - 0.4237 = 9.2863 s is 278.59 frames, so the
  // start is frame 278.
  EXPECT_EQ((*moved)[0].start.flicks,
            (sec(9.71) - sec(cover.covered_at)).flicks / kPlacementFrame30 * kPlacementFrame30);
  // A cut before 0 is refused even though it lies 0.20 s from its marker, inside the tolerance.
  EXPECT_EQ(
      outcome(section_card::placements(with_markers({placement_section("mk_a", 0.1)}), std::vector<std::string>{"mk_a"},
                                       sec(4.2), {}, std::map<std::string, Time>{{"mk_a", sec(-0.1)}})),
      "Invalid edit: the cut for \"Intro\" at -00:00.100 is 0.20 s from its marker. Keep it within 0.30 s of "
      "it, in the pause before the section's first word");
  // Near the start the card cannot begin before 0.
  const auto early =
      section_card::placements(with_markers({placement_section("mk_a", 0.2)}), std::nullopt, sec(4.2), {}, {});
  // The cover would need a start at about 0.2 - 0.42 = -0.22 s, so the start is held at 0 and the
  // full cover comes after the marker.
  EXPECT_EQ((*early)[0].start, Time{});
}

// Two clips lie over the marker at 10 s, but the one on v1 is no section card and does not count.
// The card on v2 runs from 9.5 s to 14.5 s and is reported with its own start and length. Nothing
// covers the marker at 30 s, so that one gets a new placement.
TEST(SectionCardPlacement, ExistingCardsOnAnyVideoTrack) {
  const Project p = with_markers({placement_section("mk_a", 10), placement_section("mk_b", 30)},
                                 {video("v1", "Screen", RippleMode::cut, {clip_of("solid", 9, 3)}),
                                  video("v2", "Overlay", RippleMode::follow, {placement_card("clip_card", 9.5, 5)})});
  const auto r = section_card::placements(p, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(r);
  EXPECT_EQ((*r)[0].existing_clip_id, "clip_card");
  EXPECT_EQ((*r)[0].start, sec(9.5));
  EXPECT_EQ((*r)[0].duration, sec(5));
  EXPECT_EQ((*r)[0].cut_tolerance, Time{});
  EXPECT_FALSE((*r)[1].existing_clip_id);
}

// A card that already fits gives no commands, and a clip that is no card and an ID that does not
// exist give the same error.
TEST(SectionCardPlacement, FitToText) {
  Clip fitted = placement_card("clip_fit", 2, 0, "Card");
  // The fitted length is worked out from the card's own text, so the clip is built with length 0
  // first and gets its real length here.
  fitted.duration = section_card::fitted_duration(*section_card::props(fitted), FrameRate{30, 1});
  Clip long_card = linked(placement_card("clip_long", 20, 6, "Card"), "lnk_a");
  // The sounds test which ones follow the exit. "in" shares the card's link group but plays near
  // its start, "out" shares the group and starts near the old exit at 25.12 s, and "other" starts
  // with "out" but belongs to another group.
  Project p = timeline({video("v1", "Graphics", RippleMode::follow, {fitted, long_card, clip_of("solid", 40, 2)}),
                        audio("a1", "SFX", RippleMode::follow,
                              {linked(media_clip("in", 20.2, 1), "lnk_a"), linked(media_clip("out", 25, 1), "lnk_a"),
                               linked(media_clip("other", 25, 1), "lnk_b")})});
  EXPECT_EQ(section_card::fit_to_text(p, "clip_fit")->size(), 0u);
  EXPECT_EQ(outcome(section_card::fit_to_text(p, "solid")), "Invalid edit: solid isn't a section card");
  EXPECT_EQ(outcome(section_card::fit_to_text(p, "nothing")), "Invalid edit: nothing isn't a section card");

  const auto commands = section_card::fit_to_text(p, "clip_long");
  ASSERT_TRUE(commands);
  ASSERT_EQ(commands->size(), 2u);
  // "Card" is short enough for the 4 s floor, so the end goes from 26 s to 24 s. The trim leaves
  // linked clips alone, because the sound at the exit gets its own move in the second command.
  EXPECT_EQ(
      std::get<TrimArgs>((*commands)[0].value),
      (TrimArgs{.clipID = "clip_long", .edge = ClipEdge::end, .to = sec(24), .ripple = false, .includeLinked = false}));
  // The exit moves from 6 − 0.88 to 4 − 0.88 s: the sound out by −2 s, the sound in stays.
  EXPECT_EQ(std::get<MoveClipsArgs>((*commands)[1].value),
            (MoveClipsArgs{.clipIDs = {"out"}, .delta = sec(-2), .includeLinked = false, .mode = MoveMode::overwrite}));
}

}  // namespace
}  // namespace corvelin
