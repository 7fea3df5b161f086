/*
 * Checks the code that lists a script's lines with the takes that read them, and the edits it
 * offers. The first tests derive chapters, readings and speeds from small projects; the swap, cut
 * and order-warning tests skip that step and feed hand-made `Lines` values straight in. Results
 * are compared exactly, down to the refusal's wording and the order of commands in a batch. Times
 * are in seconds, and a `span` is a start and a length, not a start and an end.
 */
#include "app/library_tabs/lines/lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "api/ops/script/reading_candidates.h"
#include "api/seams/stand_ins.h"
#include "api/testing/production_fixture.h"
#include "core/commands/command_args.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::library_tabs::lines {
namespace {

using namespace test_timeline;
namespace pf = production_fixture;

// The file covers take time from `offset` to `offset` plus `seconds`, so an offset of 2.5 with 10
// seconds is present from 2.5 to 12.5 s. Without `seconds` the duration stays as `with_id` left
// it.
MediaItem voice(std::string id, double offset, std::optional<double> seconds) {
  MediaItem item = MediaItem::with_id(id, "/media/" + id + ".wav", MediaKind::audio, MediaRole::other);
  item.hasAudio = true;
  item.takeOffset = sec(offset);
  if (seconds) item.duration = sec(*seconds);
  return item;
}

ProductionTake take(std::string id, std::string script, std::string media, std::int64_t number,
                    std::vector<ProductionTakeReading> readings) {
  ProductionTake t = pf::take(std::move(id), std::move(script), std::move(media), number);
  t.alignment = pf::alignment({}, {});
  t.readings = std::move(readings);
  return t;
}

std::vector<std::string> ids_of(const Chapter& chapter) {
  std::vector<std::string> out;
  for (const Line& line : chapter.lines) out.push_back(line.id);
  return out;
}

// Script s1 has chapters "Chapter 1" (three lines) and "Chapter 2" (one); s2 goes on in chapter index 1 under
// the same title, then names index 4, which has no chapter; s3 is read by nobody. Take t1 reads every line
// of s1 but the third and plays whole on the Mic track from 0 s; t2 reads two lines and is not on the
// timeline; t3 reads s2.
class LinesBuildTest : public testing::Test {
 protected:
  void SetUp() override {
    // m1's clip, 0 to 8 s, is all that plays. m2 is in the media list but in no clip, so t2's
    // readings have a file and no place on the timeline.
    project_ = timeline({audio("a1", "Mic", RippleMode::cut, {media_clip("c1", 0, 8, "m1")})});
    for (const char* id : {"m1", "m2", "m3"}) project_.media.push_back(voice(id, 0, 8));
    ProductionScript s1 = pf::script("s1", "Intro", {{"one", "two", "four"}, {"three"}});
    ProductionScript s2 = pf::script("s2", "Outro", {{"five", "six"}});
    s2.chapters[0].index = 1;
    s2.chapters[0].title = "Chapter 2";
    // The second field is the chapter index: 1 matches the chapter set up above, 4 matches none.
    s2.lines[0] = {"s2.l1", 1, 0, "five", 0, 1};
    s2.lines[1] = {"s2.l2", 4, 0, "six", 1, 1};
    ProductionScript s3 = pf::script("s3", "Spare", {{"seven"}});
    s3.lines[0].id = "s3.l1";
    // t2 is stored before t1, so the first test's take list shows an order by number, not by
    // storage.
    project_.production = Production{
        {s1, s2, s3},
        {take("t2", "s1", "m2", 2, {pf::reading("ch1.l1", 0, 0, 1, 2, 1), pf::reading("ch2.l1", 1, 1, 3, 4, 1)}),
         take("t1", "s1", "m1", 1,
              {pf::reading("ch1.l1", 0, 0, 1, 2, 1), pf::reading("ch1.l2", 1, 1, 3, 4, 1),
               pf::reading("ch2.l1", 2, 2, 5, 6, 1)}),
         take("t3", "s2", "m3", 3, {pf::reading("s2.l1", 0, 0, 1, 2, 1), pf::reading("s2.l2", 1, 1, 3, 4, 1)})}};
  }

