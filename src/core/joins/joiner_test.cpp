/*
 * Checks when neighbouring clips may become one and what the tracks look like afterwards. The
 * tests build small timelines, make a joiner from them and call `pair`, which tries two clips
 * without changing anything, or `join`, which takes the linked partners along. Outcomes are read
 * from the returned result, or from the project once `write` has put the tracks back. Refusals are
 * compared by their full text, so rewording a reason in the joiner means changing it here as well.
 * Because `create` copies the tracks, a change to the project needs a new joiner to be seen.
 */
#include "core/joins/joiner.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Gives "joined" on success, so one string column in a case table can hold both outcomes, and a
// failed comparison prints the reason itself.
std::string refusal_of(const Result<ThroughEditsJoin, JoinerRefusal>& r) { return r ? "joined" : r.error().reason; }

// The same for `pair`, whose success value is a clip instead of a join.
std::string refusal_of(const Result<Clip, JoinerRefusal>& r) { return r ? "joined" : r.error().reason; }

TEST(Joiner, ToleranceIsHalfAFrame) {
  Project p = timeline({});
  // The expected value is half of a 23'520'000 flick frame, which is a thirtieth of a second at
  // 705'600'000 flicks a second.
  EXPECT_EQ(Joiner::create(p).tolerance(), Time{11'760'000});
  p.settings.frameRate = FrameRate{30000, 1001};
  // 1001/30000 of a second is 23'543'520 flicks, so half a frame is a whole number here too and
  // the comparison can be exact.
  EXPECT_EQ(Joiner::create(p).tolerance(), Time{11'771'760});
  // A zero or negative rate has no usable frame length; the joiner must still be made, with a
  // tolerance of 0.
  for (FrameRate broken : {FrameRate{0, 0}, FrameRate{0, 1}, FrameRate{30, -1}}) {
    p.settings.frameRate = broken;
    EXPECT_EQ(Joiner::create(p).tolerance(), Time{0});
  }
}

TEST(Joiner, MediaStartWithinHalfAFrameJoinsKeepingTheFirstPiece) {
  // Exactly half a frame, early and late: the tolerance includes its own limit.
  for (std::int64_t off : {-11'760'000, 11'760'000}) {
    Clip b = straight_piece("b", 2, 3);
    // Moves only the media, not the clip: b still starts at 2 s on the timeline.
    b.sourceStart += Time{off};
    Project p = timeline({video("v1", "Camera", RippleMode::cut, {straight_piece("a", 0, 2), b})});
    Joiner joiner = Joiner::create(p);
    auto joined = joiner.join(0, 0);
    ASSERT_TRUE(joined) << joined.error().reason;
    EXPECT_EQ(*joined, (ThroughEditsJoin{{{"v1", "a", "b"}}, sec(2)}));
    // `write` can be called only on an rvalue and uses the joiner up, hence the move; the joined
    // track is then read from the project.
    std::move(joiner).write(p);
    ASSERT_EQ(p.videoTracks[0].clips.size(), 1u);
    const Clip& j = p.videoTracks[0].clips[0];
    EXPECT_EQ(j.id, "a");
    EXPECT_EQ(j.sourceStart, Time{0});
    // 2 s of a plus 3 s of b. The half-frame jump in the media is dropped, not added to the
    // length.
    EXPECT_EQ(j.duration, sec(5));
  }
}

