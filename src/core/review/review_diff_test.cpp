/*
 * Compares pairs of small made-up timelines and checks what the diff reports, then does the same
 * for the merging and pinning of removals, the clip signature, and the review log and edit places
 * that build on the diff. Typically a test builds an old project, copies it, edits the copy and
 * compares old with new in that order. Many results are flattened to one line by text() and
 * removal_text(), so one expected string states the lists, the pins and their order at once. Times
 * are picked just inside and just outside the 2 ms tolerance. The last test installs a shared
 * comparison and has to take it out again.
 */
#include "core/review/review_diff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/model/testing/test_timeline.h"
#include "core/review/review_fingerprint.h"
#include "core/review/review_log.h"
#include "core/review/review_places.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// "v1@4+2 [x y] >z+0": track, time and duration, the ids taken away, and the anchor: ">" before a clip whose
// start it is pinned to, "<" after a clip whose end it is pinned to, with the offset.
std::string removal_text(const ReviewRemoval& r) {
  std::string out =
      r.trackID + "@" + seconds_of(r.time) + "+" + seconds_of(r.duration) + " [" + space_joined(r.from) + "]";
  // The "+" is written whatever the sign, so a removal at 4 s pinned to a clip starting at 8 s
  // reads ">z+-4". Without an anchor the offset is not printed, so the text says nothing about its
  // value.
  if (r.anchorClipID)
    out += std::string(r.anchorEdge == ClipEdge::start ? " >" : " <") + *r.anchorClipID + "+" + seconds_of(r.offset);
  return out;
}

// A part with no content is left out together with its name, so an empty string means that all
// five parts are empty.
std::string text(const ReviewChanges& c) {
  std::string out;
  const auto part = [&](const char* name, const std::string& value) {
    if (value.empty()) return;
    if (!out.empty()) out += " | ";
    out += std::string(name) + ": " + value;
  };
  part("added", space_joined(c.added));
  part("changed", space_joined(c.changed));
  part("transitions", space_joined(c.transitions));
  std::string removals;
  for (const ReviewRemoval& r : c.removals) removals += (removals.empty() ? "" : ", ") + removal_text(r);
  part("removals", removals);
  std::vector<std::string> before;
  // Just the ids are shown, because a fingerprint in the expected strings would tie every case to
  // the exact JSON of its clips. The log test checks a fingerprint value.
  for (const auto& [id, fingerprint] : c.before) before.push_back(id);
  part("before", space_joined(before));
  return out;
}

Clip with_fade_out(Clip c, double seconds) {
  // emplace() replaces any audio settings the clip had with default ones, so the fade out is the
  // one setting that differs from the defaults.
  c.audio.emplace().fadeOut = sec(seconds);
  return c;
}

TEST(ReviewDiffBetween, IdenticalRevisionsChangeNothing) {
  Project p = timeline({video("v1", "Screen", RippleMode::cut, {straight_piece("a", 0, 2), straight_piece("b", 2, 2)}),
                        audio("a1", "Music", RippleMode::follow, {media_clip("m", 0, 4)})});
  p.videoTracks[0].transitions = {transition("tr", "a", "b", 0.5)};
  EXPECT_EQ(text(review_diff::between(p, p)), "");
  // The text drops the fingerprints, so the whole result is compared with an empty one as well.
  EXPECT_EQ(review_diff::between(p, p), ReviewChanges{});
}

// One edit of a project with a Screen track in cut mode (a 0-4, b 4-8 from one recording) and a B-roll
// track that follows it (x 4-6, y 6-8, z 8-10).
struct EditCase {
  std::string name;
  // Both lists are the complete clips of their track after the edit, not just the edited ones; a
  // clip of two_tracks() missing here has been deleted or re-made.
  std::vector<Clip> screen;
  std::vector<Clip> broll;
  std::string expected;
};

// Built once and shared by several tests, so it is handed out const and callers copy it before
// they edit.
const Project& two_tracks() {
  static const Project p =
      timeline({video("v1", "Screen", RippleMode::cut, {straight_piece("a", 0, 4), straight_piece("b", 4, 4)}),
                video("v2", "B-roll", RippleMode::follow,
                      {media_clip("x", 4, 2), media_clip("y", 6, 2), media_clip("z", 8, 2)})});
  return p;
}

