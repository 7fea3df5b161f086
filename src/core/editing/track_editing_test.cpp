/*
 * Checks the track primitives on small hand-built tracks, comparing the resulting layout as text
 * such as "a 0-3, b 2-6" along with media starts, fades, link groups and transitions. The tests go
 * from single clips to whole tracks, then transitions, ordering and extreme numbers. Identifiers
 * for new pieces come from an EditContext, so expectations read them back from the result or from
 * created_ids instead of spelling them out. Where one context serves several cases in a test, its
 * records accumulate, and counts are taken relative to a saved size.
 */
#include "core/editing/track_editing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Replaces whatever audio settings the clip had with default ones before setting the two fades,
// given in seconds.
Clip with_fades(Clip c, double in, double out) {
  c.audio = AudioProperties{};
  c.audio->fadeIn = sec(in);
  c.audio->fadeOut = sec(out);
  return c;
}

TEST(ClipHead, SourceAdvanceFollowsSpeedOnTheSampleGrid) {
  struct Case {
    double speed;
    bool frozen;
    Time move;
    // The expected change of sourceStart, a whole number of 14,700-flick samples.
    Time advance;
  };
  // The last row moves by one second and one flick: at speed 1.5 that is just over 72,000 samples,
  // and the excess rounds away. The negative rows lengthen the head, so the media starts earlier.
  const Case cases[] = {
      {1, false, sec(1), sec(1)},
      {2, false, sec(1), sec(2)},
      {0.5, false, sec(-1), sec(-0.5)},
      {1, true, sec(1), Time{0}},
      // 1 flick at speed 1 is 0.068 samples: no advance; 7,350 flicks is half a sample: one whole.
      {1, false, Time{1}, Time{0}},
      {1, false, Time{7'350}, Time{14'700}},
      {1, false, Time{-7'350}, Time{-14'700}},
      {1.5, false, Time{705'600'001}, Time{72'000 * 14'700}},
  };
  for (const Case& c : cases) {
    // The clip runs from 10 s to 20 s, which leaves room for moves in both directions.
    Clip clip = media_clip("a", 10, 10);
    clip.speed = c.speed;
    clip.freezeFrame = c.frozen;
    clip.sourceStart = sec(3);
    clip_move_head(clip, clip.start + c.move);
    EXPECT_EQ(clip.sourceStart - sec(3), c.advance) << c.speed << " " << c.move.flicks;
    EXPECT_EQ(end_of(clip), sec(20)) << "the end stays";
    // The same move is repeated as a ripple on a fresh clip. Media start and duration must match
    // the head move; only the start differs.
    Clip rippled = media_clip("a", 10, 10);
    rippled.speed = c.speed;
    rippled.freezeFrame = c.frozen;
    rippled.sourceStart = sec(3);
    clip_ripple_head(rippled, c.move);
    EXPECT_EQ(rippled.sourceStart, clip.sourceStart);
    EXPECT_EQ(rippled.start, sec(10)) << "ripple_head keeps the start";
    EXPECT_EQ(rippled.duration, clip.duration);
  }
}

TEST(ClipHead, KeyframesKeepTheirPlaceAndFadesAreClamped) {
  Clip clip = with_fades(media_clip("a", 0, 4), 3, 3);
  // Times count from the clip's start, so the 2 s head move turns 0.5, 1 and 3 s into -1.5, -1 and
  // 1 s before pruning.
  clip.keyframes["video.opacity"] = {Keyframe{sec(0.5), ParamValue::number(0)},
                                     Keyframe{sec(1), ParamValue::number(0.5)},
                                     Keyframe{sec(3), ParamValue::number(1)}};
  clip_move_head(clip, sec(2));
  // The clip is 2 s long after the move, and both 3 s fades are cut to that length.
  EXPECT_EQ(clip.audio->fadeIn, sec(2));
  EXPECT_EQ(clip.audio->fadeOut, sec(2));
  // 0.5 s was dropped (the 1 s keyframe, now at -1, is the last one before the start); 3 s is now 1 s.
  const auto& lane = clip.keyframes.at("video.opacity");
  // The keyframe at -1 s survives although it lies before the clip's start.
  ASSERT_EQ(lane.size(), 2u);
  EXPECT_EQ(lane[0].time, sec(-1));
  EXPECT_EQ(lane[1].time, sec(1));
}