  Project project_;
  seams::EmptyAnalysisSource source_;
};

// s3 has no reading, so its line appears nowhere, whereas the unread third line of s1 is kept
// because other lines of that script are read.
TEST_F(LinesBuildTest, ChaptersFollowTheScriptsAndMeetAtASeamOnlyWhenIndexAndTitleAgree) {
  const Lines lines = build(project_, source_, 7);
  EXPECT_TRUE(lines.any);
  EXPECT_EQ(lines.revision, 7u);
  using Takes = std::vector<std::pair<std::string, std::int64_t>>;
  EXPECT_EQ(lines.takes, (Takes{{"t1", 1}, {"t2", 2}, {"t3", 3}}));
  ASSERT_EQ(lines.chapters.size(), 3u);
  EXPECT_EQ(lines.chapters[0].title, "Chapter 1");
  EXPECT_EQ(ids_of(lines.chapters[0]), (std::vector<std::string>{"ch1.l1", "ch1.l2", "ch1.l3"}));
  // s2's first line carries on s1's last chapter; its second names a chapter the Script lacks.
  EXPECT_EQ(lines.chapters[1].title, "Chapter 2");
  EXPECT_EQ(ids_of(lines.chapters[1]), (std::vector<std::string>{"ch2.l1", "s2.l1"}));
  // A chapter the script lacks is titled from its index, 4 + 1 = 5.
  EXPECT_EQ(lines.chapters[2].title, "Chapter 5");
  EXPECT_EQ(lines.chapters[2].index, 4);
  EXPECT_EQ(ids_of(lines.chapters[2]), (std::vector<std::string>{"s2.l2"}));

  // The unread line is listed with no readings; the first line has both takes', the playing one marked.
  const Line& first = lines.chapters[0].lines[0];
  EXPECT_EQ(first.text, "one");
  EXPECT_TRUE(lines.chapters[0].lines[2].readings.empty());
  ASSERT_EQ(first.readings.size(), 2u);
  const Reading& t1 = first.readings[0].take_id == "t1" ? first.readings[0] : first.readings[1];
  const Reading& t2 = first.readings[0].take_id == "t1" ? first.readings[1] : first.readings[0];
  EXPECT_TRUE(t1.on_timeline);
  EXPECT_EQ(t1.speed, 1.0);
  // Spans are where the words play, 1 to 2 s here; cuts are what goes when the line is removed,
  // and can be wider.
  EXPECT_EQ(t1.spans, (std::vector<TimeRange>{span(1, 1)}));
  // Cutting the first reading takes the take's start up to the next reading.
  EXPECT_EQ(t1.cuts, (std::vector<TimeRange>{span(0, 3)}));
  EXPECT_FALSE(t2.on_timeline);
  EXPECT_FALSE(t2.speed);
  EXPECT_TRUE(t2.cuts.empty());
}

// Clearing the readings leaves the takes in the project, yet the take list comes out empty too: a
// take without readings isn't listed. With no production at all, the empty result still carries
// the revision passed in, 3.
TEST_F(LinesBuildTest, NothingToShowWithoutReadingsOrProduction) {
  for (ProductionTake& t : project_.production->takes) t.readings.clear();
  const Lines unread = build(project_, source_, 1);
  EXPECT_FALSE(unread.any);
  EXPECT_TRUE(unread.chapters.empty());
  EXPECT_TRUE(unread.takes.empty());

  project_.production.reset();
  EXPECT_EQ(build(project_, source_, 3), (Lines{{}, {}, 3, false}));
}

// One candidate read from a take of the given media: the cut runs from the reading's start (2 s) to the next
// reading (6 s), or to the take's end when it is the last.
TEST(LinesReading, TrimmedToWhereEveryFileOfTheTakeIsPresent) {
  // `media` is what the project holds and `ids` what the take names; they differ in the
  // missing-file case. `start` and `length` are in the take's time.
  struct Case {
    const char* name;
    std::vector<MediaItem> media;
    std::vector<std::string> ids;
    double start, length, offset;
  };
  // Untrimmed, the stretch is 2 to 6 s. A file from 3 s leaves 3 to 6, one ending at 4.5 leaves 2
  // to 4.5, and files over 2.5 to 12.5 and 1 to 5 together leave 2.5 to 5. A file without a length
  // sets no end. When the file starts at 7, past the stretch, the start moves to 7 and the length
  // is 0, not negative. With a single file the offset is that file's own; the two-file case gives
  // 0.
  const std::vector<Case> cases = {
      {"one file from 0", {voice("m1", 0, 30)}, {"m1"}, 2, 4, 0},
      {"one file starting late", {voice("m1", 3, 30)}, {"m1"}, 3, 3, 3},
      {"one file ending early", {voice("m1", 0, 4.5)}, {"m1"}, 2, 2.5, 0},
      {"two files: latest start, earliest end", {voice("m1", 2.5, 10), voice("m2", 1, 4)}, {"m1", "m2"}, 2.5, 2.5, 0},
      {"a missing file is passed over", {voice("m1", 0, 30)}, {"m1", "gone"}, 2, 4, 0},
      {"a file without a length", {voice("m1", 0, std::nullopt)}, {"m1"}, 2, 4, 0},
      {"no file in the stretch", {voice("m1", 7, 30)}, {"m1"}, 7, 0, 7},
  };
  for (const Case& c : cases) {
    Project project = timeline({});
    project.media = c.media;
    const ProductionScript script = pf::script("s1", "Intro", {{"one", "two"}});
    ProductionTake t = take("t1", "s1", c.ids.front(), 4, {});
    t.mediaIDs = c.ids;
    t.status = ProductionTakeStatus::rejected;
    const SharedTakeText text =
        pf::text(t, script, {}, {}, {pf::reading("ch1.l1", 1, 1, 2, 3, 1), pf::reading("ch1.l2", 2, 2, 6, 7, 1)});
    // The 2 is the occurrence and the last number the share that plays. 0.01 counts as off the
    // timeline, while 0.02 in the next test counts as on it.
    const Reading r = reading(ScriptToolsCandidate{text, text->readings[0], 2, {}, {}, 0.01}, project);
    EXPECT_EQ(r.start, sec(c.start)) << c.name;
    EXPECT_EQ(r.length, sec(c.length)) << c.name;
    EXPECT_EQ(r.offset, sec(c.offset)) << c.name;
    EXPECT_EQ(r.take_number, 4) << c.name;
    EXPECT_EQ(r.occurrence, 2) << c.name;
    EXPECT_TRUE(r.rejected) << c.name;
    EXPECT_FALSE(r.on_timeline) << c.name;  // 1% plays
  }
}

// With the track locked the value is absent, not false. The name `SYSTEM audio` counts despite its
// capitals.
TEST(LinesReading, IncludesAudioOnlyWithAnOpenSystemAudioTrack) {
  const ProductionScript script = pf::script("s1", "Intro", {{"one"}});
  const SharedTakeText text =
      pf::text(take("t1", "s1", "m1", 1, {}), script, {}, {}, {pf::reading("ch1.l1", 0, 0, 1, 2, 1)});
  const ScriptToolsCandidate candidate{text, text->readings[0], 1, {}, {span(0, 1)}, 0.02};
  Project project = timeline({audio("a1", "Mic", RippleMode::cut), audio("a2", "SYSTEM audio", RippleMode::cut)});
  project.media.push_back(voice("m1", 0, 30));
  const Reading open = reading(candidate, project);
  EXPECT_EQ(open.include_audio, true);
  EXPECT_TRUE(open.on_timeline);
  project.audioTracks[1].locked = true;
  EXPECT_EQ(reading(candidate, project).include_audio, std::nullopt);
}

TEST(LinesPlayedSpeed, TheClipsPlayingTheReadingMustAgree) {
  const auto clip = [](std::string id, double start, double length, double speed, std::string media = "m1") {
    Clip c = media_clip(std::move(id), start, length, std::move(media));
    c.speed = speed;
    return c;
  };
  struct Case {
    const char* name;
    std::vector<Clip> video, audio;
    std::optional<double> speed;
  };
  // Each case asks about 1 to 2 s and 5 to 10 s in m0 or m1. The picture clip covers 0 to 3 s and
  // the sound clip 4 to 8 s, so both play part of that. Speeds of 1.5 and 1.5004 agree and the
  // picture's is returned; 1.5 and 1.502 don't, so there is no answer. The m9 clip has the right
  // time but the wrong file. Clips that start at 10 s or end at 1 s only touch a span.
  const std::vector<Case> cases = {
      {"nothing plays it", {}, {}, std::nullopt},
      {"one clip", {}, {clip("a", 2, 4, 2)}, 2.0},
      {"picture first, sound agreeing", {clip("v", 0, 3, 1.5)}, {clip("a", 4, 4, 1.5004)}, 1.5},
      {"clips that disagree", {clip("v", 0, 3, 1.5)}, {clip("a", 4, 4, 1.502)}, std::nullopt},
      {"another file's clip", {}, {clip("a", 2, 4, 3, "m9"), clip("b", 2, 4, 0.5)}, 0.5},
      {"touching is not playing", {}, {clip("a", 10, 2, 3), clip("b", 0, 1, 2)}, std::nullopt},
  };
  for (const Case& c : cases) {
    Project project =
        timeline({video("v1", "Screen", RippleMode::cut, c.video), audio("a1", "Mic", RippleMode::cut, c.audio)});
    EXPECT_EQ(played_speed(project, {"m0", "m1"}, {span(1, 1), span(5, 5)}), c.speed) << c.name;
  }
}

// Hand-made values: the swap, cut and warning read nothing but them.
Reading at(std::string take_id, std::int64_t number, std::vector<TimeRange> cuts, double start = 10, double length = 2,
           std::optional<double> speed = 1.0) {
  Reading r;
  r.take_id = std::move(take_id);
  r.take_number = number;
  // Has to stay in step with `placing`, which expects take b's file to be `m_b`.
  r.media_ids = {"m_" + r.take_id};
  // `cuts` is moved from below, so the flag and the spans must be taken from it first.
  r.on_timeline = !cuts.empty();
  r.spans = cuts;
  r.cuts = std::move(cuts);
  r.start = sec(start);
  r.length = sec(length);
  // With an offset of 1 s, a reading at 10 s in the take lies at 9 s in its file, the source start
  // the swap cases expect.
  r.offset = sec(1);
  r.speed = r.on_timeline ? speed : std::nullopt;
  r.include_audio = true;
  return r;
}

// Titles count from 1 and indices from 0. The take list is the same whatever the lines hold.
Lines script_of(std::vector<std::vector<Line>> chapters) {
  Lines out;
  out.takes = {{"a", 1}, {"b", 2}};
  for (std::size_t i = 0; i < chapters.size(); ++i)
    out.chapters.push_back(Chapter{"Chapter " + std::to_string(i + 1), std::move(chapters[i]), std::int64_t(i)});
  out.any = !out.chapters.empty();
  return out;
}

// `at` and `duration` are timeline seconds and `source` is file seconds, so 2 s of speech at speed
// 2 is placed with a duration of 1.
PlaceMediaArgs placing(double at, double source, double duration, std::optional<double> speed = std::nullopt) {
  return PlaceMediaArgs{.mediaIDs = {"m_b"},
                        .at = sec(at),
                        .sourceStart = sec(source),
                        .duration = sec(duration),
                        .mode = InsertMode::insert,
                        .includeAudio = true,
                        .speed = speed};
}

TEST(LinesSwap, PlacesTheChosenReadingAndCutsTheOthers) {
  // l1 and l3 play from take a around l2, whose a-copy is at 3 to 5 s; b reads l2 from 10 s for 2 s.
  const auto around = [](Reading l2_a, std::vector<TimeRange> l1 = {span(0, 3)},
                         std::vector<TimeRange> l3 = {span(5, 3)}) {
    return script_of({{Line{"ch1.l1", "one", {at("a", 1, l1)}}, Line{"ch1.l2", "two", {l2_a, at("b", 2, {})}}},
                      {Line{"ch2.l1", "three", {at("a", 1, l3)}}}});
  };
  const auto nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Lines lines;
    std::vector<EditCommand> commands;
  };
  // The cut comes first in a batch, so the placement is a position on the timeline as the cut
  // leaves it. Out of place, l1 ends at 2 + 1 = 3 s, but cutting 1 s before it pulls that end back
  // to 2, where b goes in. Copies at 3 to 4.5 and 4 to 5 s merge into one range of 3 to 5. Speed 2
  // is kept and halves the 2 s reading; a zero, negative or NaN speed is left out and the duration
  // stays 2.
  const std::vector<Case> cases = {
      {"in place of the other take",
       around(at("a", 1, {span(3, 2)})),
       {CutRangesArgs{.ranges = {span(3, 2)}}, placing(3, 9, 2)}},
      // Two copies of a: the cut merges them and the line keeps the first one's place.
      {"two copies merged",
       around(at("a", 1, {span(4, 1), span(3, 1.5)})),
       {CutRangesArgs{.ranges = {span(3, 2)}}, placing(3, 9, 2)}},
      {"at the earlier neighbour's end", around(at("a", 1, {}), {span(0, 3)}, {}), {placing(3, 9, 2)}},
      {"at the later neighbour's start, over a chapter seam",
       around(at("a", 1, {}), {}, {span(5, 3)}),
       {placing(5, 9, 2)}},
      {"no neighbours and nothing playing", around(at("a", 1, {}), {}, {}), {placing(0, 9, 2)}},
      // Out of its place (before l1's end): after l1, less the copy cut before it.
      {"out of place",
       around(at("a", 1, {span(0.5, 1)}), {span(2, 1)}),
       {CutRangesArgs{.ranges = {span(0.5, 1)}}, placing(2, 9, 2)}},
      {"kept speed 2",
       around(at("a", 1, {span(3, 2)}, 10, 2, 2.0)),
       {CutRangesArgs{.ranges = {span(3, 2)}}, placing(3, 9, 1, 2.0)}},
      {"speed 0 is none",
       around(at("a", 1, {span(3, 2)}, 10, 2, 0.0)),
       {CutRangesArgs{.ranges = {span(3, 2)}}, placing(3, 9, 2)}},
      {"a speed that is not a number is none",
       around(at("a", 1, {span(3, 2)}, 10, 2, nan)),
       {CutRangesArgs{.ranges = {span(3, 2)}}, placing(3, 9, 2)}},
      {"negative speed is none",
       around(at("a", 1, {span(3, 2)}, 10, 2, -2.0)),
       {CutRangesArgs{.ranges = {span(3, 2)}}, placing(3, 9, 2)}},
  };
  for (const Case& c : cases) {
    const Result<EditBatch, std::string> batch = swap(c.lines, "ch1.l2", "b", 1, 41);
    ASSERT_TRUE(batch.has_value()) << c.name << ": " << batch.error();
    EXPECT_EQ(batch->label, "Swap Take") << c.name;
    EXPECT_EQ(batch->author, "user") << c.name;
    EXPECT_EQ(batch->expectedRevision, 41) << c.name;
    EXPECT_EQ(batch->commands, c.commands) << c.name;
  }
}