TEST(ReviewDiffBetween, ClipsMovedTrimmedSplitDeletedAndRecreated) {
  const std::vector<Clip> screen = two_tracks().videoTracks[0].clips;
  const std::vector<Clip> broll = two_tracks().videoTracks[1].clips;
  // The expected offsets are the removal's time less the edge it is pinned to. With x and y
  // deleted and z still starting at 8, x gives 4 - 8 = -4 and y gives 6 - 8 = -2. When b is
  // deleted, no clip on v1 starts later, so the removal falls back to the end of a at 4, offset 0;
  // the emptied B-roll track has nothing to pin to, so its three removals print no anchor. A trim
  // off the take marks the clip changed, while a trim on the take shows up as a removal.
  const std::vector<EditCase> cases = {
      {"x 1 ms late", screen, {media_clip("x", 4.001, 2), broll[1], broll[2]}, ""},
      {"x 3 ms late", screen, {media_clip("x", 4.003, 2), broll[1], broll[2]}, "changed: x | before: x"},
      {"x trimmed at its end", screen, {media_clip("x", 4, 1.5), broll[1], broll[2]}, "changed: x | before: x"},
      {"x and y deleted", screen, {broll[2]}, "removals: v2@4+2 [x] >z+-4, v2@6+2 [y] >z+-2 | before: x y"},
      {"x split where its material plays",
       screen,
       {media_clip("x", 4, 1), at_source(media_clip("x2", 5, 1), 1), broll[1], broll[2]},
       ""},
      {"x split, the piece 3 ms off",
       screen,
       {media_clip("x", 4, 1), at_source(media_clip("x2", 5.003, 1), 1), broll[1], broll[2]},
       "changed: x2"},
      {"n added", screen, {media_clip("n", 1, 1, "med_n"), broll[0], broll[1], broll[2]}, "added: n"},
      {"x re-made under a new id", screen, {with_id(broll[0], "x_new"), broll[1], broll[2]}, ""},
      {"a trimmed by 1 s at its end, the take rippled",
       {straight_piece("a", 0, 3), at_source(straight_piece("b", 3, 4), 4)},
       {media_clip("x", 3, 2), media_clip("y", 5, 2), media_clip("z", 7, 2)},
       "removals: v1@3+1 [a] >b+0 | before: a"},
      {"b deleted from the take, the B-roll over it with it",
       {screen[0]},
       {},
       "removals: v1@4+4 [b] <a+0, v2@4+2 [x], v2@6+2 [y], v2@8+2 [z] | before: b x y z"},
      {"b's middle cut out, the B-roll following",
       {screen[0], straight_piece("b", 4, 1), at_source(straight_piece("b2", 5, 2), 6)},
       {broll[0], media_clip("y", 5, 2), media_clip("z", 7, 2)},
       "removals: v1@5+1 [b] >b2+0 | before: b"},
      {"b moved to the B-roll track",
       {screen[0]},
       {broll[0], broll[1], broll[2], screen[1]},
       "changed: b | removals: v1@4+4 [b] <a+0 | before: b"},
  };
  for (const EditCase& c : cases) {
    // A fresh copy for each case keeps one edit from leaking into the next.
    Project after = two_tracks();
    after.videoTracks[0].clips = c.screen;
    after.videoTracks[1].clips = c.broll;
    EXPECT_EQ(text(review_diff::between(two_tracks(), after)), c.expected) << c.name;
  }
}

// Removals are placed in the new timeline. Taking out b closes the take up by 4 s, so z moves from
// 8 to 4 and the places of x (4) and y (6) both land at 4. There they fold into one removal of 2 +
// 2 = 4 s naming both clips. In the table above, where x and y go but the take stays as it was,
// the same two clips give separate removals at 4 and 6.
TEST(ReviewDiffBetween, RemovalsClosedUpByTheTakeMergeAndPin) {
  const Project before =
      timeline({video("v1", "Screen", RippleMode::cut,
                      {straight_piece("a", 0, 4), straight_piece("b", 4, 4), straight_piece("c", 8, 4)}),
                video("v2", "B-roll", RippleMode::follow,
                      {media_clip("x", 4, 2), media_clip("y", 6, 2), media_clip("z", 8, 2)})});
  Project after = before;
  after.videoTracks[0].clips = {straight_piece("a", 0, 4), at_source(straight_piece("c", 4, 4), 8)};
  after.videoTracks[1].clips = {media_clip("z", 4, 2)};
  EXPECT_EQ(text(review_diff::between(before, after)), "removals: v1@4+4 [b] >c+0, v2@4+4 [x y] >z+0 | before: b x y");
}

