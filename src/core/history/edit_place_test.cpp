/*
 * Checks how the place of an edit is derived: how track labels sort, which stretch of time one
 * change covers, how several changes join into one place, and how a review comparison steers the
 * result. Changes are built by small helpers that wrap one another, and results are turned into
 * short text such as "3-8 [V1 Main] [A1 Voice]", so one string comparison covers times, labels and
 * their order. The installed review comparison is shared by the whole process, so the test that
 * sets one puts the default back for the tests that count on it.
 */
#include "core/history/edit_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/json/testing/json_test_support.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using testing_support::read_then_write;

// A change on track "trk_v1" labelled "V1 Main", where its clip lies now (times in seconds).
ClipChange change(std::string id, ClipChangeKind kind, double start, double end) {
  ClipChange c;
  c.id = std::move(id);
  c.kind = kind;
  c.track = "V1 Main";
  c.trackID = "trk_v1";
  c.start = sec(start);
  c.end = sec(end);
  return c;
}

// Adds where the clip lay before. The former track is not set here, so a test about a change of
// track has to fill in wasTrack itself.
ClipChange was(ClipChange c, double was_start, double was_end) {
  c.wasStart = sec(was_start);
  c.wasEnd = sec(was_end);
  return c;
}

// Sets the track the clip is on now; wasTrack stays as it was, which lets a test give the two
// different labels.
ClipChange on(ClipChange c, std::string track_id, std::string label) {
  c.trackID = std::move(track_id);
  c.track = std::move(label);
  return c;
}

// A changed clip with both clips set: before at `start` for `length` from source `source`, after as
// given, at the same speed.
ClipChange trimmed(double start, double length, double source, double new_start, double new_length, double new_source,
                   double speed = 1) {
  // The times are kept twice, in the two clips and in the start and end fields of the change, and
  // both must agree. For trimmed(2, 4, 0, 2, 3, 1) the clip was at 2-6 and is now at 2-5, with its
  // source starting 1 s later.
  Clip before = media_clip("c", start, length);
  before.sourceStart = sec(source);
  before.speed = speed;
  Clip after = media_clip("c", new_start, new_length);
  after.sourceStart = sec(new_source);
  after.speed = speed;
  ClipChange c = was(change("c", ClipChangeKind::changed, new_start, new_start + new_length), start, start + length);
  c.before = before;
  c.after = after;
  return c;
}

std::string range_text(EditPlace::Range r) { return seconds_of(r.start) + "-" + seconds_of(r.end); }

// Labels stand in brackets because they hold spaces themselves, and they are listed in the stored
// order, so a wrong track order fails the comparison too.
std::string place_text(const std::optional<EditPlace>& place) {
  if (!place) return "none";
  std::string out = seconds_of(place->start) + "-" + seconds_of(place->end);
  for (const std::string& t : place->tracks) out += " [" + t + "]";
  return out;
}

TEST(EditPlaceOrder, SortsVideoTopDownThenNumberedTracksThenTheRest) {
  std::vector<std::string> labels = {"A2 Music", "V1 Screen", "L1 Layout", "V2 Camera", "A1 Voice", "Notes"};
  std::sort(labels.begin(), labels.end(),
            [](const std::string& a, const std::string& b) { return EditPlace::order(a) < EditPlace::order(b); });
  // The number goes before the letter outside the video tracks: L1 lies between A1 and A2, and A1
  // comes before L1 by its text alone.
  EXPECT_EQ(labels, (std::vector<std::string>{"V2 Camera", "V1 Screen", "A1 Voice", "L1 Layout", "A2 Music", "Notes"}));

  // Video numbers are stored negated so that a higher track sorts first: "V3 Top" gives -3 and
  // "V-3 Odd" gives 3. A label falls into the last group when no number follows its first letter
  // directly, or when the number does not fit 64 bits. The head letter may take more than one
  // byte, as the accented case shows; its literal is split so that the digit 1 is not read as part
  // of the hex escape.
  const struct {
    std::string label;
    int group;
    std::int64_t number;
  } cases[] = {
      {"V3 Top", 0, -3},
      {"V-3 Odd", 0, 3},
      {"V+2", 0, -2},
      {"A12 Sfx", 1, 12},
      {"L1", 1, 1},
      {"V Plain", 2, 0},
      {"V+ Sign", 2, 0},
      {"Vx3 Letters", 2, 0},
      {"", 2, 0},
      {"7 Seven", 2, 0},
      {"V99999999999999999999 Big", 2, 0},
      {"\xC3\xA9"
       "1 Accent",
       1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EditPlace::order(c.label), (EditPlace::OrderKey{c.group, c.number, c.label})) << c.label;
  }
  // The keys hold -1 and 3, so the track with the negative number sorts below V1.
  EXPECT_LT(EditPlace::order("V1 Screen"), EditPlace::order("V-3 Odd"));
}