TEST(Joiner, TransitionsAtTheCut) {
  // p 0-3, a 3-6, b 6-9, n 9-12, all straight on; a and b are the pair.
  struct Case {
    // Printed when a case fails, to tell which row it was.
    const char* name;
    Transition transition;
    std::string result;
  };
  // Clips last 3 s. A transition on one clip alone plays its whole length there, so 4 s into a is
  // too long. One between two clips lies half on each: 4 s between p and a takes 2 s of a and
  // joins, while 7 s takes 3.5 s and is refused. Any transition leaving a counts as being at its
  // end, even one that leads to n.
  const std::vector<Case> cases = {
      {"on the cut", transition("tr_1", "a", "b"),
       "there's a dissolve (tr_1) on the cut; remove it first if it should go"},
      {"at a's end", transition("tr_1", "a", std::nullopt, 1, TransitionType::wipe),
       "a has a wipe (tr_1) at its end; remove it first if it should go"},
      {"from a to another clip", transition("tr_1", "a", "n"),
       "a has a dissolve (tr_1) at its end; remove it first if it should go"},
      {"at b's start", transition("tr_1", std::nullopt, "b"),
       "b has a dissolve (tr_1) at its start; remove it first if it should go"},
      {"into a, longer than a", transition("tr_1", std::nullopt, "a", 4),
       "the dissolve (tr_1) into a is longer than a, so it would play on past the cut"},
      {"between p and a reaches half its length", transition("tr_1", "p", "a", 4), "joined"},
      {"between p and a, half longer than a", transition("tr_1", "p", "a", 7),
       "the dissolve (tr_1) into a is longer than a, so it would play on past the cut"},
      {"out of b, longer than b", transition("tr_1", "b", std::nullopt, 4),
       "the dissolve (tr_1) out of b is longer than b, so it would reach back past the cut"},
      {"between b and n", transition("tr_1", "b", "n", 4), "joined"},
      {"naming neither clip", transition("tr_1", std::nullopt, std::nullopt, 10), "joined"},
  };
  for (const Case& c : cases) {
    Project p = timeline({video(
        "v1", "Camera", RippleMode::cut,
        {straight_piece("p", 0, 3), straight_piece("a", 3, 3), straight_piece("b", 6, 3), straight_piece("n", 9, 3)})});
    // Set before the joiner is made, since transitions are indexed at that moment.
    p.videoTracks[0].transitions = {c.transition};
    Joiner joiner = Joiner::create(p);
    // Position 1 is a, so the pair is a and b, with p and n as outer neighbours.
    EXPECT_EQ(refusal_of(joiner.join(0, 1)), c.result) << c.name;
  }
}

TEST(Joiner, TransitionSoundsAndRewiring) {
  // The ends x and y are no clips of this timeline, so this transition can affect the join only
  // through its sound.
  Transition sounding = transition("tr_s", "x", "y");
  Project p = timeline({video("v1", "Camera", RippleMode::cut,
                              {straight_piece("a", 0, 2), straight_piece("b", 2, 2), straight_piece("c", 4, 2)}),
                        video("v2", "Other", RippleMode::cut)});
  p.videoTracks[1].transitions = {sounding};

  // The transition lies on the other track, which shows that sounds are looked up across tracks.
  p.videoTracks[1].transitions[0].soundClipID = "b";
  EXPECT_EQ(refusal_of(Joiner::create(p).join(0, 0)), "b is the sound of transition tr_s, which would lose it");

  // Being a transition's sound doesn't stop the first clip; a transition out of the removed clip now
  // leaves the joined one.
  p.videoTracks[1].transitions[0].soundClipID = "a";
  p.videoTracks[0].transitions = {transition("tr_1", "b", "c", 1)};
  Joiner joiner = Joiner::create(p);
  // The join empties b's position, so the transition from b to c has to be given a new starting
  // clip.
  ASSERT_TRUE(joiner.join(0, 0));
  // The rewired transition now stands between the joined clip and c, so it refuses the next join.
  EXPECT_EQ(refusal_of(joiner.join(0, 0)), "there's a dissolve (tr_1) on the cut; remove it first if it should go");
  std::move(joiner).write(p);
  EXPECT_EQ(spans(p.videoTracks[0]), "a 0-4, c 4-6");
  // The new starting clip is in the written project too, and the refused second join left c in
  // place.
  EXPECT_EQ(p.videoTracks[0].transitions[0].fromClipID, "a");
}