TEST(ReviewDiffBetween, EachTestOfAKeptClip) {
  // The fade out is as long as the clip itself, so any trim has to shorten the fade too. That
  // allows the cases to tell a fade cut down by the trim from a fade somebody changed.
  const Clip base = with_fade_out(straight_piece("a", 0, 4), 4);
  const auto with = [&](auto change) {
    Clip c = base;
    change(c);
    return c;
  };
  struct Case {
    std::string name;
    Clip after;
    // The mode of the single track in both revisions. It decides whether a trim may pass as part
    // of a cut: the same trim to 3 s leaves the clip unchanged in cut mode and changes it with the
    // mode off.
    RippleMode mode;
    bool changed;
  };
  // The base clip plays source 0-4. In cut mode a trimmed clip counts as kept while it stays
  // within that range, give or take 2 ms: start 1 with 3 s ends at 4 and is kept, start 1 with the
  // full 4 s runs to 5 and is changed, and a start at -0.003 is too early where -0.001 is not.
  // After a trim to 3 s, a fade of 3 s or of zero is accepted as a result of the trim, but 2 s is
  // a change of its own. With the length untouched, a different fade or keyframe counts.
  const std::vector<Case> cases = {
      {"renamed and retagged", with([](Clip& c) {
         c.name = "New";
         c.tags = {"t"};
       }),
       RippleMode::cut, false},
      {"disabled", with([](Clip& c) { c.enabled = false; }), RippleMode::cut, true},
      {"fade changed, untrimmed", with([](Clip& c) { c.audio->fadeOut = sec(1); }), RippleMode::cut, true},
      {"trimmed, fade cut to the new length", with([](Clip& c) {
         c.duration = sec(3);
         c.audio->fadeOut = sec(3);
       }),
       RippleMode::cut, false},
      {"trimmed, fade gone", with([](Clip& c) {
         c.duration = sec(3);
         c.audio->fadeOut = Time{};
       }),
       RippleMode::cut, false},
      {"trimmed, fade shortened", with([](Clip& c) {
         c.duration = sec(3);
         c.audio->fadeOut = sec(2);
       }),
       RippleMode::cut, true},
      {"keyframe added, untrimmed", with([](Clip& c) { c.keyframes["video.opacity"] = {Keyframe{}}; }), RippleMode::cut,
       true},
      {"head trimmed: past its end on the take", with([](Clip& c) { c.sourceStart = sec(1); }), RippleMode::cut, true},
      {"head trimmed by 1 s", with([](Clip& c) {
         c.sourceStart = sec(1);
         c.duration = sec(3);
         c.audio->fadeOut = sec(3);
       }),
       RippleMode::cut, false},
      {"source start 3 ms earlier", with([](Clip& c) {
         c.sourceStart = sec(-0.003);
         c.duration = sec(3);
       }),
       RippleMode::cut, true},
      {"source start 1 ms earlier", with([](Clip& c) {
         c.sourceStart = sec(-0.001);
         c.duration = sec(3);
       }),
       RippleMode::cut, false},
      {"slipped off the take", with([](Clip& c) { c.sourceStart = sec(1); }), RippleMode::off, true},
      {"trimmed off the take", with([](Clip& c) {
         c.duration = sec(3);
         c.audio->fadeOut = sec(3);
       }),
       RippleMode::off, true},
  };
  for (const Case& c : cases) {
    const Project before = timeline({video("v1", "Screen", c.mode, {base})});
    Project after = before;
    after.videoTracks[0].clips = {c.after};
    const ReviewChanges changes = review_diff::between(before, after);
    // Only the changed list is compared here, since a trimmed clip may also yield removals; the
    // full text is printed to help when a case fails.
    EXPECT_EQ(changes.changed == std::vector<std::string>{"a"}, c.changed) << c.name << ": " << text(changes);
  }

  // A trimmed clip keeps the keyframes it had at the same source times.
  Clip keyed = base;
  keyed.keyframes["video.opacity"] = {Keyframe{sec(1), ParamValue(0.5)}, Keyframe{sec(3), ParamValue(1.0)}};
  Clip head_trimmed = keyed;
  head_trimmed.sourceStart = sec(1);
  head_trimmed.duration = sec(3);
  head_trimmed.audio->fadeOut = sec(3);
  // Keyframe times count from the clip's start. With the head trimmed by 1 s, the keys at 1 and 3
  // must move to 0 and 2 to stay on the same source moments.
  head_trimmed.keyframes["video.opacity"] = {Keyframe{sec(0), ParamValue(0.5)}, Keyframe{sec(2), ParamValue(1.0)}};
  const Project keyed_before = timeline({video("v1", "Screen", RippleMode::cut, {keyed})});
  Project keyed_after = keyed_before;
  keyed_after.videoTracks[0].clips = {head_trimmed};
  EXPECT_TRUE(review_diff::between(keyed_before, keyed_after).changed.empty());
  // 2.5 s into the trimmed clip is source time 3.5, where the old key sat at 3, so this key really
  // moved.
  keyed_after.videoTracks[0].clips[0].keyframes["video.opacity"][1].time = sec(2.5);
  EXPECT_EQ(space_joined(review_diff::between(keyed_before, keyed_after).changed), "a");
}

