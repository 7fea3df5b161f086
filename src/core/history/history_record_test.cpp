/*
 * Pins down the stored form of a history record and what is derived from a pair of projects. The
 * JSON tests compare exact lines and error texts, with the key order and the order in which fields
 * are read. The change tests copy one small project, edit the copy and pass both through step(),
 * then check the summary, the place and the clip lists. Times are whole or half seconds, so the
 * expected shifts can be worked out by eye.
 */
#include "core/history/history_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/json/parse.h"
#include "core/json/testing/json_test_support.h"
#include "core/json/writer.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using testing_support::read_then_write;

// 2024-05-06T07:08:09Z plus a fraction of a second.
Date may_sixth(double fraction = 0) { return Date{(1'714'979'289.0 - Date::unix_offset) + fraction}; }

// Goes through the record's codec and the compact writer, so the tests see the text of a whole log
// line without its line feed.
std::string line_of(const HistoryRecord& record) { return to_compact(to_json(record)); }

TEST(HistoryRecordJson, ALineHoldsOnlyTheFieldsThatHaveMembers) {
  // A fraction of 0.999 would become second 10 if the date were rounded to the nearest; the
  // expected 09 shows it is cut down.
  HistoryRecord plain = HistoryRecord::create(3, HistoryRecordKind::opened, "Opened", "system", may_sixth(0.999));
  EXPECT_EQ(line_of(plain),
            R"({"author":"system","date":"2024-05-06T07:08:09Z","kind":"opened","label":"Opened","revision":3})");

  // Present but empty lists are never written.
  plain.added.emplace();
  // Filling the lists directly goes round HistoryRecord::change, which never leaves one empty, so
  // this checks the writer's own guard.
  plain.before.emplace();
  plain.shifted.emplace();
  EXPECT_EQ(line_of(plain),
            R"({"author":"system","date":"2024-05-06T07:08:09Z","kind":"opened","label":"Opened","revision":3})");

  HistoryRecord full = HistoryRecord::create(12, HistoryRecordKind::edit, "Trim", "agent", may_sixth());
  full.place = EditPlace{{"V1 Main"}, sec(1), sec(2.5)};
  full.summary = "1 added, 1 moved";
  full.added = std::vector<std::string>{"clip_new"};
  full.before = std::vector<PlacedClip>{PlacedClip{media_clip("clip_old", 1, 2), "trk_v1", "V1 Main"}};
  full.shifted = std::map<std::string, Time>{{"clip_late", sec(-2)}};
  const std::string line = line_of(full);
  // The keys are looked up in byte order, so rising positions in the text mean they were written
  // in that order.
  std::vector<std::size_t> key_places;
  for (const char* key : {"\"added\":", "\"author\":", "\"before\":", "\"date\":", "\"kind\":", "\"label\":",
                          "\"place\":", "\"revision\":12", "\"shifted\":{\"clip_late\":-2}", "\"summary\":"}) {
    key_places.push_back(line.find(key));
    EXPECT_NE(key_places.back(), std::string::npos) << key;
  }
  EXPECT_TRUE(std::is_sorted(key_places.begin(), key_places.end())) << line;
  // A line feed inside the text would split one record into two lines of the log, neither of which
  // could be read.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_NE(line.find(R"("place":{"end":2.5,"start":1,"tracks":["V1 Main"]})"), std::string::npos) << line;

  // Read back, only the date's fraction is lost.
  full.date = may_sixth(0);
  // The record is read back and compared as a whole, so a field that is written but not read, or
  // the reverse, fails here.
  const Result<Json, DecodeError> parsed = parse(line);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(from_json<HistoryRecord>(*parsed).value(), full);
}

TEST(HistoryRecordJson, ReadingStopsAtTheFirstBadFieldInItsOrder) {
  // Holds each required field except the date, so cases built on it get as far as the optional
  // fields.
  const std::string good = R"("author":"u","kind":"edit","label":"L","revision":2)";
  const struct {
    std::string json;
    std::string result;
  } cases[] = {
      {"[1]", "error: expected an object"},
      {R"({"kind":"nope"})", "error: date: no value for key \"date\""},
      {R"({"date":null,"kind":"nope"})", "error: date: null for key \"date\""},
      {R"({"date":5,"kind":"nope"})", "error: date: expected a string"},
      {R"({"date":"yesterday","kind":"nope"})", "error: date: Expected date string to be ISO8601-formatted."},
      {R"({"date":"2024-05-06T07:08:09Z","revision":2.5,"kind":"nope"})",
       "error: revision: number does not fit in an integer"},
      {R"({"date":"2024-05-06T07:08:09Z","revision":2,"kind":"merged","label":5})",
       "error: kind: cannot initialize HistoryRecordKind from invalid String value merged"},
      {R"({"date":"2024-05-06T07:08:09Z","revision":2,"kind":"edit","author":"u"})",
       "error: label: no value for key \"label\""},
      {R"({"date":"2024-05-06T07:08:09Z",)" + good + R"(,"place":{"start":1,"end":2}})",
       "error: place.tracks: no value for key \"tracks\""},
      {R"({"date":"2024-05-06T07:08:09Z",)" + good + R"(,"before":[{"trackID":"t"}]})",
       "error: before.[0].clip: no value for key \"clip\""},
      {R"({"date":"2024-05-06T07:08:09Z",)" + good + R"(,"shifted":{"c":"x"}})", "error: shifted.c: expected a number"},
      // Null optional fields, empty lists and unknown keys read as nothing.
      {R"({"date":"2024-05-06T07:08:09+00:00",)" + good +
           R"(,"place":null,"summary":null,"added":[],"before":null,"shifted":{},"future":true})",
       R"({"author":"u","date":"2024-05-06T07:08:09Z","kind":"edit","label":"L","revision":2})"},
  };
  // The helper gives either an error text or the record written again. Many inputs carry a second
  // fault, such as the kind "nope", behind the first, so the message shows which field was read
  // earlier. The last case reads without error, and its +00:00 comes back as Z.
  for (const auto& c : cases) EXPECT_EQ(read_then_write<HistoryRecord>(c.json), c.result) << c.json;
}

TEST(HistoryRecordCreate, TakesThePresentTimeWithoutADate) {
  // The clock is read before and after the call, so the record's own time must lie between the two
  // without an exact value being known.
  const Date before = Date::now();
  const HistoryRecord record = HistoryRecord::create(1, HistoryRecordKind::reload, "Reload", "system");
  EXPECT_GE(record.date, before);
  EXPECT_LE(record.date, Date::now());
  EXPECT_FALSE(record.place || record.summary || record.added || record.before || record.shifted);
}

// Two video tracks and a voice track, each with a couple of clips.
Project record_base() {
  // The clips of the first track meet at 4 s: s1 fills 0 to 4 and s2 fills 4 to 8. The change
  // tests' numbers follow from these.
  Project p = timeline({video("trk_v1", "Screen", RippleMode::cut, {media_clip("s1", 0, 4), media_clip("s2", 4, 4)}),
                        video("trk_v2", "Camera", RippleMode::cut, {media_clip("c1", 0, 8)}),
                        audio("trk_a1", "Voice", RippleMode::cut, {media_clip("v1", 0, 8)})});
  // Gives the transition cases something to remove. It belongs to c1, which another test takes out
  // while leaving the transition in place.
  p.videoTracks[1].transitions.push_back(transition("tr_1", "c1", std::nullopt));
  return p;
}

// Revision, label, author and date are fixed, so two results differ only by what changed between
// the projects.
HistoryRecord step(const Project& before, const Project& after) {
  return HistoryRecord::change(HistoryRecordKind::edit, 7, "Step", "user", may_sixth(), before, after);
}

TEST(HistoryRecordChange, AMoveKeepsItsShiftAndNoEarlierClip) {
  const Project before = record_base();
  Project after = before;
  // Only the start is touched, which makes this a pure move: 6 less 4 gives a shift of 2 s.
  after.videoTracks[0].clips[1].start = sec(6);
  const HistoryRecord record = step(before, after);
  EXPECT_EQ(record.summary, "1 moved");
  EXPECT_EQ(record.shifted, (std::map<std::string, Time>{{"s2", sec(2)}}));
  EXPECT_FALSE(record.added || record.before);
  ASSERT_TRUE(record.place);
  // The place covers both positions of s2, from its old start at 4 to its new end at 6 + 4 = 10.
  EXPECT_EQ(*record.place, (EditPlace{{"V1 Screen"}, sec(4), sec(10)}));
  EXPECT_EQ(record.revision, 7);
  EXPECT_EQ(record.label, "Step");
}

TEST(HistoryRecordChange, ListsAddedRemovedAndChangedClipsWithTheirCounts) {
  const Project before = record_base();
  Project after = before;
  // A new source start changes what the clip shows without moving it, so no shift can describe it
  // and the earlier clip has to be kept.
  after.videoTracks[0].clips[0].sourceStart = sec(1);             // s1 changed in place
  // The track's transition list is left alone, so the summary has no "transitions" phrase after
  // the clip counts.
  after.videoTracks[1].clips.clear();                             // c1 removed
  after.audioTracks[0].clips.push_back(media_clip("v2", 8, 2));   // v2 added
  after.audioTracks[0].clips.push_back(media_clip("v3", 10, 2));  // v3 added
  after.videoTracks[0].clips[1].start = sec(5);                   // s2 moved
  const HistoryRecord record = step(before, after);
  EXPECT_EQ(record.summary, "2 added, 1 removed, 1 changed, 1 moved");
  EXPECT_EQ(record.added, (std::vector<std::string>{"v2", "v3"}));
  ASSERT_TRUE(record.before);
  // Only c1 and s1 are here: s2 is covered by its shift, and the two new clips had no earlier
  // state.
  ASSERT_EQ(record.before->size(), 2u);
  // The clips as they were, with their tracks, in the order of the changes (the top track first).
  EXPECT_EQ((*record.before)[0], (PlacedClip{before.videoTracks[1].clips[0], "trk_v2", "V2 Camera"}));
  EXPECT_EQ((*record.before)[1], (PlacedClip{before.videoTracks[0].clips[0], "trk_v1", "V1 Screen"}));
  EXPECT_EQ(record.shifted, (std::map<std::string, Time>{{"s2", sec(1)}}));
}

TEST(HistoryRecordChange, NamesWhatElseChangedInItsFixedOrder) {
  const Project before = record_base();
  // Each edit gets its own copy of the base project, so no case sees the changes of another.
  auto changed = [&](auto edit) {
    Project after = before;
    edit(after);
    return step(before, after);
  };
  const struct {
    std::string name;
    HistoryRecord record;
    // No value is expected when nothing changed, which is not the same as an empty text.
    std::optional<std::string> summary;
  } cases[] = {
      {"nothing", changed([](Project&) {}), std::nullopt},
      {"marker", changed([](Project& p) { p.markers.push_back(marker("m1", 1)); }), "markers"},
      {"track renamed", changed([](Project& p) { p.audioTracks[0].name = "Mic"; }), "tracks"},
      {"track added", changed([](Project& p) { p.audioTracks.push_back(audio("trk_a2", "Music", RippleMode::off)); }),
       "tracks, transitions"},
      {"transition", changed([](Project& p) { p.videoTracks[1].transitions.clear(); }), "transitions"},
      {"media added and removed", changed([](Project& p) {
         // The new id counts once as added and once as removed, and the item pushed next is the
         // second added one.
         p.media[0].id = "med_b";
         p.media.push_back(MediaItem::with_id("med_c", "/c.wav", MediaKind::audio, MediaRole::music));
       }),
       "2 media added, 1 media removed"},
      {"media details", changed([](Project& p) { p.media[0].path = "/moved/a.mov"; }), "media details"},
      {"settings", changed([](Project& p) { p.settings.width = 1280; }), "settings"},
      {"look", changed([](Project& p) { p.look.emplace(); }), "look"},
      {"layout regions", changed([](Project& p) { p.lookTracks.push_back(zoom_track("trk_z", RippleMode::off)); }),
       "layout regions"},
      {"all at once", changed([](Project& p) {
         // The edits run in the reverse of the expected phrase order, so the summary's order
         // cannot come from the order in which things were changed.
         p.lookTracks.push_back(zoom_track("trk_z", RippleMode::off));
         p.look.emplace();
         p.settings.width = 1280;
         p.videoTracks[1].transitions.clear();
         p.videoTracks[0].muted = true;
         p.markers.push_back(marker("m1", 1));
         p.media[0].path = "/moved/a.mov";
       }),
       "media details, markers, tracks, transitions, settings, look, layout regions"},
  };
  for (const auto& c : cases) {
    // The cases are all computed while the table is built; the name tells which one failed.
    EXPECT_EQ(c.record.summary, c.summary) << c.name;
    // None of these touched a clip of the timeline.
    EXPECT_FALSE(c.record.place || c.record.added || c.record.before || c.record.shifted) << c.name;
  }
}

}  // namespace
}  // namespace corvelin