TEST(ClipSplit, PiecesOfFadesTextAnimationsAndEdges) {
  // The cut at 0.5 s falls inside the 1 s fade-in, so the first piece can hold only half of it.
  // The second piece is 2.5 s long and keeps its whole fade-out.
  Clip faded = with_fades(media_clip("a", 0, 3), 1, 1);
  auto pieces = clip_split_at(faded, sec(0.5), "b");
  ASSERT_TRUE(pieces);
  EXPECT_EQ(pieces->first.audio->fadeIn, sec(0.5));
  EXPECT_EQ(pieces->first.audio->fadeOut, Time{0});
  EXPECT_EQ(pieces->second.audio->fadeIn, Time{0});
  EXPECT_EQ(pieces->second.audio->fadeOut, sec(1));
  EXPECT_EQ(pieces->second.id, "b");

  EXPECT_FALSE(clip_split_at(faded, sec(0), "b")) << "a clip's start is no cut";
  EXPECT_FALSE(clip_split_at(faded, sec(3), "b")) << "nor its end";

  // With a preset, the sides facing the cut get an explicit "none", while the outer entrance and
  // exit keep "fade".
  Clip titled = text_clip("t", 0, 4);
  std::get<TextContent>(titled.content.value).preset = "lowerThird";
  std::get<TextContent>(titled.content.value).animationIn = "fade";
  std::get<TextContent>(titled.content.value).animationOut = "fade";
  auto titled_pieces = clip_split_at(titled, sec(2), "t2");
  ASSERT_TRUE(titled_pieces);
  const auto& first = std::get<TextContent>(titled_pieces->first.content.value);
  const auto& second = std::get<TextContent>(titled_pieces->second.content.value);
  EXPECT_EQ(first.animationIn, "fade");
  EXPECT_EQ(first.animationOut, "none");
  EXPECT_EQ(second.animationIn, "none");
  EXPECT_EQ(second.animationOut, "fade");

  // Without a preset, the sides facing the cut are unset instead, even though an exit animation
  // had been given.
  Clip plain = text_clip("p", 0, 4);
  std::get<TextContent>(plain.content.value).animationOut = "fade";
  auto plain_pieces = clip_split_at(plain, sec(2), "p2");
  EXPECT_EQ(std::get<TextContent>(plain_pieces->first.content.value).animationOut, std::nullopt);
  EXPECT_EQ(std::get<TextContent>(plain_pieces->second.content.value).animationIn, std::nullopt);
}

TEST(TrackSplit, SplitsTheFirstClipAroundTheTimeOnly) {
  EditContext context = EditContext::seeded(7);
  // Both clips contain 3 s, but only the first in the list is cut, and its later piece sits
  // directly after it, ahead of b.
  Track t = video("v", "V", RippleMode::cut, {media_clip("a", 0, 4), media_clip("b", 2, 4)});
  // No clip x is on the track; splitting renames by identifier and does not check that a
  // transition's other side exists.
  t.transitions = {transition("out", "a", "x"), transition("in", "x", "a")};
  auto made = track_split(t, sec(3), context);
  ASSERT_TRUE(made);
  EXPECT_EQ(spans(t), "a 0-3, " + *made + " 3-4, b 2-6");
  EXPECT_EQ(context.created_ids, std::vector<std::string>{*made});
  EXPECT_EQ(context.split_sources.at(*made), "a");
  EXPECT_EQ(t.transitions[0].fromClipID, *made) << "what left the clip now leaves the later piece";
  EXPECT_EQ(t.transitions[1].toClipID, "a") << "what entered it still enters the first";

  // By now the clips end at 3, 4 and 6 s, so 6 s touches b's end and lies inside nothing.
  EXPECT_FALSE(track_split(t, sec(6), context)) << "only an end there";
  EXPECT_FALSE(track_split(t, sec(0), context)) << "only a start there";
}

TEST(TrackSplit, LinkedPartnersCutTogetherShareOneNewGroup) {
  EditContext context = EditContext::seeded(1);
  // The partners sit on separate tracks and are split by separate calls; the shared context is
  // what gives both later pieces the same group.
  Track v = video("v", "V", RippleMode::cut, {linked(media_clip("a", 0, 10), "lnk_1")});
  Track a = audio("a", "A", RippleMode::cut, {linked(media_clip("s", 0, 10), "lnk_1")});
  track_split(v, sec(4), context);
  track_split(a, sec(4), context);
  EXPECT_EQ(v.clips[0].linkGroup, "lnk_1");
  ASSERT_TRUE(v.clips[1].linkGroup);
  EXPECT_NE(*v.clips[1].linkGroup, "lnk_1");
  EXPECT_EQ(v.clips[1].linkGroup, a.clips[1].linkGroup);
  // This cuts the piece running from 4 s to 10 s, so the third clip on the track is the newest
  // one.
  track_split(v, sec(6), context);
  EXPECT_NE(v.clips[2].linkGroup, v.clips[1].linkGroup) << "another time, another group";
}