// Transitions are compared by their own settings, and a look is charged to the clips that show the
// file. A new transition has no earlier state, so tr_c appears without a "before" part.
TEST(ReviewDiffBetween, TransitionsAndMediaLooks) {
  Project before = timeline({video("v1", "B-roll", RippleMode::follow, {media_clip("a", 0, 4), media_clip("b", 4, 4)}),
                             video("v2", "Over", RippleMode::follow, {media_clip("c", 0, 4, "med_c")})});
  before.videoTracks[0].transitions = {transition("tr_ab", "a", "b", 1)};

  Project longer = before;
  longer.videoTracks[0].transitions[0].duration = sec(2);
  EXPECT_EQ(text(review_diff::between(before, longer)), "transitions: tr_ab | before: tr_ab");
  Project renamed_clips = before;
  // Pointing the transition at another clip id is not reported by itself, unlike the new duration
  // above.
  renamed_clips.videoTracks[0].transitions[0].toClipID = "zz";
  EXPECT_EQ(text(review_diff::between(before, renamed_clips)), "");
  Project added = before;
  added.videoTracks[1].transitions = {transition("tr_c", "c", std::nullopt, 1)};
  EXPECT_EQ(text(review_diff::between(before, added)), "transitions: tr_c");
  Project deleted = before;
  deleted.videoTracks[0].transitions.clear();
  // A deleted transition becomes a removal of zero length at its cut point, here the end of a at
  // 4, which is also where b starts. Its own id stands in the list of ids taken away.
  EXPECT_EQ(text(review_diff::between(before, deleted)), "removals: v1@4+0 [tr_ab] >b+0 | before: tr_ab");

  // A new look on a file marks every clip that shows it; a file new to the project does not.
  Project graded = before;
  Effect grade;
  grade.id = "fx_1";
  grade.type = "exposure";
  graded.media[0].look = {grade};
  // The item med_c is absent from the old project, so there is no earlier look to compare with and
  // clip c stays out of the result even though it now shows a graded file.
  graded.media.push_back(MediaItem::with_id("med_c", "/media/c.mov", MediaKind::video, MediaRole::camera));
  graded.media.back().look = {grade};
  EXPECT_EQ(text(review_diff::between(before, graded)), "changed: a b | before: a b");
}

