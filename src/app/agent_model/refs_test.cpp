/*
 * Checks the reference functions mostly with tables of inputs and expected results, with an empty
 * optional wherever the input must be refused. The text functions are tested on their own, while
 * choices and resolve share a Fixture whose project and lanes are put together by hand. The ids,
 * media and start times in the Fixture are chosen to collide or be missing in particular ways, so
 * changing one of them can alter what several expected rows stand for.
 */
#include "app/agent_model/refs.h"

#include <gtest/gtest.h>

#include "app/timeline/lanes.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::agent::refs {
namespace {

// Shorthands that build a Link of each kind, so the tables below can name the expected reference
// in one word. They skip parsing, so range() here would also take an end before its start.
Link clip(std::string id) { return Link{Link::Clip{std::move(id)}}; }
Link take(std::string id) { return Link{Link::Take{std::move(id)}}; }
Link at(std::int64_t ms) { return Link{Link::Time{ms}}; }
Link range(std::int64_t a, std::int64_t b) { return Link{Link::Range{a, b}}; }

TEST(ClockText, RoundsToWholeSecondsAndGrowsAnHourField) {
  // The last case guards against overflow: INT64_MAX ms is 9223372036854775 s and 807 ms, which
  // rounds up to ...776 s, and that is 2562047788015 hours and 776 s, or 12:56. The first two lie
  // on either side of the half second.
  const struct {
    std::int64_t ms;
    const char* text;
  } cases[] = {
      {59'499, "00:59"},    {59'500, "01:00"},      {-5'000, "00:00"},        {5'000, "00:05"},
      {3'599'000, "59:59"}, {3'600'000, "1:00:00"}, {43'384'000, "12:03:04"}, {INT64_MAX, "2562047788015:12:56"},
  };
  for (const auto& c : cases) EXPECT_EQ(clock_text(c.ms), c.text) << c.ms;
}

TEST(LinkText, WritesEachKindAndItsPlainWords) {
  EXPECT_EQ(clip("c_1").source(), "[[clip:c_1]]");
  EXPECT_EQ(take("tk").source(), "[[take:tk]]");
  EXPECT_EQ(at(65'000).source(), "[[t:01:05]]");
  // Each end picks its own form: 61 s stays under an hour and 3723 s gets an hour field.
  EXPECT_EQ(range(61'000, 3'723'000).source(), "[[range:01:01-1:02:03]]");
  EXPECT_EQ(clip("c_1").plain_text(), "a clip that's no longer there");
  EXPECT_EQ(take("tk").plain_text(), "a take that's no longer there");
  EXPECT_EQ(range(10'000, 20'000).plain_text(), "00:10-00:20");
  // What is written reads back.
  for (const Link& link : {clip("c_1"), take("tk"), at(65'000), range(61'000, 3'723'000)}) {
    const std::string s = link.source();
    // Drops the two brackets at either end, since parse takes only the inside. The round trip is
    // exact because these times are whole seconds.
    EXPECT_EQ(Link::parse(std::string_view(s).substr(2, s.size() - 4)), link) << s;
  }
}

TEST(LinkParse, ReadsTheInsideOfAReference) {
  // The three long ids sit at the length limit, with the five characters of "clip:" counted in: 5
  // + 195 is 200 and passes, 5 + 196 is 201 and doesn't. The third is 5 + 60 + 136, again 201, and
  // far below the byte limit of 800, so it is the count of characters that refuses it.
  const struct {
    std::string inside;
    std::optional<Link> link;
  } cases[] = {
      {"clip:  c_7 ", clip("c_7")},
      {"clip:", std::nullopt},
      {"clip: ", std::nullopt},
      {"Clip:c_7", std::nullopt},
      {"take:tk_1", take("tk_1")},
      {"t:75", at(75'000)},
      {"t:1:15", at(75'000)},  // only the first ":" splits
      {"t: 1.5 ", at(1'500)},
      {"t:soon", std::nullopt},
      {"range: 0:10 \u2013 0:20", range(10'000, 20'000)},
      {"range:0:10\u20140:20", range(10'000, 20'000)},
      {"range:0:10\u21920:20", range(10'000, 20'000)},
      {"range:10-10", range(10'000, 10'000)},
      {"range:0:20-0:10", std::nullopt},
      {"range:0:10", std::nullopt},
      {"range:0:10-", std::nullopt},
      {"marker:m1", std::nullopt},
      {"c_7", std::nullopt},
      {"clip:a\nb", std::nullopt},
      {"clip:a[b", std::nullopt},
      {"clip:a]", std::nullopt},
      {"clip:" + std::string(195, 'x'), clip(std::string(195, 'x'))},  // 200 characters
      {"clip:" + std::string(196, 'x'), std::nullopt},
      {"clip:" + std::string(60, 'x') + std::string(136, '\xC3'), std::nullopt},  // bad bytes count one each
  };
  for (const auto& c : cases) EXPECT_EQ(Link::parse(c.inside), c.link) << c.inside;
  // An ill-formed id keeps U+FFFD in place of its bad byte.
  EXPECT_EQ(Link::parse("clip:a\xFF"), clip("a\uFFFD"));
}

TEST(ParseTime, ReadsSecondsMinutesAndHours) {
  // "2777:46:40" is 9'997'200 + 2'760 + 40 s, exactly the 10'000'000 s that is refused, and
  // "9999999.999" is the last whole millisecond below it. " 5" fails because parse_time doesn't
  // trim; Link::parse does that before calling it. The last text is a digit outside ASCII, which
  // doesn't count as one.
  const struct {
    const char* text;
    std::optional<std::int64_t> ms;
  } cases[] = {
      {"90", 90'000},
      {"1:30", 90'000},
      {"0:90", 90'000},
      {"1:00:00", 3'600'000},
      {"2.5", 2'500},
      {"0.0015", 2},
      {"1:2:3:4", {}},
      {"1:", {}},
      {":5", {}},
      {"", {}},
      {"-1", {}},
      {"1.2.3", {}},
      {"9e999", {}},
      {" 5", {}},
      {"9999999.999", 9'999'999'999},
      {"10000000", {}},
      {"2777:46:40", {}},
      {"\xD9\xA1", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_time(c.text), c.ms) << c.text;
}

TEST(MenuQuery, OpensTheRightMenuForTheTextBeforeTheCursor) {
  // Positions are bytes: the ideographic space takes three, so the "@" after it is at 3. In "a
  // @one @two" only the last "@" matters, and in "mail me@home" it follows a letter, so no menu
  // opens.
  const struct {
    const char* text;
    std::optional<MenuQuery> query;
  } cases[] = {
      {"fix @in", MenuQuery{"in", 4, false}},
      {"@", MenuQuery{"", 0, false}},
      {"line\n@in", MenuQuery{"in", 5, false}},
      {"mail me@home", std::nullopt},
      {"fix @ ", std::nullopt},
      {"fix @in\u00A0x", std::nullopt},  // a no-break space closes the menu too
      {"\u3000@in", MenuQuery{"in", 3, false}},
      {"a @one @two", MenuQuery{"two", 7, false}},
      {"no trigger", std::nullopt},
      {"/", MenuQuery{"", 0, true}},
      {"/tri", MenuQuery{"tri", 0, true}},
      {"/tri\nmore", std::nullopt},
      {"/x @a", MenuQuery{"x @a", 0, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(menu_query(c.text), c.query) << c.text;
}

TEST(Shortened, KeepsTwentyEightCharacters) {
  EXPECT_EQ(shortened(std::string(28, 'a')), std::string(28, 'a'));
  EXPECT_EQ(shortened(std::string(29, 'a')), std::string(27, 'a') + "\u2026");
  // Characters, not bytes.
  std::string accents;
  // Each of these letters is two bytes, so the text has 28 characters in 56 bytes and must stay
  // whole. With the "x" it has 29, and the 27 that are kept are the first 54 bytes.
  for (int i = 0; i < 28; ++i) accents += "\u00E9";
  EXPECT_EQ(shortened(accents), accents);
  EXPECT_EQ(shortened(accents + "x"), accents.substr(0, 54) + "\u2026");
}

// A project with three takes and a caption track, and its timeline as the editor reads it.
struct Fixture {
  Project project;
  timeline::Lanes lanes;

  Fixture() {
    // The project holds just the caption track, which is what choices reads to learn the caption
    // clips. The lanes further down aren't derived from it, so the id "cap" has to be the same in
    // both for the caption to be left out.
    project = test_timeline::timeline(
        {test_timeline::video("v9", "Captions", RippleMode::off, {test_timeline::text_clip("cap", 0, 2)})});
    project.production.emplace();
    const auto take = [](std::string id, std::string name, std::vector<std::string> media, std::int64_t number) {
      ProductionTake t;
      t.id = std::move(id);
      t.name = std::move(name);
      t.mediaIDs = std::move(media);
      t.take = number;
      return t;
    };
    // The takes are not in number order, so a test can tell the production's order from a sorted
    // one. No block plays "m_x", so tk_a is found through its second medium, and none plays
    // "m_gone", so tk_gone has no place.
    project.production->takes = {take("tk_b", "Second try", {"m_b"}, 2), take("tk_a", "Intro", {"m_x", "m_a"}, 1),
                                 take("tk_gone", "Lost", {"m_gone"}, 3)};
    // Makes a block of one second. An empty label is still a label object here, not a missing one,
    // and leads to the lane's name being shown.
    const auto block = [](std::string id, double start, std::string label, std::optional<std::string> media = {},
                          std::optional<std::string> group = {}) {
      timeline::Block b;
      b.clip = std::move(id);
      b.start = Time::from_seconds(start);
      b.duration = Time::from_seconds(1);
      b.label = std::make_shared<const std::string>(std::move(label));
      b.media = std::move(media);
      b.link_group = std::move(group);
      return b;
    };
    const auto lane = [](std::string name, TrackKind kind, std::vector<timeline::Block> blocks) {
      timeline::Lane l;
      l.name = std::move(name);
      l.kind = kind;
      l.blocks = std::move(blocks);
      return l;
    };
    // c_late stands before c_cam but starts later, so neither the order of rows nor the earliest
    // block of a take can come from lane order by accident. c_late and c_sound share the group
    // "g1", and c_cam and c_mic start together.
    lanes.lanes = {
        lane("Camera", TrackKind::video,
             {block("c_late", 9, "", "m_a", "g1"), block("c_cam", 4, "Opening wide shot", "m_a")}),
        lane("Captions", TrackKind::video, {block("cap", 0, "Hello")}),
        lane("Zoom", TrackKind::zoom, {block("z_1", 0, "Zoom in", "m_b")}),
        lane("Mic", TrackKind::audio, {block("c_sound", 9, "", "m_a", "g1"), block("c_mic", 4, "Voice over")}),
    };
    // The end that the times in the Resolve test are measured against: up to 10.5 s is accepted.
    lanes.end = 10;
  }
};

TEST(Choices, ListsTakesThenClipsByStart) {
  const Fixture f;
  const std::vector<Choice> all = choices(f.project, f.lanes, "", 40);
  // All three takes come before the clips, although some clips start earlier than a take without a
  // place.
  const std::vector<Choice> expected = {
      {take("tk_b"), "Take 2", "00:00", kTakesGroup},  // its media only sits on the zoom lane
      {take("tk_a"), "Take 1", "00:04", kTakesGroup},
      {take("tk_gone"), "Take 3", "not on the timeline", kTakesGroup},
      // Equal starts keep lane order; the caption, the zoom lane and the linked sound are left out.
      {clip("c_cam"), "Camera \u00B7 Opening wide shot", "00:04", kClipsGroup},
      {clip("c_mic"), "Mic \u00B7 Voice over", "00:04", kClipsGroup},
      {clip("c_late"), "Camera", "00:09", kClipsGroup},
  };
  EXPECT_EQ(all, expected);
  // Two rows are fewer than the takes alone, so the limit cuts into the takes and leaves no clip.
  EXPECT_EQ(choices(f.project, f.lanes, "", 2), std::vector<Choice>(expected.begin(), expected.begin() + 2));
}

TEST(Choices, MatchesTheQueryInLowerCase) {
  const Fixture f;
  // Keeps only the links, since these cases are about which rows match and not about their words.
  const auto links = [&](std::string_view query) {
    std::vector<Link> out;
    for (const Choice& c : choices(f.project, f.lanes, query, 40)) out.push_back(c.link);
    return out;
  };
  EXPECT_EQ(links("WIDE"), std::vector<Link>{clip("c_cam")});      // the label text, not the lane name
  EXPECT_EQ(links("intro"), std::vector<Link>{take("tk_a")});      // a take's name
  EXPECT_EQ(links("take 3"), std::vector<Link>{take("tk_gone")});  // a take's label
  EXPECT_EQ(links("mic"), std::vector<Link>{clip("c_mic")});       // the group's first block is not a "Mic" one
  EXPECT_EQ(links("hello"), std::vector<Link>{});                  // captions never
  // Without a production block the takes go and the three clip rows stay.
  Project bare = f.project;
  bare.production.reset();
  EXPECT_EQ(choices(bare, f.lanes, "", 40).size(), 3u);
}

TEST(Resolve, FindsThePlaceOrSaysItIsGone) {
  const Fixture f;
  // The range to 99'000 shows that the label keeps the written end, 01:39, while the place is the
  // timeline's end. The two ranges differ in their start, 10.4 s against 10.6 s, and that alone
  // decides whether they resolve.
  const struct {
    Link link;
    std::optional<Target> target;
  } cases[] = {
      {clip("c_cam"), Target{"\u25A3 Opening wide shot", "c_cam", 4}},
      {clip("c_late"), Target{"\u25A3 Camera", "c_late", 9}},
      {clip("z_1"), Target{"\u25A3 Zoom in", "z_1", 0}},
      {clip("c_deleted"), std::nullopt},
      {take("tk_a"), Target{"\u25A3 Take 1", "c_cam", 4}},
      {take("tk_b"), Target{"\u25A3 Take 2", "z_1", 0}},  // every lane kind counts here
      {take("tk_gone"), std::nullopt},
      {take("tk_none"), std::nullopt},
      {at(65'000), std::nullopt},
      {at(10'400), Target{"\u25F7 00:10", std::nullopt, 10}},
      {at(10'600), std::nullopt},
      {at(3'000), Target{"\u25F7 00:03", std::nullopt, 3}},
      {range(10'400, 99'000), Target{"\u2194 00:10-01:39", std::nullopt, 10}},
      {range(10'600, 11'000), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.link, f.project, f.lanes), c.target) << c.link.source();
}

}  // namespace
}  // namespace corvelin::app::agent::refs