TEST(TrackClear, CutsAtTheRangeEdges) {
  EditContext context = EditContext::seeded(3);
  // A range inside one clip: head keeps the identifier, the tail is a new clip that transitions now
  // leave from.
  Track inside = video("v", "V", RippleMode::cut, {with_fades(media_clip("a", 0, 10), 1, 1)});
  inside.transitions = {transition("t", "a", "z")};
  // The range covers 4 s to 6 s, strictly inside the clip, so a head and a tail both remain.
  track_clear(inside, {sec(4), sec(2)}, context);
  ASSERT_EQ(inside.clips.size(), 2u);
  const std::string tail = inside.clips[1].id;
  EXPECT_EQ(spans(inside), "a 0-4, " + tail + " 6-10");
  // The tail's head moved from 0 to 6 s at normal speed, and the media moved on by as much.
  EXPECT_EQ(inside.clips[1].sourceStart, sec(6));
  EXPECT_EQ(inside.clips[0].audio->fadeOut, Time{0});
  EXPECT_EQ(inside.clips[1].audio->fadeIn, Time{0});
  EXPECT_EQ(context.created_ids.back(), tail);
  EXPECT_EQ(context.split_sources.at(tail), "a");
  EXPECT_EQ(inside.transitions[0].fromClipID, tail);

  // Over a clip's tail only: the head keeps its identifier, its fade-out clamped rather than zeroed.
  Track tail_only = video("v", "V", RippleMode::cut, {with_fades(media_clip("a", 0, 4), 0, 3)});
  // The range runs from 2 s to 7 s, past the clip's end at 4 s, so no tail is made.
  track_clear(tail_only, {sec(2), sec(5)}, context);
  EXPECT_EQ(spans(tail_only), "a 0-2");
  EXPECT_EQ(tail_only.clips[0].audio->fadeOut, sec(2));

  // Over a clip's head only: the tail keeps its identifier but joins the group for a cut at the end.
  Track head_only = video("v", "V", RippleMode::cut, {linked(media_clip("a", 2, 4), "lnk_h")});
  // The surviving part keeps its identifier, so the list of created ones must not grow.
  const std::size_t made_before = context.created_ids.size();
  track_clear(head_only, {sec(0), sec(3)}, context);
  EXPECT_EQ(spans(head_only), "a 3-6");
  // The context files the new group under the old group's name and the cut time in flicks, here
  // the range's end.
  EXPECT_EQ(head_only.clips[0].linkGroup, context.split_link_groups.at("lnk_h@" + std::to_string(sec(3).flicks)));
  EXPECT_EQ(context.created_ids.size(), made_before);

  // Exactly one clip's span: it goes with its transitions; neighbours touching the range stay.
  Track exact = video("v", "V", RippleMode::cut, {media_clip("a", 0, 2), media_clip("b", 2, 2), media_clip("c", 4, 2)});
  // Two of the transitions name b, one on each side, and both must go with it. The third names c
  // alone and stays.
  exact.transitions = {transition("ab", "a", "b"), transition("bc", "b", "c"), transition("c", "c", std::nullopt)};
  track_clear(exact, {sec(2), sec(2)}, context);
  EXPECT_EQ(spans(exact), "a 0-2, c 4-6");
  ASSERT_EQ(exact.transitions.size(), 1u);
  EXPECT_EQ(exact.transitions[0].id, "c");

  Track untouched = exact;
  track_clear(untouched, {sec(1), Time{0}}, context);
  EXPECT_EQ(untouched, exact) << "a range of no length does nothing";

  // Overlapping clips (which only a bad file holds): one cut in two, one inside the range going, two
  // cut in two in list order, each tail right after its head before the re-sort.
  Track stacked =
      video("v", "V", RippleMode::cut,
            {media_clip("long", 0, 10), media_clip("in", 4, 1), media_clip("over", 2, 6), media_clip("late", 12, 1)});
  // Earlier cases already added to the shared context, so the new identifiers are found by
  // position from here.
  const std::size_t before = context.created_ids.size();
  track_clear(stacked, {sec(3), sec(3)}, context);
  ASSERT_EQ(context.created_ids.size(), before + 2);
  const std::string long_tail = context.created_ids[before];
  const std::string over_tail = context.created_ids[before + 1];
  // Both tails start at 6 s, and the stable sort keeps long's ahead of over's, the order in which
  // they were cut.
  EXPECT_EQ(spans(stacked), "long 0-3, over 2-3, " + long_tail + " 6-10, " + over_tail + " 6-8, late 12-13");
}