TEST(ReviewDiffSignature, LeavesOutIdentityPlacementAndFadesOnly) {
  // The fields that the signature drops are given values here that differ from those the cases
  // set, so a "same" result shows that the field is really ignored and not that it was equal all
  // along.
  Clip base = with_fade_out(straight_piece("a", 1, 4, "grp"), 1);
  base.name = "A";
  base.tags = {"kit:x"};
  base.keyframes["video.opacity"] = {Keyframe{}};
  using Change = void (*)(Clip&);
  struct Case {
    const char* field;
    // A plain function pointer is enough because none of the lambdas captures anything.
    Change change;
    bool same;
  };
  const std::vector<Case> cases = {
      {"id", [](Clip& c) { c.id = "b"; }, true},
      {"name", [](Clip& c) { c.name.reset(); }, true},
      {"start", [](Clip& c) { c.start = sec(9); }, true},
      {"duration", [](Clip& c) { c.duration = sec(9); }, true},
      {"sourceStart", [](Clip& c) { c.sourceStart = sec(9); }, true},
      {"linkGroup", [](Clip& c) { c.linkGroup = "other"; }, true},
      {"keyframes", [](Clip& c) { c.keyframes.clear(); }, true},
      {"tags", [](Clip& c) { c.tags.clear(); }, true},
      {"fades",
       [](Clip& c) {
         // Only the fades are dropped from the audio settings: the muted and "no audio" cases
         // below must still tell the clips apart.
         c.audio->fadeIn = sec(2);
         c.audio->fadeOut = Time{};
       },
       true},
      {"content", [](Clip& c) { c.content = ClipContent::media("med_b"); }, false},
      {"speed", [](Clip& c) { c.speed = 2; }, false},
      {"freezeFrame", [](Clip& c) { c.freezeFrame = true; }, false},
      {"holdEdges", [](Clip& c) { c.holdEdges = true; }, false},
      {"loop", [](Clip& c) { c.loop = false; }, false},
      {"enabled", [](Clip& c) { c.enabled = false; }, false},
      {"video", [](Clip& c) { c.video.emplace(); }, false},
      {"audio", [](Clip& c) { c.audio->muted = true; }, false},
      {"no audio", [](Clip& c) { c.audio.reset(); }, false},
      {"pointer", [](Clip& c) { c.pointer.emplace(); }, false},
      {"depth", [](Clip& c) { c.depth = Depth::background; }, false},
      {"alternates", [](Clip& c) { c.alternates = {"med_b"}; }, false},
  };
  for (const Case& c : cases) {
    Clip changed = base;
    c.change(changed);
    EXPECT_EQ(review_diff::signature(base) == review_diff::signature(changed), c.same) << c.field;
    // same_signature() is a shortcut that has to agree with comparing two signatures, so both are
    // held to the same expectation. It is asked in both directions because a field by field
    // comparison could depend on which side lacks an optional part.
    EXPECT_EQ(review_diff::same_signature(base, changed), c.same) << c.field;
    EXPECT_EQ(review_diff::same_signature(changed, base), c.same) << c.field;
  }
}

TEST(ReviewDiffMerged, FoldsRemovalsAtOnePlaceOfOneTrack) {
  const auto removal = [](std::string track, double time, double duration, std::vector<std::string> from) {
    ReviewRemoval r;
    r.trackID = std::move(track);
    r.time = sec(time);
    r.duration = sec(duration);
    r.from = std::move(from);
    return r;
  };
  std::vector<std::string> texts;
  for (const ReviewRemoval& r :
       review_diff::merged({removal("v2", 5, 1, {"p"}), removal("v1", 3.001, 1, {"b", "a"}), removal("v1", 3, 2, {"a"}),
                            removal("v2", 5.003, 1, {"q"}), removal("v1", 3.002, 1, {"c"})}))
    texts.push_back(removal_text(r));
  // On v1 the removal at 3 sorts first and absorbs the ones at 3.001 and 3.002, the last exactly 2
  // ms away: 2 + 1 + 1 = 4 s, with the repeated "a" listed once. On v2 the two are 3 ms apart and
  // stay separate.
  EXPECT_EQ(texts, (std::vector<std::string>{"v1@3+4 [a b c]", "v2@5+1 [p]", "v2@5.003+1 [q]"}));
}