TEST(EditPlaceRange, EachKindOfChangeCoversWhatItTouched) {
  // A move covers the old and the new stretch together: from 1-3 to 3-5 gives 1-5.
  ClipChange moved = was(change("c", ClipChangeKind::changed, 3, 5), 1, 3);
  moved.shift = sec(2);
  ClipChange other_track = on(was(change("c", ClipChangeKind::changed, 4, 6), 1, 3), "trk_v2", "V2 Top");
  other_track.wasTrack = "V1 Main";
  // Two variants of the head trim whose speeds differ or whose clip is frozen. Source time then no
  // longer tells how much was cut from the head, so the expected range is the end that went away,
  // 5-6, and not 2-3.
  ClipChange different_speed = trimmed(2, 4, 0, 2, 3, 1, 1);
  different_speed.before->speed = 2;
  ClipChange frozen = trimmed(2, 4, 0, 2, 3, 1);
  frozen.after->freezeFrame = true;
  // Both edges of a 2-4 clip moved in by `flicks`.
  auto edges_in_by = [](std::int64_t flicks) {
    // With 211'680 flicks, 0.0003 s, at each edge, the expected range is the clip's present
    // stretch. With 100'000, about 0.00014 s, it is the wider former stretch, 2-4, so the two
    // cases lie on different sides of the tolerance for both edges taken together.
    ClipChange c = was(change("c", ClipChangeKind::changed, 2, 4), 2, 4);
    c.start = c.start + Time{flicks};
    c.end = c.end - Time{flicks};
    return c;
  };

  const struct {
    std::string name;
    ClipChange change;
    std::string range;
  } cases[] = {
      {"added", change("c", ClipChangeKind::added, 2, 4), "2-4"},
      {"removed", change("c", ClipChangeKind::removed, 2, 4), "2-4"},
      {"changed in place", change("c", ClipChangeKind::changed, 2, 4), "2-4"},
      {"moved along its track", moved, "1-5"},
      {"moved whole without a shift", was(change("c", ClipChangeKind::changed, 3, 5), 1, 3), "1-5"},
      {"moved to another track", other_track, "1-6"},
      {"end trimmed back", was(change("c", ClipChangeKind::changed, 2, 3), 2, 5), "3-5"},
      {"end extended", was(change("c", ClipChangeKind::changed, 2, 7), 2, 5), "5-7"},
      {"start trimmed later", was(change("c", ClipChangeKind::changed, 3, 5), 2, 5), "2-3"},
      {"both edges moved apart", was(change("c", ClipChangeKind::changed, 1, 7), 2, 5), "1-7"},
      {"both edges moved in", was(change("c", ClipChangeKind::changed, 3, 4), 2, 5), "2-5"},
      {"edges each within the tolerance", edges_in_by(211'680), "2.0003-3.9997"},
      {"edges together within the tolerance", edges_in_by(100'000), "2-4"},
      {"head trimmed, later material moved up", trimmed(2, 4, 0, 2, 3, 1), "2-3"},
      {"head trimmed at double speed", trimmed(2, 4, 0, 2, 3.5, 1, 2), "2-2.5"},
      {"head extended", trimmed(2, 3, 1, 2, 4, 0), "1-2"},
      {"head trim test needs equal speeds", different_speed, "5-6"},
      {"head trim test needs a clip that is not frozen", frozen, "5-6"},
  };
  // In the head trims the clip's start stays at 2 while its source start moves, and the range is
  // that source step divided by the speed. One second of source at double speed gives 0.5 s, so
  // 2-2.5; a head extended by one second reaches back before the start, 1-2.
  for (const auto& c : cases) EXPECT_EQ(range_text(EditPlace::range_of(c.change)), c.range) << c.name;
}

TEST(EditPlaceOf, ASplitIsThePointOfTheCut) {
  // The first clip now ends at 3, where the added one begins on the same track, and the added one
  // ends at 8, where the first used to end. Without the split rule the place would be 3-8.
  const std::vector<ClipChange> split = {was(change("a", ClipChangeKind::changed, 0, 3), 0, 8),
                                         change("b", ClipChangeKind::added, 3, 8)};
  EXPECT_EQ(place_text(EditPlace::of(split)), "3-3 [V1 Main]");
  // An added clip on another track is no rest of the cut.
  const std::vector<ClipChange> elsewhere = {was(change("a", ClipChangeKind::changed, 0, 3), 0, 8),
                                             on(change("b", ClipChangeKind::added, 3, 8), "trk_a1", "A1 Voice")};
  EXPECT_EQ(place_text(EditPlace::of(elsewhere)), "3-8 [V1 Main] [A1 Voice]");
}

TEST(EditPlaceOf, MovesCountOnlyWhenNothingElseChanged) {
  // Has a shift and no change of track, so it is a plain move along its track. The swapped clip
  // below keeps its times but changes track, and therefore still counts beside other changes.
  ClipChange moved = on(was(change("m", ClipChangeKind::changed, 12, 14), 10, 12), "trk_a2", "A2 Music");
  moved.shift = sec(2);
  ClipChange swapped = on(was(change("s", ClipChangeKind::changed, 1, 2), 1, 2), "trk_v2", "V2 Top");
  swapped.wasTrack = "V3 Over";

  EXPECT_EQ(place_text(EditPlace::of({moved})), "10-14 [A2 Music]");
  // The move's 10-14 and its A2 label both drop out. What remains is 4-6 from the removal and 1-2
  // from the swap, which brings in its former track as well as its present one.
  EXPECT_EQ(place_text(EditPlace::of({moved, change("r", ClipChangeKind::removed, 4, 6), swapped})),
            "1-6 [V3 Over] [V2 Top] [V1 Main]");
  EXPECT_EQ(place_text(EditPlace::of({})), "none");
}

// Stand-ins for the review's comparison (any comparison is a plain function).
ReviewPlaces review_names_b_and_a_removal(const Project&, const Project&) {
  ReviewPlaces places;
  // No change has the id "missing", so it must be passed over without spoiling the place that "b"
  // gives. The removals are given as start and duration: 20-22 and 30-31.
  places.changed = {"b", "missing"};
  places.removals = {{"trk_gone", sec(20), sec(2)}, {"trk_unknown", sec(30), sec(1)}};
  return places;
}
ReviewPlaces review_names_unknown_clips(const Project&, const Project&) {
  ReviewPlaces places;
  places.added = {"zzz"};
  return places;
}

TEST(EditPlaceBetweenChanges, TakesTheReviewsClipsAndRemovedStretches) {
  // The removed track exists in the earlier project alone, as its second video track, so its label
  // "V2 Old" has to be looked up there.
  const Project before =
      timeline({video("trk_v1", "Main", RippleMode::cut), video("trk_gone", "Old", RippleMode::cut)});
  const Project after = timeline({video("trk_v1", "Renamed", RippleMode::cut)});
  // The first change of an id counts: "b" covers 5-6, not 0-1.
  const std::vector<ClipChange> changes = {change("a", ClipChangeKind::added, 40, 41),
                                           change("b", ClipChangeKind::changed, 5, 6),
                                           change("b", ClipChangeKind::changed, 0, 1)};

  // The place runs from the start of "b" at 5 to the end of the last removal at 31. "a" at 40-41
  // is left out because the review does not name it. The label of "b" comes from the change and
  // not from the renamed track, and a track id found in neither project serves as its own label.
  EXPECT_EQ(place_text(EditPlace::between_changes(before, after, changes, &review_names_b_and_a_removal)),
            "5-31 [V2 Old] [V1 Main] [trk_unknown]");
  // A review naming nothing the changes cover leaves the place to the changes alone.
  EXPECT_EQ(place_text(EditPlace::between_changes(before, after, changes, &review_names_unknown_clips)),
            place_text(EditPlace::of(changes)));
  // Without an installed review comparison, the same.
  EXPECT_EQ(place_text(EditPlace::between_changes(before, after, changes)), place_text(EditPlace::of(changes)));
  // No changes means no place, even though this review reports removals.
  EXPECT_EQ(place_text(EditPlace::between_changes(before, after, {}, &review_names_b_and_a_removal)), "none");
}

TEST(EditPlaceBetweenChanges, UsesTheInstalledComparison) {
  const Project before = timeline({video("trk_gone", "Old", RippleMode::cut)});
  const std::vector<ClipChange> changes = {change("x", ClipChangeKind::added, 40, 41)};
  set_review_comparison(&review_names_b_and_a_removal);
  // The default argument is evaluated at each call, so this call picks up the comparison just
  // installed. The text is kept and the default restored before anything is compared.
  const std::string installed = place_text(EditPlace::between_changes(before, before, changes));
  set_review_comparison(nullptr);
  // The review does not name "x", yet its removals alone are enough to make a place, so there is
  // no fallback to 40-41.
  EXPECT_EQ(installed, "20-31 [V1 Old] [trk_unknown]");
  EXPECT_EQ(place_text(EditPlace::between_changes(before, before, changes)), "40-41 [V1 Main]");
}

TEST(EditPlaceBetween, ComparesTheClipsOfTwoProjects) {
  const Project before = timeline({video("trk_v1", "Main", RippleMode::cut, {media_clip("a", 0, 8)})});
  Project after = before;
  // Cuts the 0-8 clip at 3. The second argument of the clip is a length, so "b" covers 3-8, and
  // its source starts at 3 to carry on where "a" stops.
  after.videoTracks[0].clips = {media_clip("a", 0, 3), media_clip("b", 3, 5)};
  after.videoTracks[0].clips[1].sourceStart = sec(3);
  EXPECT_EQ(place_text(EditPlace::between(before, after)), "3-3 [V1 Main]");

  // A marker is no clip, so adding one leaves no clip change and thus no place.
  Project marked = before;
  marked.markers.push_back(marker("m1", 2));
  EXPECT_EQ(place_text(EditPlace::between(before, marked)), "none");
}

TEST(EditPlaceJson, WritesKeysInByteOrderAndNamesTheFailingKey) {
  EXPECT_EQ(read_then_write<EditPlace>(R"({"tracks":["V1 Main","A1 Voice"],"start":1.5,"end":2,"extra":1})"),
            R"({"end":2,"start":1.5,"tracks":["V1 Main","A1 Voice"]})");
  // A missing key and a null one give different messages, and a bad list element is named by its
  // index, counted from zero.
  const struct {
    std::string json;
    std::string error;
  } cases[] = {
      {"[]", "error: expected an object"},
      {R"({"start":1,"end":2})", "error: tracks: no value for key \"tracks\""},
      {R"({"tracks":null,"start":1,"end":2})", "error: tracks: null for key \"tracks\""},
      {R"({"tracks":["a",3],"start":1,"end":2})", "error: tracks.[1]: expected a string"},
      {R"({"tracks":[],"end":2})", "error: start: no value for key \"start\""},
      {R"({"tracks":[],"start":1,"end":"2"})", "error: end: expected a number"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_then_write<EditPlace>(c.json), c.error) << c.json;
}

}  // namespace
}  // namespace corvelin
