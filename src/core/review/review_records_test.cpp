/*
 * Pins down the JSON form of the review records, the lists an entry derives, the index of a
 * project's clips and transitions, and where a removal lies. The JSON tests pass through two small
 * helpers that join the codec to the parser and the compact writer, so expectations can be literal
 * text. The other tests build entries or timelines by hand, choosing values so that each rule
 * gives a different answer.
 */
#include "core/review/review_records.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json/containers.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// The text must be well-formed JSON, since the parse result is unwrapped at once; only errors in
// decoding the record come back to the test.
Result<ReviewEntry, DecodeError> read_entry(std::string_view json) {
  return JsonCodec<ReviewEntry>::read(parse(json).value());
}

std::string write_entry(const ReviewEntry& entry) { return to_compact(JsonCodec<ReviewEntry>::write(entry)); }

TEST(ReviewEntry, AnEmptyObjectReadsAsTheDefaultsAndWritesEveryKey) {
  const ReviewEntry entry = read_entry("{}").value();
  EXPECT_EQ(entry, ReviewEntry{});
  EXPECT_EQ(entry.label, "Edit");
  EXPECT_EQ(entry.author, "agent");
  // The keys come out in alphabetical order, not in the order the codec puts them.
  EXPECT_EQ(write_entry(entry),
            R"({"added":[],"author":"agent","away":[],"before":{},"changed":[],"date":"1970-01-01T00:00:00Z",)"
            R"("label":"Edit","removals":[],"revision":0,"transitions":[]})");
  // Null reads as missing.
  EXPECT_EQ(read_entry(R"({"revision":null,"label":null,"date":null,"removals":null,"before":null})").value(),
            ReviewEntry{});
}

TEST(ReviewEntry, ReadsWhatItWrites) {
  ReviewChanges changes;
  // Deliberately out of alphabetical order, so a codec that sorted the ids would fail the
  // comparison.
  changes.added = {"clip_b", "clip_a"};
  changes.changed = {"clip_c"};
  changes.transitions = {"tr_1"};
  ReviewRemoval removal;
  removal.trackID = "trk_v";
  removal.time = sec(4);
  removal.duration = sec(1.5);
  removal.anchorClipID = "clip_c";
  removal.anchorEdge = ClipEdge::end;
  // A negative offset places the removal before the anchor's edge, and the sign must survive the
  // round trip.
  removal.offset = sec(-0.25);
  removal.from = {"clip_d", "clip_e"};
  changes.removals = {removal};
  changes.before = {{"clip_c", "9f3a"}, {"clip_d", "1"}};
  // A whole-second date, because a fraction would be lost in writing and the entries would differ.
  ReviewEntry entry = ReviewEntry::create(12, "Tighten intro", "agent:claude", changes, Date{763'000'000});
  // Set separately because create leaves this list empty.
  entry.away = {"clip_a"};

  EXPECT_EQ(read_entry(write_entry(entry)).value(), entry);
  EXPECT_EQ(to_compact(JsonCodec<ReviewRemoval>::write(removal)),
            R"({"anchorClipID":"clip_c","anchorEdge":"end","duration":1.5,"from":["clip_d","clip_e"],)"
            R"("offset":-0.25,"time":4,"trackID":"trk_v"})");
}

TEST(ReviewEntry, DatesAreWrittenToTheWholeSecondBelow) {
  ReviewEntry entry;
  entry.date = Date{763'000'012.75};
  const ReviewEntry again = read_entry(write_entry(entry)).value();
  // The fraction .75 is dropped in writing, which alone makes the entry read back differ from the
  // one written.
  EXPECT_EQ(again.date, Date{763'000'012});
  EXPECT_NE(again, entry);
  entry.date = Date{-0.5};  // before 2001: still rounded down
  // Rounding toward zero would give 0 here; rounding down gives -1.
  EXPECT_EQ(read_entry(write_entry(entry)).value().date, Date{-1});
}

TEST(ReviewEntry, EntriesWithNaNDatesAreNeverEqual) {
  ReviewEntry entry;
  entry.date = Date{std::nan("")};
  const ReviewEntry copy = entry;
  // Everything else in the copy matches, so the NaN date alone makes the two differ.
  EXPECT_NE(copy, entry);
}

TEST(ReviewRemoval, WithoutAnAnchorItWritesNeitherAnchorKey) {
  const ReviewRemoval removal = JsonCodec<ReviewRemoval>::read(parse(R"({"trackID":"t"})").value()).value();
  EXPECT_EQ(removal.anchorClipID, std::nullopt);
  EXPECT_EQ(removal.anchorEdge, std::nullopt);
  EXPECT_EQ(removal.offset, Time{});
  EXPECT_EQ(to_compact(JsonCodec<ReviewRemoval>::write(removal)),
            R"({"duration":0,"from":[],"offset":0,"time":0,"trackID":"t"})");
}