TEST(ReviewDiffPinned, AnchorsToTheNextStartElseThePreviousEnd) {
  // The clips are deliberately out of time order, c (1-2) coming after b (4-6), because pinning
  // goes by the order in the track. For 0.5 the answer is b with 0.5 - 4 = -3.5, though c starts
  // sooner. For 7 it is c with 7 - 2 = 5, though b ends later.
  const Project p = timeline(
      {video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 2), media_clip("b", 4, 2), media_clip("c", 1, 1)}),
       audio("a1", "Mic", RippleMode::cut)});
  const auto pin = [&](std::string track, double time) {
    ReviewRemoval r;
    r.trackID = std::move(track);
    r.time = sec(time);
    // The removal arrives with an old anchor and offset, so the cases also show that pinning
    // replaces them, and that an empty or unknown track clears the anchor.
    r.anchorClipID = "old";
    r.offset = sec(9);
    return removal_text(review_diff::pinned(r, p));
  };
  EXPECT_EQ(pin("v1", 3), "v1@3+0 [] >b+-1");
  EXPECT_EQ(pin("v1", 0.5), "v1@0.5+0 [] >b+-3.5");  // the first clip in track order that starts later
  EXPECT_EQ(pin("v1", 4.0015), "v1@4.0015+0 [] >b+0.0015");
  EXPECT_EQ(pin("v1", 7), "v1@7+0 [] <c+5");  // the last clip in track order that ends before
  EXPECT_EQ(pin("a1", 2), "a1@2+0 []");
  EXPECT_EQ(pin("gone", 2), "gone@2+0 []");
}

TEST(ReviewDiffBetween, RemovalsInsideAddedClipsAreDropped) {
  const Project before = timeline({video("v1", "B-roll", RippleMode::follow, {media_clip("b", 2, 2)})});
  struct Case {
    double added_start;
    double added_duration;
    bool kept;
  };
  for (const Case& c : std::vector<Case>{{2.001, 1, false}, {1.002, 1, true}, {2.003, 1, true}, {0, 2.003, false}}) {
    Project after = before;
    // The new clip shows other media, so it cannot be matched with b as a re-created copy.
    after.videoTracks[0].clips = {media_clip("n", c.added_start, c.added_duration, "med_n")};
    const ReviewChanges changes = review_diff::between(before, after);
    EXPECT_EQ(changes.removals.size(), c.kept ? 1u : 0u) << c.added_start << " " << c.added_duration;
  }
}

TEST(ReviewDiffBetween, BadInputIsSkippedNeverFatal) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Project before = timeline({video("v1", "Screen", RippleMode::cut,
                                   {straight_piece("a", 0, 2), straight_piece("b", 2, 2), straight_piece("c", 4, 2)}),
                             video("v2", "B-roll", RippleMode::follow, {media_clip("a", 9, 1)}),
                             audio("a1", "Mic", RippleMode::cut, {straight_piece("s", 0, 6)})});
  // The first transition names clips that do not exist and so has no cut point; the second has no
  // from-clip and cuts at the start of c.
  before.videoTracks[0].transitions = {transition("tr_x", "nope", "none", 1), transition("tr_y", std::nullopt, "c", 1)};
  // These speeds would give division by zero, negative or NaN source ranges, or times far outside
  // the integer range if used unchecked.
  for (double speed : {0.0, -1.0, nan, 1e-300, 1e300}) {
    Project after = before;
    after.videoTracks[0].clips[1].speed = speed;
    after.videoTracks[0].clips[2].freezeFrame = true;
    after.audioTracks[0].clips[0].speed = speed;
    // With the largest possible duration, adding a start or a tolerance to it can overflow.
    after.audioTracks[0].clips[0].duration = Time{std::numeric_limits<std::int64_t>::max()};
    // Dropping the B-roll track leaves the old project with a track the new one lacks, and the
    // swapped calls below cover the opposite case.
    after.videoTracks.erase(after.videoTracks.begin() + 1);
    after.videoTracks[0].transitions.clear();
    Project back = after;
    // The results of the comparisons that follow are thrown away: what is tested is that each call
    // returns.
    back.videoTracks[0].clips.erase(back.videoTracks[0].clips.begin());
    (void)review_diff::between(before, after);
    (void)review_diff::between(after, before);
    (void)review_diff::between(after, back);
    (void)review_diff::between(back, after);
  }
  // A repeated id: the later clip (on the B-roll track) is the one compared.
  Project moved = before;
  // Nothing on v1 differs, so a diff that compared the first clip of the repeated id would list no
  // change.
  moved.videoTracks[1].clips[0].start = sec(9.5);
  EXPECT_EQ(space_joined(review_diff::between(before, moved).changed), "a");
}

