/*
 * Builds small projects in memory, runs the validator on them and, in most tests, compares the
 * entire list of issues, so wording, object id and order are all pinned down. The helpers at the
 * top make expected issues and media items, while clips, tracks and transitions come from
 * test_timeline. Most table-driven cases put one clip list or one media item into an otherwise
 * empty project, so nothing else adds findings. The last test compares validation that reuses
 * earlier findings with a fresh run on the same project.
 */
#include "core/validation/project_validator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/json/writer.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

constexpr std::int64_t kSecond = Time::per_second;

// The cast cuts off any fraction of a flick, so whole seconds come out exact.
Time secs(double s) { return Time{static_cast<std::int64_t>(s * kSecond)}; }

// Without an id the expected issue names no object, as for findings about the settings.
ValidationIssue err(std::string message, std::optional<std::string> id = std::nullopt) {
  return {std::move(message), Severity::error, std::move(id)};
}
ValidationIssue warn(std::string message, std::optional<std::string> id = std::nullopt) {
  return {std::move(message), Severity::warning, std::move(id)};
}

// The path comes from the id, so item m appears in messages as m.mov. A video has picture and
// sound, audio has sound only, and an image has picture only and no duration, whatever `seconds`
// says.
MediaItem media(std::string id, double seconds = 10, MediaKind kind = MediaKind::video) {
  MediaItem m;
  m.id = std::move(id);
  m.path = m.id + ".mov";
  m.kind = kind;
  m.hasVideo = kind != MediaKind::audio;
  m.hasAudio = kind != MediaKind::image;
  if (kind != MediaKind::image) m.duration = secs(seconds);
  return m;
}

Project empty_project() {
  Project p;
  p.id = "prj";
  return p;
}

// The other tests lean on this one: they compare whole lists, so the bare project must add no
// findings of its own.
TEST(ProjectValidator, EmptyProjectIsValid) { EXPECT_TRUE(project_validator::validate(empty_project()).empty()); }

// A rate of 30 over 0 counts as not positive. The clip starting at -1 s shows that track findings
// follow the settings and that a broken rate doesn't stop the clip checks.
TEST(ProjectValidator, SettingsComeFirstWithoutObject) {
  Project p = empty_project();
  p.settings.width = 0;
  p.settings.frameRate = FrameRate{30, 0};
  p.videoTracks.push_back(track_of("v", "V1", TrackKind::video, {clip_of("c", -1, 1)}));
  auto issues = project_validator::validate(p);
  ASSERT_EQ(issues.size(), 3u);
  EXPECT_EQ(issues[0], err("Canvas size must be positive."));
  EXPECT_EQ(issues[1], err("Frame rate must be positive."));
  EXPECT_EQ(issues[2], err("Clip c starts before 0.", "c"));
}

// Media a clashes with clip a, track v with its own transition v, and clip x with two more clips
// and a marker. Each error names the kind of the later holder.
TEST(ProjectValidator, OneIdentifierSetAcrossKinds) {
  Project p = empty_project();
  p.media.push_back(media("a"));
  Track v = track_of("v", "V1", TrackKind::video,
                     {clip_of("a", 0, 1), clip_of("x", 1, 1), clip_of("x", 2, 1), clip_of("x", 3, 1)});
  v.transitions.push_back(transition("v", "a", "x", 0.5));
  p.videoTracks.push_back(v);
  // An empty id is treated like any other: this track is its first holder and passes, and the look
  // track below is reported.
  p.audioTracks.push_back(track_of("", "A1", TrackKind::audio));
  Track look = track_of("", "Layout", TrackKind::layout);
  p.lookTracks.push_back(look);
  Marker m;
  m.id = "x";
  p.markers.push_back(m);
  auto issues = project_validator::validate(p);
  std::vector<ValidationIssue> expected = {
      err("Duplicate ID a (clip).", "a"), err("Duplicate ID x (clip).", "x"),
      err("Duplicate ID x (clip).", "x"), err("Duplicate ID v (transition).", "v"),
      err("Duplicate ID  (track).", ""),  err("Duplicate ID x (marker).", "x"),
  };
  ASSERT_GE(issues.size(), expected.size());
  // Compares the first six only, because later checks may add findings about this project after
  // the duplicate ids.
  EXPECT_EQ(std::vector(issues.begin(), issues.begin() + 6), expected);
}