TEST(TrackTime, CutOutOpenTimeAndFollowRemoval) {
  EditContext context = EditContext::seeded(5);
  // Clip a runs from 8 s to 14 s across the cut at 10 s to 12 s. Its tail first starts at 12 s and
  // then closes up to 10 s, while b moves from 20 s to 18 s.
  Track cut = video("v", "V", RippleMode::cut, {media_clip("a", 8, 6), media_clip("b", 20, 1)});
  track_cut_out(cut, {sec(10), sec(2)}, context);
  EXPECT_EQ(spans(cut), "a 8-10, " + cut.clips[1].id + " 10-12, b 18-19");

  // At 5 s a is cut, while b merely starts there and moves whole. Both end up at 8 s, with a's
  // later piece still first.
  Track split = video("v", "V", RippleMode::cut, {media_clip("a", 4, 2), media_clip("b", 5, 1)});
  track_open_time(split, sec(5), sec(3), true, context);
  EXPECT_EQ(spans(split), "a 4-5, " + split.clips[1].id + " 8-9, b 8-9");

  Track whole = video("v", "V", RippleMode::follow, {media_clip("a", 4, 2), media_clip("b", 5, 1)});
  // Without a split, a starts before 5 s and stays in place across the opened time.
  track_open_time(whole, sec(5), sec(3), false, context);
  EXPECT_EQ(spans(whole), "a 4-6, b 8-9");

  Clip sourced = media_clip("a", 11, 4);
  sourced.sourceStart = sec(7);
  // Clip b spans 10.5 s to 11.5 s, inside the removed 10 s to 12 s, so both its edges meet at 10
  // s. Clip a has its start pulled to 10 s and its end from 15 s to 13 s.
  Track follow = video("v", "Music", RippleMode::follow, {sourced, media_clip("b", 10.5, 1)});
  follow.transitions = {transition("t", "b", std::nullopt)};
  // The name is set so that the note can be seen to use it rather than the identifier.
  follow.clips[1].name = "Sting";
  track_follow_removal(follow, {sec(10), sec(2)}, context);
  EXPECT_EQ(spans(follow), "a 10-13");
  EXPECT_EQ(follow.clips[0].sourceStart, sec(7)) << "the media is not cut";
  EXPECT_TRUE(follow.transitions.empty());
  EXPECT_EQ(context.notes.back(), "Removed Sting from Music: it sat entirely inside the deleted time.");
}

TEST(TrackTransitions, RepairDropsBrokenOnesAndNotesThoseThatNoLongerMeet) {
  EditContext context;
  Track t = video("v", "Screen", RippleMode::cut, {media_clip("a", 0, 2), media_clip("b", 2, 2)});
  // A gap of a single flick is enough for the two clips not to meet.
  t.clips[1].start = t.clips[1].start + Time{1};
  // Covers the outcomes in turn: a missing clip is dropped without a note, a gap is dropped with
  // one, and a transition with one side or no side set holds.
  t.transitions = {transition("gone", "a", "x"), transition("apart", "a", "b", 1, TransitionType::push),
                   transition("head", std::nullopt, "b"), transition("none", std::nullopt, std::nullopt)};
  track_repair_transitions(t, context);
  ASSERT_EQ(t.transitions.size(), 2u);
  EXPECT_EQ(t.transitions[0].id, "head");
  EXPECT_EQ(t.transitions[1].id, "none");
  EXPECT_EQ(context.notes, std::vector<std::string>{"Removed a push transition on Screen: its clips no longer meet."});
}