TEST(Joiner, FadesAtTheCut) {
  struct Case {
    const char* name;
    std::function<void(Clip&, Clip&)> change;
    std::string result;
  };
  // Creates the sound settings when the clip has none, so a case can set a fade directly.
  const auto sound = [](Clip& c) -> AudioProperties& {
    if (!c.audio) c.audio = AudioProperties{};
    return *c.audio;
  };
  // Both clips last 3 s: a 4 s fade at an outer end would cross the cut, while 1 s in and 2 s out
  // stay within their own clips.
  const std::vector<Case> cases = {
      {"a fades out", [&](Clip& a, Clip&) { sound(a).fadeOut = sec(0.5); }, "a fades out at the cut"},
      {"b fades in", [&](Clip&, Clip& b) { sound(b).fadeIn = sec(0.5); }, "b fades in at the cut"},
      {"a's fade-in outlasts it", [&](Clip& a, Clip&) { sound(a).fadeIn = sec(4); },
       "a fades in for longer than it lasts, so the fade would carry on past the cut"},
      {"b's fade-out outlasts it", [&](Clip&, Clip& b) { sound(b).fadeOut = sec(4); },
       "b fades out for longer than it lasts, so the fade would reach back past the cut"},
      {"outer fades",
       [&](Clip& a, Clip& b) {
         sound(a).fadeIn = sec(1);
         sound(b).fadeOut = sec(2);
       },
       "joined"},
  };
  for (const Case& c : cases) {
    Clip a = straight_piece("a", 0, 3);
    Clip b = straight_piece("b", 3, 3);
    c.change(a, b);
    const Project p = timeline({audio("a1", "Mic", RippleMode::cut, {a, b})});
    // There is no video track, so the sound track is joiner track 0.
    EXPECT_EQ(refusal_of(Joiner::create(p).pair(a, b, 0)), c.result) << c.name;
  }

  // The joined clip keeps a's fade-in and takes b's fade-out, with sound settings made for it if needed.
  Clip a = straight_piece("a", 0, 3);
  Clip b = straight_piece("b", 3, 3);
  // Only b has sound settings, so the joined clip can't simply keep a's.
  b.audio = AudioProperties{};
  b.audio->fadeOut = sec(2);
  const Project p = timeline({audio("a1", "Mic", RippleMode::cut, {a, b})});
  auto joined = Joiner::create(p).pair(a, b, 0);
  ASSERT_TRUE(joined);
  ASSERT_TRUE(joined->audio);
  EXPECT_EQ(joined->audio->fadeOut, sec(2));
  a.audio = AudioProperties{};
  a.audio->fadeIn = sec(1);
  // The project still holds a without a fade; the result has it because `pair` works from the
  // clips it is given.
  joined = Joiner::create(p).pair(a, b, 0);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->audio->fadeIn, sec(1));
  EXPECT_EQ(joined->audio->fadeOut, sec(2));
}

TEST(Joiner, JoinedClipAndItsRefusals) {
  Clip a = straight_piece("a", 0, 2);
  Clip b = straight_piece("b", 2, 2);
  // "keep" is on both clips and must come out once, with a's tags first and b's new ones after
  // them.
  a.tags = {"intro", "keep"};
  b.tags = {"keep", "wide"};
  // Only b has a pointer style, and the joined clip must still end up with one.
  b.pointer = PointerStyle{};
  b.pointer->hiddenRanges = std::vector<TimeRange>{{sec(1), sec(1)}, {sec(5), sec(1)}};
  Project p = timeline({video("v1", "Camera", RippleMode::cut, {a, b})});
  auto joined = Joiner::create(p).pair(a, b, 0);
  ASSERT_TRUE(joined) << joined.error().reason;
  EXPECT_EQ(joined->tags, (std::vector<std::string>{"intro", "keep", "wide"}));
  ASSERT_TRUE(joined->pointer);
  EXPECT_EQ(joined->pointer->hiddenRanges, (std::vector<TimeRange>{{sec(1), sec(1)}, {sec(5), sec(1)}}));

  // a's hidden stretches merged with b's, which are not moved.
  a.pointer = PointerStyle{};
  // a's 1.5-2.5 s overlaps b's 1-2 s, so they become one stretch from 1 s lasting 1.5 s; b's
  // stretch at 5 s touches neither and stays apart.
  a.pointer->hiddenRanges = std::vector<TimeRange>{{sec(1.5), sec(1)}};
  joined = Joiner::create(p).pair(a, b, 0);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->pointer->hiddenRanges, (std::vector<TimeRange>{{sec(1), sec(1.5)}, {sec(5), sec(1)}}));

  b.video = VideoProperties{};
  // a has no video settings at all, so this also shows that missing settings are compared with set
  // ones.
  b.video->opacity = 0.5;
  EXPECT_EQ(refusal_of(Joiner::create(p).pair(a, b, 0)), "a and b have different settings (opacity)");
  // Taken off again so that the later refusals come from the lock and the file length.
  b.video.reset();

  p.videoTracks[0].locked = true;
  const auto locked = Joiner::create(p).pair(a, b, 0);
  ASSERT_FALSE(locked);
  // The flag lets a caller tell a lock from the other reasons without reading the text.
  EXPECT_EQ(locked.error(), (JoinerRefusal{"track \"Camera\" is locked", true}));
  p.videoTracks[0].locked = false;

  // Pieces of a file too short for them: the joined clip is checked against the file.
  p.media[0].duration = sec(1);
  // The joined clip would play 4 s of a 1 s file. The message names a because the joined clip
  // keeps its id.
  EXPECT_EQ(refusal_of(Joiner::create(p).pair(a, b, 0)), "joined, a would run past the end of its file");
}