TEST(ProjectValidator, ClipRulesInOrder) {
  struct Case {
    std::string name;
    std::vector<Clip> clips;
    std::vector<ValidationIssue> expected;
  };
  Clip slow = clip_of("s", 0, 1);
  slow.speed = 0;
  Clip back = clip_of("b", 0, 1);
  back.speed = -1.5;
  Clip nan = clip_of("n", 0, 1);
  nan.speed = std::nan("");
  Clip effects = clip_of("e", 0, 1);
  effects.video = VideoProperties{};
  effects.video->effects = {Effect{}, Effect{}};
  effects.video->effects[0].id = "fx";
  effects.video->effects[1].id = "fx";
  Clip keys = clip_of("k", 0, 1);
  // List b has times 1, 1, 2 and must give no warning. Lists a and c step back from 2 to 1, and
  // are expected in the order of their names although b was filled first.
  keys.keyframes["b"] = {Keyframe{}, Keyframe{}, Keyframe{}};
  keys.keyframes["b"][0].time = secs(1);
  keys.keyframes["b"][1].time = secs(1);
  keys.keyframes["b"][2].time = secs(2);
  keys.keyframes["a"] = {Keyframe{}, Keyframe{}};
  keys.keyframes["a"][0].time = secs(2);
  keys.keyframes["a"][1].time = secs(1);
  keys.keyframes["c"] = keys.keyframes["a"];
  // In the out of order case c2 runs from 1 to 2 s and c1 starts at 2 s, so order is the only
  // complaint. In the zero length case z ends where it starts, at 1 s, so a clip starting at 1 s
  // doesn't overlap it.
  std::vector<Case> cases = {
      {"overlap", {clip_of("c1", 0, 2), clip_of("c2", 1, 2)}, {err("Clips c1 and c2 overlap on \"V1\".", "c2")}},
      {"out of order only",
       {clip_of("c1", 2, 2), clip_of("c2", 1, 1)},
       {err("Clips on \"V1\" are out of order.", "c2")}},
      {"touching", {clip_of("c1", 0, 2), clip_of("c2", 2, 1)}, {}},
      {"zero length then same start",
       {clip_of("z", 1, 0), clip_of("c", 1, 1)},
       {err("Clip z on \"V1\" has no duration.", "z")}},
      {"speeds", {slow}, {err("Clip s has speed 0.0.", "s")}},
      {"negative speed", {back}, {err("Clip b has speed -1.5.", "b")}},
      {"not a number speed", {nan}, {err("Clip n has speed nan.", "n")}},
      {"effect ids", {effects}, {err("Clip e has two effects with the same ID.", "e")}},
      {"keyframes",
       {keys},
       {warn("Keyframes for a on clip k are out of order.", "k"),
        warn("Keyframes for c on clip k are out of order.", "k")}},
      {"layout region",
       {clip_of("l", 0, 1, ClipContent::layout(LayoutRegion{}))},
       {err("Layout region l is on \"V1\"; layout regions go on the Layout track.", "l")}},
      {"zoom region",
       {clip_of("z", 0, 1, ClipContent::zoom(ZoomRegion{}))},
       {err("Zoom region z is on \"V1\"; zoom regions go on the Zoom track.", "z")}},
  };
  for (const auto& c : cases) {
    Project p = empty_project();
    p.videoTracks.push_back(track_of("v", "V1", TrackKind::video, c.clips));
    EXPECT_EQ(project_validator::validate(p), c.expected) << c.name;
  }
}