TEST(LinesSwap, ToAReadingThatPlaysOnlyCutsTheOthersElseRefuses) {
  // a plays at 0 to 2 s and b at 6 to 8 s; b's second reading has zero length, which the swap
  // refuses as having no words.
  Line line{"ch1.l1", "one", {at("a", 1, {span(0, 2)}), at("b", 2, {span(6, 2)}), at("b", 2, {}, 10, 0)}};
  line.readings[2].occurrence = 2;
  Lines lines = script_of({{line}});
  const Result<EditBatch, std::string> both = swap(lines, "ch1.l1", "b", 1, 5);
  ASSERT_TRUE(both.has_value());
  EXPECT_EQ(both->commands, (std::vector<EditCommand>{CutRangesArgs{.ranges = {span(0, 2)}}}));

  // Only the flag is cleared; the range 0 to 2 s stays in `cuts`. The first refusal below
  // therefore shows that the flag decides whether a reading plays.
  lines.chapters[0].lines[0].readings[0].on_timeline = false;
  struct Case {
    const char* line;
    const char* take;
    std::int64_t occurrence;
    const char* refusal;
  };
  // An unknown take and an unknown occurrence of a known take get the same refusal.
  for (const Case& c : {Case{"ch1.l1", "b", 1, "This line already plays from Take 2."},
                        Case{"ch1.l1", "b", 2, "Take 2 has no words for this line."},
                        Case{"ch1.l1", "c", 1, "That take doesn't have this line."},
                        Case{"ch1.l1", "a", 2, "That take doesn't have this line."},
                        Case{"ch9.l1", "a", 1, "That line isn't in the Script any more."}}) {
    const Result<EditBatch, std::string> refused = swap(lines, c.line, c.take, c.occurrence, 5);
    ASSERT_FALSE(refused.has_value()) << c.refusal;
    EXPECT_EQ(refused.error(), c.refusal);
  }
  EXPECT_EQ(swap(Lines{}, "ch1.l1", "a", 1, 5).error(), "That line isn't in the Script any more.");
}