TEST(Joiner, LinkedPiecesJoinAllOrNothing) {
  struct Case {
    const char* name;
    std::vector<Clip> mic;
    bool mic_locked;
    std::string result;
  };
  // 10 ms late is less than half a frame, yet refused: the tolerance is for media starts, not for
  // where partners meet the cut.
  Clip late = straight_piece("sb", 2.01, 2, "G2");
  Clip short_ender = straight_piece("sa", 0, 1.99, "G1");
  // Placed right but playing another file, so it gets as far as the pair check and fails there.
  Clip other_file = straight_piece("sb", 2, 2, "G2");
  other_file.content = ClipContent::media("med_b");
  // G1 is a's link group and G2 is b's. A partner in G1 has to end at the cut and one in G2 has to
  // start there, next to each other on their track. Leaving out a group, moving an edge or putting
  // sx in between breaks one of these conditions at a time.
  const std::vector<Case> cases = {
      {"partners join", {straight_piece("sa", 0, 2, "G1"), straight_piece("sb", 2, 2, "G2")}, false, "joined"},
      {"starter late",
       {straight_piece("sa", 0, 2, "G1"), late},
       false,
       "sb on \"Mic\", linked to b, starts at 00:02.010, not at the cut at 00:02.000"},
      {"ender early",
       {short_ender, straight_piece("sb", 2, 2, "G2")},
       false,
       "sa on \"Mic\", linked to a, ends at 00:01.990, not at the cut at 00:02.000"},
      {"no starter after the ender",
       {straight_piece("sa", 0, 2, "G1"), straight_piece("sb", 2, 2)},
       false,
       "sa on \"Mic\" is linked to a, but nothing linked to b comes after it"},
      {"no ender before the starter",
       {straight_piece("sa", 0, 2), straight_piece("sb", 2, 2, "G2")},
       false,
       "sb on \"Mic\" is linked to b, but nothing linked to a comes before it"},
      {"two starters",
       {straight_piece("sa", 0, 2, "G1"), straight_piece("sb", 2, 2, "G2"), straight_piece("sc", 2, 1, "G2")},
       false,
       "two clips linked to b start at the cut on \"Mic\""},
      {"starter not next",
       {straight_piece("sa", 0, 2, "G1"), straight_piece("sx", 2, 1), straight_piece("sb", 2, 2, "G2")},
       false,
       "sb on \"Mic\" doesn't come straight after sa"},
      {"partners refuse",
       {straight_piece("sa", 0, 2, "G1"), other_file},
       false,
       "the linked clips on \"Mic\" can't join: sa and sb play different files"},
      {"partner track locked",
       {straight_piece("sa", 0, 2, "G1"), straight_piece("sb", 2, 2, "G2")},
       true,
       "the linked clips on \"Mic\" can't join: track \"Mic\" is locked"},
  };
  for (const Case& c : cases) {
    Project p = timeline(
        {video("v1", "Camera", RippleMode::cut, {straight_piece("a", 0, 2, "G1"), straight_piece("b", 2, 2, "G2")}),
         audio("a1", "Mic", RippleMode::cut, c.mic)});
    p.audioTracks[0].locked = c.mic_locked;
    // Kept to show that a refusal on the sound track leaves the picture track unjoined as well.
    const Project before = p;
    Joiner joiner = Joiner::create(p);
    const auto joined = joiner.join(0, 0);
    EXPECT_EQ(refusal_of(joined), c.result) << c.name;
    if (!joined) {
      // A lock on the partner's track has to reach the caller through the longer message, and no
      // other refusal may set the flag.
      EXPECT_EQ(joined.error().locked, c.mic_locked) << c.name;
      std::move(joiner).write(p);
      EXPECT_EQ(p, before) << c.name;
    }
  }
}