TEST(ReviewEntry, RecordsThatDoNotReadSayWhere) {
  const struct {
    const char* json;
    // The expected start of the message: the path to the bad value, with keys joined by dots and
    // list positions in brackets, then the reason. Cases that end after the colon check the path
    // only.
    const char* error;
  } cases[] = {
      {"[]", "expected an object"},
      {R"({"date":"yesterday"})", "date: Expected date string to be ISO8601-formatted."},
      {R"({"date":12})", "date: expected a string"},
      {R"({"revision":"7"})", "revision: expected an integer"},
      {R"({"label":3})", "label: expected a string"},
      {R"({"added":"a"})", "added: expected an array"},
      {R"({"away":[1]})", "away.[0]: expected a string"},
      {R"({"before":{"a":1}})", "before.a: expected a string"},
      {R"({"removals":[{}]})", R"(removals.[0].trackID: no value for key "trackID")"},
      {R"({"removals":[{"trackID":null}]})", R"(removals.[0].trackID: null for key "trackID")"},
      {R"({"removals":[{"trackID":"t","anchorEdge":"middle"}]})", "removals.[0].anchorEdge: "},
      {R"({"removals":[{"trackID":"t","time":"1"}]})", "removals.[0].time: "},
  };
  for (const auto& c : cases) {
    const Result<ReviewEntry, DecodeError> read = read_entry(c.json);
    // Has to stop the test on a successful read, because the next line takes the error out of the
    // result.
    ASSERT_FALSE(read) << c.json;
    EXPECT_TRUE(read.error().to_string().starts_with(c.error)) << c.json << " -> " << read.error().to_string();
  }
}

TEST(ReviewEntry, ClipIdsLeaveOutWhatWentAwayAndKeepRepeats) {
  const struct {
    // In the first case "b" is in both lists and away, so both mentions go; in the second nothing
    // is away and "b" comes twice. The third loses all its clips and counts as empty.
    std::vector<std::string> added, changed, away, clip_ids;
    bool empty;
  } cases[] = {
      {{"a", "b"}, {"b", "c"}, {"b"}, {"a", "c"}, false},
      {{"a", "b"}, {"b", "c"}, {}, {"a", "b", "b", "c"}, false},
      {{"a"}, {"c"}, {"a", "c"}, {}, true},
      {{}, {}, {}, {}, true},
  };
  for (const auto& c : cases) {
    ReviewEntry entry;
    entry.added = c.added;
    entry.changed = c.changed;
    entry.away = c.away;
    EXPECT_EQ(entry.clip_ids(), c.clip_ids);
    EXPECT_EQ(entry.is_empty(), c.empty);
    // A transition or a removal keeps an entry whose clips all went away.
    entry.transitions = {"tr"};
    EXPECT_FALSE(entry.is_empty());
    // Cleared so that the next check rests on the removal alone.
    entry.transitions.clear();
    entry.removals.push_back(ReviewRemoval{});
    EXPECT_FALSE(entry.is_empty());
  }
}

TEST(ClipsAndTransitions, VideoThenAudioAndTheLaterOfARepeatedIdWins) {
  // "dup" and "tr_1" appear on both the video and the audio track, so the lookups below show which
  // one was kept.
  Track v = video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 2), media_clip("dup", 2, 2)});
  v.transitions = {transition("tr_1", "a", "dup")};
  Track a = audio("a1", "Mic", RippleMode::cut, {media_clip("dup", 5, 1)});
  a.transitions = {transition("tr_1", std::nullopt, "dup", 0.5)};
  Project project = timeline({v, a, zoom_track("z", RippleMode::cut, {zoom_clip("zoom", 0, 1)})});

  const ClipsAndTransitions objects = clips_and_transitions(project);
  // Only "a" and "dup" are counted: the repeated id takes one place and the zoom track is not
  // indexed.
  EXPECT_EQ(objects.clips.size(), 2u);
  // Compares addresses inside the project, not the local tracks, which were only copied into it.
  EXPECT_EQ(objects.clip("dup"), &project.audioTracks[0].clips[0]);
  EXPECT_EQ(objects.transition("tr_1"), &project.audioTracks[0].transitions[0]);
  EXPECT_EQ(objects.clip("zoom"), nullptr);
}

TEST(ReviewRemoval, LiesAtItsAnchorEdgeWhileTheAnchorClipLasts) {
  const Project project = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 4, 2)})});
  const ClipsAndTransitions objects = clips_and_transitions(project);
  ReviewRemoval removal;
  // Differs from both anchored results, so each expectation shows which rule placed the removal.
  removal.time = sec(1);
  removal.offset = sec(0.5);
  removal.anchorClipID = "a";
  removal.anchorEdge = ClipEdge::end;
  // The clip starts at 4 and lasts 2, so its end at 6 plus 0.5 gives 6.5.
  EXPECT_EQ(removal_position(removal, objects), sec(6.5));
  removal.anchorEdge = ClipEdge::start;
  EXPECT_EQ(removal_position(removal, objects), sec(4.5));
  removal.anchorClipID = "gone";
  // The anchor id is still set but no clip has it, so the recorded time counts and the offset is
  // ignored.
  EXPECT_EQ(removal_position(removal, objects), sec(1));
}

}  // namespace
}  // namespace corvelin