TEST(ProjectValidator, NonFiniteSpeedIsNamed) {
  Project p = empty_project();
  Clip c = clip_of("c", 0, 1);
  c.speed = std::numeric_limits<double>::infinity();
  p.videoTracks.push_back(track_of("v", "V1", TrackKind::video, {c}));
  auto issues = project_validator::validate(p);
  ASSERT_EQ(issues.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves open how infinity is spelled.
  EXPECT_EQ(issues[0].message.rfind("Clip c has speed ", 0), 0u);
}

TEST(ProjectValidator, MediaContentRules) {
  // The projects below keep their default frame rate, so the cases that turn on a single flick
  // hold only while its frame is as long as this one.
  const Time frame = FrameRate{30, 1}.frame_duration();
  struct Case {
    std::string name;
    TrackKind kind;
    MediaItem item;
    Clip clip;
    std::vector<ValidationIssue> expected;
  };
  Clip early = media_clip("c", 0, 1, "m");
  early.sourceStart = Time{0} - frame;
  Clip too_early = early;
  too_early.sourceStart = too_early.sourceStart - Time{1};
  Clip to_end = media_clip("c", 0, 2, "m");  // media of 2 s, reaching exactly a frame past the end
  // Source from one frame to 2 s plus one frame, in an item of 2 s: exactly the last end allowed.
  // One flick more, in past_end, is refused.
  to_end.sourceStart = frame;
  Clip past_end = to_end;
  past_end.sourceStart = frame + Time{1};
  Clip frozen = past_end;
  frozen.freezeFrame = true;
  // A frozen clip plays no source, so it ends at 2 s, within the limit. Unfrozen it would play 2 s
  // more and end at 4 s.
  frozen.sourceStart = secs(2);  // at the very end: a moving clip would run past it
  Clip moving_at_end = frozen;
  moving_at_end.freezeFrame = false;
  Clip frozen_early = frozen;
  // Freezing lifts only the end check in effect; a start more than a frame before the source is
  // still refused.
  frozen_early.sourceStart = too_early.sourceStart;
  Clip held = too_early;
  held.holdEdges = true;
  MediaItem silent = media("m", 2);
  silent.hasAudio = false;
  MediaItem blind = media("m", 2);
  blind.hasVideo = false;
  MediaItem still = media("m", 0, MediaKind::image);
  // An image is let through without the flag, and its source range isn't checked either, so
  // past_end passes with it.
  still.hasVideo = false;
  std::vector<Case> cases = {
      {"missing media skips keyframes",
       TrackKind::video,
       media("other"),
       [] {
         Clip c = media_clip("c", 0, 1, "m");
         // These times step back, yet no keyframe warning is expected, because the missing media
         // ends the clip's checks first.
         c.keyframes["p"] = {Keyframe{}, Keyframe{}};
         c.keyframes["p"][0].time = secs(1);
         return c;
       }(),
       {err("Clip c uses missing media m.", "c")}},
      {"one frame early", TrackKind::video, media("m"), early, {}},
      {"one flick more",
       TrackKind::video,
       media("m"),
       too_early,
       {err("Clip c starts before the beginning of m.mov.", "c")}},
      {"exactly a frame past the end", TrackKind::video, media("m", 2), to_end, {}},
      {"past the end", TrackKind::video, media("m", 2), past_end, {err("Clip c runs past the end of m.mov.", "c")}},
      {"freeze frame plays nothing", TrackKind::video, media("m", 2), frozen, {}},
      {"moving from the end",
       TrackKind::video,
       media("m", 2),
       moving_at_end,
       {err("Clip c runs past the end of m.mov.", "c")}},
      {"freeze frame still starts",
       TrackKind::video,
       media("m", 2),
       frozen_early,
       {err("Clip c starts before the beginning of m.mov.", "c")}},
      {"held edges", TrackKind::video, media("m"), held, {}},
      {"no sound and past the end",
       TrackKind::audio,
       silent,
       past_end,
       {err("Clip c on audio track \"V1\" has no sound.", "c"), err("Clip c runs past the end of m.mov.", "c")}},
      {"no picture",
       TrackKind::video,
       blind,
       media_clip("c", 0, 1, "m"),
       {err("Clip c on video track \"V1\" has no picture.", "c")}},
      {"image needs no picture flag nor range", TrackKind::video, still, past_end, {}},
  };
  for (const auto& c : cases) {
    Project p = empty_project();
    p.media.push_back(c.item);
    // The name stays V1 for audio tracks too, which is why expected messages speak of audio track
    // "V1".
    Track t = track_of("t", "V1", c.kind, {c.clip});
    if (c.kind == TrackKind::audio) {
      p.audioTracks.push_back(t);
    } else {
      p.videoTracks.push_back(t);
    }
    EXPECT_EQ(project_validator::validate(p), c.expected) << c.name;
  }
}

// The clip starts 3 s before its source and plays 5 s from an item of 1 s, but with no usable
// frame length there is no slack to measure against, so only the rate is reported.
TEST(ProjectValidator, BrokenFrameRateSkipsSourceRange) {
  Project p = empty_project();
  p.settings.frameRate = FrameRate{0, 1};
  p.media.push_back(media("m", 1));
  Clip c = media_clip("c", 0, 5, "m");
  c.sourceStart = secs(-3);
  p.videoTracks.push_back(track_of("v", "V1", TrackKind::video, {c}));
  EXPECT_EQ(project_validator::validate(p), std::vector{err("Frame rate must be positive.")});
}

// Speed, source start, duration and position are all at extremes. If the sums wrapped round to
// negative values, the clip would seem to end inside its 1 s item and the first finding would be a
// different one.
TEST(ProjectValidator, HugeNumbersDoNotOverflow) {
  Project p = empty_project();
  p.media.push_back(media("m", 1));
  Clip c = media_clip("c", 0, 1, "m");
  c.speed = 1e300;
  c.sourceStart = Time{std::numeric_limits<std::int64_t>::max()};
  c.duration = Time{std::numeric_limits<std::int64_t>::max()};
  c.start = Time{std::numeric_limits<std::int64_t>::max()};
  Clip d = media_clip("d", 0, 1, "m");
  p.videoTracks.push_back(track_of("v", "V1", TrackKind::video, {c, d}));
  auto issues = project_validator::validate(p);
  ASSERT_FALSE(issues.empty());
  // Only the first finding is compared; clip d starts at 0, before c, so an order error follows
  // it.
  EXPECT_EQ(issues[0], err("Clip c runs past the end of m.mov.", "c"));
}

// Both clips lack media, so each is an error on an audio track. Transition d gives no warning
// since it is a dissolve, while the wipe does, and it comes after the clip errors.
TEST(ProjectValidator, AudioTrackRules) {
  Project p = empty_project();
  Track a = track_of("a", "Music", TrackKind::audio, {clip_of("t", 0, 1), clip_of("u", 1, 1)});
  a.transitions = {transition("d", "t", "u", 0.5), transition("w", std::nullopt, "t", 0.5, TransitionType::wipe)};
  p.audioTracks.push_back(a);
  EXPECT_EQ(project_validator::validate(p),
            (std::vector{err("Audio track \"Music\" holds a non-media clip t.", "t"),
                         err("Audio track \"Music\" holds a non-media clip u.", "u"),
                         warn("Audio transitions are always crossfades; wipe plays as one.", "w")}));
}

// Clip a ends at 1 s and b starts at 2 s, so t2 joins clips that don't meet. t1 has two unknown
// clips and gives its error twice. t3 leaves a second time and t4 enters b a second time, each
// after its own error about an unknown clip.
TEST(ProjectValidator, TransitionRules) {
  Project p = empty_project();
  Track v = track_of("v", "V1", TrackKind::video, {clip_of("a", 0, 1), clip_of("b", 2, 1)});
  Transition empty = transition("t0", std::nullopt, std::nullopt, 0.5);
  empty.duration = Time{0};
  v.transitions = {empty, transition("t1", "x", "y", 0.5), transition("t2", "a", "b", 0.5),
                   transition("t3", "a", "x", 0.5), transition("t4", "q", "b", 0.5)};
  Track w = track_of("w", "V2", TrackKind::video, {clip_of("c", 0, 1)});
  w.transitions = {transition("t5", "a", std::nullopt, 0.5)};  // the same end on another track is fine
  p.videoTracks = {v, w};
  const std::string off = " refers to a clip that isn't on \"V1\".";
  EXPECT_EQ(project_validator::validate(p),
            (std::vector{err("Transition t0 has no duration.", "t0"),
                         err("Transition t0 isn't attached to a clip.", "t0"), err("Transition t1" + off, "t1"),
                         err("Transition t1" + off, "t1"), err("Transition t2 joins clips that don't meet.", "t2"),
                         err("Transition t3" + off, "t3"), err("Clip a has two transitions at its end.", "t3"),
                         err("Transition t4" + off, "t4"), err("Clip b has two transitions at its start.", "t4"),
                         err("Transition t5 refers to a clip that isn't on \"V2\".", "t5")}));
}

// v1 lies on a video track, so it is refused as a sound for t1 and again for t3, which also gets
// the error for using it twice. Group alpha is reported before zeta although the clip in zeta
// comes first on the track.
TEST(ProjectValidator, SoundsAndLinkGroupsComeAfterTracks) {
  Project p = empty_project();
  p.media.push_back(media("m"));
  Clip v1 = clip_of("v1", 0, 1);
  Clip v2 = clip_of("v2", 1, 1);
  v1.linkGroup = "zeta";
  v2.linkGroup = "alpha";
  Track v = track_of("v", "V1", TrackKind::video, {v1, v2});
  Transition t1 = transition("t1", "v1", "v2", 0.5);
  t1.soundClipID = "v1";
  v.transitions = {t1};
  Clip s = media_clip("s", 0, 1, "m");
  Clip s2 = media_clip("s2", 1, 1, "m");
  Track a = track_of("a", "A1", TrackKind::audio, {s, s2});
  Transition t2 = transition("t2", "s", "s2", 0.5);
  t2.soundClipID = "s";
  Transition t3 = t2;
  t3.id = "t3";
  t3.fromClipID = std::nullopt;
  t3.toClipID = "s";
  t3.soundClipID = "v1";
  a.transitions = {t2, t3};
  p.videoTracks = {v};
  p.audioTracks = {a};
  EXPECT_EQ(project_validator::validate(p),
            (std::vector{err("Transition t1's sound v1 isn't a clip on an audio track.", "t1"),
                         err("Transition t3's sound v1 isn't a clip on an audio track.", "t3"),
                         err("Clip v1 is the sound of two transitions.", "t3"),
                         warn("Link group alpha has only one clip.", "v2"),
                         warn("Link group zeta has only one clip.", "v1")}));
}

// Against itself a project has no new warnings. The clip moved to -1 s gives an error, which
// new_warnings leaves out.
TEST(ProjectValidator, NewWarningsByObjectAndMessage) {
  Project before = empty_project();
  Clip c = clip_of("c", 0, 1);
  c.linkGroup = "g";
  before.videoTracks.push_back(track_of("v", "V1", TrackKind::video, {c}));
  EXPECT_TRUE(project_validator::new_warnings(project_validator::validate(before), before).empty());

  Project after = before;
  after.videoTracks[0].clips[0].id = "d";  // the same message about another object is new
  after.videoTracks[0].clips[0].start = secs(-1);
  Clip e = clip_of("e", 2, 1);
  e.linkGroup = "h";
  after.videoTracks[0].clips.push_back(e);
  EXPECT_EQ(project_validator::new_warnings(project_validator::validate(after), before),
            (std::vector<std::string>{"Link group g has only one clip.", "Link group h has only one clip."}));
}

TEST(ValidationIssue, JsonLeavesOutAbsentObject) {
  EXPECT_EQ(to_compact(issues_to_json({err("a"), warn("b", "x")})),
            R"([{"message":"a","severity":"error"},{"message":"b","objectID":"x","severity":"warning"}])");
}

}  // namespace
}  // namespace corvelin