TEST(ReviewLogRecord, RecordsAgentsEditsOnceWithAWholeSecond) {
  const Project before = two_tracks();
  Project after = before;
  after.videoTracks[1].clips.pop_back();
  const Date when{12.75};

  ReviewLog log;
  // The same edit is refused for an empty author and for the person's and the system's own names,
  // and nothing is added to the log.
  for (const char* author : {"", "user", "system"}) EXPECT_FALSE(log.record("Cut", author, 2, when, before, after));
  EXPECT_FALSE(log.record("Nothing", "agent:x", 2, when, before, before));
  // Author names are matched exactly, without trimming: the leading space makes this a different
  // author, so the edit is recorded.
  EXPECT_TRUE(log.record("Cut", " user", 2, when, before, after));
  EXPECT_TRUE(log.record("Cut", "agent:x", 2, when, before, after));
  // The same label, author and number as the entry just recorded is a repeat and is refused.
  // Raising the number to 3 in the next call makes it a new entry.
  EXPECT_FALSE(log.record("Cut", "agent:x", 2, std::nullopt, before, after));
  EXPECT_TRUE(log.record("Cut", "agent:x", 3, std::nullopt, before, after));
  ASSERT_EQ(log.entries.size(), 3u);

  const ReviewEntry& entry = log.entries[1];
  EXPECT_EQ(entry.date.seconds, 12);
  // The date counts seconds from the start of 2001 in UTC, and 12.75 was rounded down to 12 when
  // recorded.
  EXPECT_EQ(entry.date.iso8601(), "2001-01-01T00:00:12Z");
  EXPECT_EQ(text(ReviewChanges{entry.added, entry.changed, entry.transitions, entry.removals, entry.before}),
            "removals: v2@8+2 [z] <y+0 | before: z");
  // The stored fingerprint describes z in the old project, the one revision that still has it.
  EXPECT_EQ(entry.before.at("z"), *ReviewFingerprintObjects::create(before).fingerprint("z"));
  // A date the log fills in by itself is a whole second too.
  EXPECT_EQ(log.entries[2].date.seconds, std::floor(log.entries[2].date.seconds));
}

TEST(ReviewPlaces, TheHistoryPlacesCutsThroughTheDiff) {
  const Project before = timeline({video("trk_v1", "Main", RippleMode::cut, {straight_piece("a", 0, 8)})});
  Project after = before;
  // The stretch 3-5 s cut out of a: the head keeps its id, the tail is a new piece.
  after.videoTracks[0].clips = {straight_piece("a", 0, 3), at_source(straight_piece("b", 3, 3), 5)};
  // Taken before the review comparison is installed, so that it shows the place found from the
  // plain changes for contrast.
  const std::optional<EditPlace> by_changes = EditPlace::between(before, after);
  install_review_places();
  const std::optional<EditPlace> by_review = EditPlace::between(before, after);
  // The comparison is shared state, so it is removed before the assertions: an ASSERT that fails
  // leaves the test at once and would otherwise leave it installed for later tests.
  set_review_comparison(nullptr);
  ASSERT_TRUE(by_changes && by_review);
  EXPECT_EQ(seconds_of(by_changes->start) + "-" + seconds_of(by_changes->end), "3-8");
  // The diff sees one removal at 3 lasting 2 s, which gives 3-5, where the plain changes also
  // count the moved tail up to the old end at 8.
  EXPECT_EQ(seconds_of(by_review->start) + "-" + seconds_of(by_review->end), "3-5");
  EXPECT_EQ(by_review->tracks, std::vector<std::string>{"V1 Main"});

  // A plain blade shows nothing to review; the place is the cut point the changes show.
  Project bladed = before;
  bladed.videoTracks[0].clips = {straight_piece("a", 0, 3), straight_piece("b", 3, 5)};
  install_review_places();
  const std::optional<EditPlace> blade = EditPlace::between(before, bladed);
  set_review_comparison(nullptr);
  ASSERT_TRUE(blade);
  // Start and end coincide, because a blade has a position but no length.
  EXPECT_EQ(seconds_of(blade->start) + "-" + seconds_of(blade->end), "3-3");
}

}  // namespace
}  // namespace corvelin