TEST(Joiner, PartnerPairsComeInTrackOrder) {
  // Started from the sound track, the picture pair still comes first.
  Project p = timeline(
      {video("v1", "Camera", RippleMode::cut, {straight_piece("a", 0, 2, "G1"), straight_piece("b", 2, 2, "G2")}),
       audio("a1", "Mic", RippleMode::cut, {straight_piece("sa", 0, 2, "G1"), straight_piece("sb", 2, 2, "G2")})});
  Joiner joiner = Joiner::create(p);
  // With one video track, joiner track 1 is the sound track.
  const auto joined = joiner.join(1, 0);
  ASSERT_TRUE(joined) << joined.error().reason;
  EXPECT_EQ(*joined, (ThroughEditsJoin{{{"v1", "a", "b"}, {"a1", "sa", "sb"}}, sec(2)}));
  std::move(joiner).write(p);
  EXPECT_EQ(spans(p.videoTracks[0]), "a 0-4");
  EXPECT_EQ(spans(p.audioTracks[0]), "sa 0-4");
}

TEST(Joiner, OneLinkGroupOnBothSides) {
  // All four pieces share one group, so the group can't tell which side of the cut a clip belongs
  // to; where it meets the cut has to.
  const auto project = [](Clip extra) {
    return timeline(
        {video("v1", "Camera", RippleMode::cut, {straight_piece("a", 0, 2, "G"), straight_piece("b", 2, 2, "G")}),
         audio("a1", "Mic", RippleMode::cut, {straight_piece("sa", 0, 2, "G"), straight_piece("sb", 2, 2, "G")}),
         audio("a2", "Room", RippleMode::cut, {std::move(extra)})});
  };
  Project p = project(straight_piece("x", 10, 1));
  Joiner joiner = Joiner::create(p);
  const auto joined = joiner.join(0, 0);
  ASSERT_TRUE(joined) << joined.error().reason;
  // The unlinked x adds no pair: one for the picture and one for the sound.
  EXPECT_EQ(joined->clips.size(), 2u);

  // Once in the group, x at 10 s neither ends nor starts at 2 s, and that alone refuses the whole
  // join.
  p = project(straight_piece("x", 10, 1, "G"));
  EXPECT_EQ(refusal_of(Joiner::create(p).join(0, 0)), "x on \"Room\" is linked to them but doesn't meet the cut");
}

TEST(Joiner, LaterJoinsSeeTheGroupsAsTheyNowStand) {
  // Three linked pieces on each track: after the first join the kept pieces meet the third ones.
  Project p = timeline(
      {video("v1", "Camera", RippleMode::cut,
             {straight_piece("a", 0, 2, "G1"), straight_piece("b", 2, 2, "G2"), straight_piece("c", 4, 2, "G3")}),
       audio("a1", "Mic", RippleMode::cut,
             {straight_piece("sa", 0, 2, "G1"), straight_piece("sb", 2, 2, "G2"), straight_piece("sc", 4, 2, "G3")})});
  Joiner joiner = Joiner::create(p);
  ASSERT_TRUE(joiner.join(0, 0));
  // b's position 1 is empty now and stepped over, while c keeps position 2.
  EXPECT_EQ(joiner.next(0, 0), 2u);
  // The same position again: a and sa now last until 4 s, where c and sc start, and the groups
  // must no longer list b and sb.
  const auto second = joiner.join(0, 0);
  ASSERT_TRUE(second) << second.error().reason;
  EXPECT_EQ(*second, (ThroughEditsJoin{{{"v1", "a", "c"}, {"a1", "sa", "sc"}}, sec(4)}));
  EXPECT_EQ(joiner.next(0, 0), Joiner::npos);
  // Writing drops the two emptied positions on each track.
  std::move(joiner).write(p);
  EXPECT_EQ(spans(p.videoTracks[0]), "a 0-6");
  EXPECT_EQ(spans(p.audioTracks[0]), "sa 0-6");
}

}  // namespace
}  // namespace corvelin