namespace corvelin {
namespace {

// V1 has an overlap, since a ends at 3 s and b starts at 2 s, and V2 plays 5 s of a 4 s item. Both
// thus have findings to take over, while A1 has none.
TEST(ProjectValidator, FindingsOfSharedTracksAreTakenOverOnlyWhenTheirInputsAreTheSame) {
  Project earlier = empty_project();
  earlier.media = {media("m", 4), media("n", 10)};
  earlier.videoTracks.push_back(
      track_of("v1", "V1", TrackKind::video, {media_clip("a", 0, 3, "m"), media_clip("b", 2, 2, "n")}));
  earlier.videoTracks.push_back(track_of("v2", "V2", TrackKind::video, {media_clip("c", 0, 5, "m")}));
  earlier.audioTracks.push_back(track_of("a1", "A1", TrackKind::audio, {media_clip("d", 0, 1, "n")}));
  const project_validator::Findings found = project_validator::validate_findings(earlier);
  ASSERT_EQ(found.issues, project_validator::validate(earlier));
  ASSERT_EQ(found.tracks.size(), 3u);

  using Edit = void (*)(Project&);
  struct Case {
    const char* name;
    Edit edit;
    int shared;  // tracks the later project shares with the earlier one
  };
  // At 1 frame per second the slack grows to 1 s, so clip c's 5 s fit the 4 s item and its old
  // error must go. Removing the first track moves V2's finding from position 1 to 0, and the
  // duplicate id puts a new error ahead of the copied ones.
  const Case cases[] = {
      {"nothing", [](Project&) {}, 3},
      {"one track mended", [](Project& p) { p.videoTracks[0].clips[1].start = secs(3); }, 2},
      {"one track broken", [](Project& p) { p.audioTracks[0].clips[0].start = secs(-1); }, 2},
      {"media made shorter", [](Project& p) { p.media[0].duration = secs(1); }, 3},
      {"media removed", [](Project& p) { p.media.pop_back(); }, 3},
      {"frame rate",
       [](Project& p) {
         p.settings.frameRate = FrameRate{1, 1};
       },
       3},
      {"a track added first", [](Project& p) { p.videoTracks.insert(p.videoTracks.begin(), Track{}); }, 3},
      {"a track removed", [](Project& p) { p.videoTracks.erase(p.videoTracks.begin()); }, 2},
      {"a clip with a duplicate id", [](Project& p) { p.audioTracks[0].clips[0].id = "a"; }, 2},
  };
  for (const Case& c : cases) {
    Project later = earlier;
    c.edit(later);
    const project_validator::Findings again = project_validator::validate_findings(later, &earlier, &found);
    EXPECT_EQ(again.issues, project_validator::validate(later)) << c.name;
    // The same findings as a fresh check: findings taken over for a shared track after the media or the
    // frame rate changed would be stale here.
    int shared = 0;
    // Counts tracks at the same address in both runs. Without this the comparison above could pass
    // with no track ever shared, and so with nothing taken over.
    for (const auto& part : again.tracks)
      for (const auto& before : found.tracks) shared += part.track == before.track ? 1 : 0;
    EXPECT_EQ(shared, c.shared) << c.name;
  }
}

}  // namespace
}  // namespace corvelin