TEST(LinesCut, EveryPlayingCopyGoesInOneCut) {
  // b's ranges, 0 to 1 and 1 to 3 s, only touch and still become one range of 0 to 3. a's stays
  // separate, and the result is in time order although a is listed first.
  const Lines lines = script_of(
      {{Line{"ch1.l1", "one", {at("a", 1, {span(4, 2)}), at("b", 2, {}), at("b", 2, {span(0, 1), span(1, 2)})}},
        Line{"ch1.l2", "two", {at("a", 1, {})}}, Line{"ch1.l3", "three", {}}}});
  const Result<EditBatch, std::string> batch = cut(lines, "ch1.l1", 9);
  ASSERT_TRUE(batch.has_value());
  EXPECT_EQ(batch->label, "Cut Line");
  EXPECT_EQ(batch->expectedRevision, 9);
  EXPECT_EQ(batch->commands, (std::vector<EditCommand>{CutRangesArgs{.ranges = {span(0, 3), span(4, 2)}}}));
  EXPECT_EQ(cut(lines, "ch1.l2", 9).error(), "This line is off the timeline already.");
  EXPECT_EQ(cut(lines, "ch1.l3", 9).error(), "This line is off the timeline already.");
  EXPECT_EQ(cut(lines, "gone", 9).error(), "That line isn't in the Script any more.");
}