TEST(TrackTransitions, WindowAndMiddle) {
  // The clips are 0.4 s and 0.3 s long, shorter than the 1 s transitions used below, so clamping
  // shows at a lone head or tail.
  Track t = video("v", "V", RippleMode::cut, {media_clip("a", 0, 0.4), media_clip("b", 0.4, 0.3)});
  EXPECT_EQ(transition_window(transition("t", std::nullopt, "a"), t), (TimeRange{sec(0), sec(0.4)}));
  EXPECT_EQ(transition_window(transition("t", "b", std::nullopt), t), (TimeRange{sec(0.4), sec(0.3)}));
  // Between meeting clips: full length, straddling the cut, even when both clips are shorter.
  EXPECT_EQ(transition_window(transition("t", "a", "b"), t), (TimeRange{sec(-0.1), sec(1)}));
  // The window starts at -0.1 s, and half of its 1 s length leads back to the cut at 0.4 s.
  EXPECT_EQ(transition_middle(transition("t", "a", "b"), t), sec(0.4));
  Transition odd = transition("t", "a", "b");
  odd.duration = Time{3};
  EXPECT_EQ(transition_window(odd, t), (TimeRange{sec(0.4) - Time{1}, Time{3}})) << "the odd flick after the cut";
  // With its second clip not on the track, the transition is measured as one at a's tail, limited
  // to a's 0.4 s.
  EXPECT_EQ(transition_window(transition("t", "a", "missing"), t), (TimeRange{sec(0), sec(0.4)}));
  // In this order the first clip ends at 0.7 s while the second starts at 0.
  EXPECT_EQ(transition_window(transition("t", "b", "a"), t), std::nullopt) << "clips that don't meet";
  EXPECT_EQ(transition_window(transition("t", "x", "y"), t), std::nullopt);
  EXPECT_EQ(transition_window(transition("t", "a", "b", 0), t), std::nullopt);
  EXPECT_EQ(transition_middle(transition("t", "x", std::nullopt), t), std::nullopt);
}

TEST(TrackOrder, AddAndShiftKeepStartOrder) {
  Track t = video("v", "V", RippleMode::cut, {media_clip("a", 0, 1), media_clip("b", 2, 1)});
  // c starts level with b and goes after it; d then falls between a and b.
  track_add(t, media_clip("c", 2, 1));
  track_add(t, media_clip("d", 1, 1));
  EXPECT_EQ(spans(t), "a 0-1, d 1-2, b 2-3, c 2-3");
  // d moves from 1 s to -0.5 s and c from 2 s to 0.5 s. a starts before 1 s and b is in the keep
  // set, so neither moves, and the re-sort puts d first.
  track_shift_clips(t, sec(1), sec(-1.5), IdSet{"b"});
  EXPECT_EQ(spans(t), "d -0.5-0.5, a 0-1, c 0.5-1.5, b 2-3");
}

TEST(TrackEditing, OutsideNumbersSaturateInsteadOfOverflowing) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  Clip fast = media_clip("a", 0, 10);
  fast.speed = 1e300;
  clip_move_head(fast, Time{kMax / 2});
  // The sample count is far beyond 64 bits and has to stop at the largest value rather than wrap
  // round.
  EXPECT_EQ(fast.sourceStart, Time{kMax});
  Clip broken = media_clip("b", 0, 10);
  broken.speed = std::numeric_limits<double>::quiet_NaN();
  clip_move_head(broken, sec(4));
  // A speed that is not a number yields no advance, so the media start remains at zero.
  EXPECT_EQ(broken.sourceStart, Time{0});

  EditContext context;
  Track t = video("v", "V", RippleMode::cut, {media_clip("a", 0, 10), media_clip("b", 20, 1)});
  // The split leaves pieces at 0 and 5 s. The second piece and b both start at or after 5 s, and
  // adding the largest time pins them at the maximum.
  track_open_time(t, sec(5), Time{kMax}, true, context);
  EXPECT_EQ(t.clips.back().start, Time{kMax});
  // This range ends at -1, since the smallest and largest values add up to that. The three calls
  // here have no expectation on the layout; they push range ends and shifts to the limits of the
  // type.
  track_cut_out(t, {Time{kMin}, Time{kMax}}, context);
  track_follow_removal(t, {Time{kMin}, Time{kMax}}, context);
  track_clear(t, {Time{kMax - 1}, Time{kMax}}, context);
  Transition huge = transition("t", "a", std::nullopt);
  // At a's tail the window is limited to the clip's own length, however long the transition claims
  // to be.
  huge.duration = Time{kMax};
  EXPECT_NO_FATAL_FAILURE(transition_middle(huge, t));
}

}  // namespace
}  // namespace corvelin