TEST(LinesOutOfOrder, WarnsWhenOtherTakesPlayTheNeighboursOnTheOtherSide) {
  const std::string warning =
      "This line plays from Take 2 where that take has it, so it's out of the Script's order until the other lines "
      "swap too.";
  // l2's b-copy plays at `b_at`; l1 plays from `l1_take` at 0 s and l3 from a at 5 s, across a chapter seam.
  const auto around = [](double b_at, std::string l1_take = "a", std::vector<TimeRange> l3 = {span(5, 1)}) {
    // The number is 1 even when l1 comes from take b, so the same-take case below holds by the
    // take's id.
    return script_of({{Line{"ch1.l1", "one", {at(l1_take, 1, {span(0, 1)})}},
                       Line{"ch1.l2", "two", {at("a", 1, {}), at("b", 2, {span(b_at, 1)})}}},
                      {Line{"ch2.l1", "three", {at("a", 1, l3)}}}});
  };
  struct Case {
    const char* name;
    Lines lines;
    const char* take;
    bool warns;
  };
  // l1 fills 0 to 1 s and l3 fills 5 to 6 s, so b is in order at 3. At 20 it plays after l3 and at
  // -0.5 it starts before l1; both warn. Without l3 there is nothing for 20 to be late for, and a
  // neighbour that plays from b itself doesn't count.
  const std::vector<Case> cases = {
      {"between its neighbours", around(3), "b", false},
      {"after a later line", around(20), "b", true},
      {"before an earlier line", around(-0.5), "b", true},
      {"only the same take around it", around(-0.5, "b", {}), "b", false},
      {"the later line off the timeline", around(20, "a", {}), "b", false},
      {"a reading that doesn't play", around(20), "a", false},
      {"a take without the line", around(20), "c", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(out_of_order(c.lines, "ch1.l2", c.take, 1), c.warns ? std::optional(warning) : std::nullopt) << c.name;
  // An unknown line gives no warning, whereas the swap and the cut refuse it with a message.
  EXPECT_EQ(out_of_order(around(20), "gone", "b", 1), std::nullopt);
}

}  // namespace
}  // namespace corvelin::app::library_tabs::lines
