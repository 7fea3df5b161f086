/*
 * Checks the planning stages one at a time on small hand-made tracks, clips and segments. The
 * helpers build values with fixed ids and exact times, so results can be compared with plain
 * equality, including whole trees of stack nodes. Several cases sit right on a limit, such as one
 * flick of gap or one audio step of source, and would notice a changed comparison.
 */
#include "media/plan/planner_stages.h"

#include <gtest/gtest.h>

namespace corvelin::render::render_planner {
namespace {

// Rounds to a whole flick, so times such as 9.5 s compare exactly instead of nearly.
Time sec(double s) { return Time{static_cast<std::int64_t>(std::llround(s * Time::per_second))}; }

// The id is set after creation so that transitions and expected results can name the clip.
Clip clip_at(std::string id, Time start, Time duration, std::string media = "m") {
  Clip c = Clip::create(ClipContent::media(std::move(media)), start, duration);
  c.id = std::move(id);
  return c;
}

Transition transition(std::string id, std::optional<std::string> from, std::optional<std::string> to, Time duration) {
  Transition t;
  t.id = std::move(id);
  t.duration = duration;
  t.fromClipID = std::move(from);
  t.toClipID = std::move(to);
  return t;
}

Track track_of(std::vector<Clip> clips, std::vector<Transition> transitions) {
  Track t;
  t.clips = std::move(clips);
  t.transitions = std::move(transitions);
  return t;
}

// Three transitions give no window: `none` lasts zero, `ghost` names clips the track lacks, and
// `gap` joins b, ending at 15 s, to c, which starts one flick later. Of the rest, `cut` is centred
// on 10 s and so starts at 9.5 s, and `out` asks for 2 s but gets the 1 s that d lasts. Half of
// the single flick in `flick` is zero in whole numbers, so it starts on the cut.
TEST(PlannerStages, TransitionWindowsAndTheExtensionsTheyGive) {
  const Track track = track_of(
      {clip_at("a", Time{}, sec(10)), clip_at("b", sec(10), sec(5)), clip_at("c", sec(15) + Time{1}, sec(1)),
       clip_at("d", sec(20), sec(1))},
      {transition("none", "a", "b", Time{}), transition("ghost", "x", "y", sec(1)), transition("gap", "b", "c", sec(2)),
       transition("cut", "a", "b", sec(1)), transition("out", "d", std::nullopt, sec(2)),
       transition("in", std::nullopt, "d", sec(0.5)), transition("flick", "a", "b", Time{1})});
  const std::vector<TransitionRef> windows = transition_windows(track, 3);
  std::vector<std::pair<std::string, TimeRange>> got;
  for (const TransitionRef& w : windows) {
    EXPECT_EQ(w.track, 3u);
    got.emplace_back(w.transition.id, TimeRange{w.start, w.duration});
  }
  // `out` and `in` both start at 20 s and keep their track order, which an unstable sort wouldn't
  // promise.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, TimeRange>>{{"cut", {sec(9.5), sec(1)}},
                                                                 {"flick", {sec(10), Time{1}}},
                                                                 {"out", {sec(20), sec(1)}},
                                                                 {"in", {sec(20), sec(0.5)}}}));

  // The later window over the same cut wins: the 1-flick one extends only the outgoing clip.
  Extensions ext = extensions(track, std::span(windows).first(1));
  EXPECT_EQ(ext.after.at("a"), sec(0.5));
  EXPECT_EQ(ext.before.at("b"), sec(0.5));
  // `flick` runs from 10 s to one flick later, so a gains one flick and b gains nothing, replacing
  // the half seconds from `cut`.
  ext = extensions(track, windows);
  EXPECT_EQ(ext.after.at("a"), Time{1});
  EXPECT_EQ(ext.before.at("b"), Time{});
  // Both windows on d name one side only, so d isn't stretched.
  EXPECT_FALSE(ext.after.contains("d"));
  EXPECT_FALSE(ext.before.contains("d"));
}

// By start, the segments run 0 to 5 s, 2 to 6 s and 5 to 8 s, though the last is second in the
// list. It reuses lane 0, freed at 5 s. If it is transparent it can't follow an opaque segment, so
// it opens lane 2.
TEST(PlannerStages, LanesPackByStartAndKeepTransparentSegmentsApart) {
  const auto segment = [](double start, double duration, bool alpha) {
    PlannedSegment s =
        PlannedSegment::create("c", "m", SegmentKind::Picture, sec(start), sec(duration), Time{}, 1, false);
    s.has_alpha = alpha;
    return s;
  };
  struct Case {
    bool second_alpha;
    std::vector<std::size_t> lanes;
    std::size_t count;
  };
  for (const Case& c : {Case{false, {0, 0, 1}, 2}, Case{true, {0, 2, 1}, 3}}) {
    std::vector<PlannedSegment> segments{segment(0, 5, false), segment(5, 3, c.second_alpha), segment(2, 4, false)};
    EXPECT_EQ(assign_tracks(segments), c.count);
    std::vector<std::size_t> lanes;
    for (const PlannedSegment& s : segments) lanes.push_back(s.lane);
    EXPECT_EQ(lanes, c.lanes);
  }
  std::vector<PlannedSegment> keyed{segment(0, 1, false), segment(1, 1, false)};
  // The times would allow one lane; the differing key alone forces a second.
  keyed[1].lane_key = "other file";
  EXPECT_EQ(assign_tracks(keyed), 2u);
  std::vector<PlannedSegment> none;
  EXPECT_EQ(assign_tracks(none), 0u);
}

// Builds the expected node for a clip on track 0 without a matte lane.
StackNode layer(std::string id, std::optional<std::size_t> lane) {
  return StackNode{StackNode::Layer{LayerRef{lane, std::nullopt, std::move(id), 0}}};
}

TEST(PlannerStages, NodesNestOverlappingTransitions) {
  // The spans are already stretched by the transitions, as the planner would pass them: a runs to
  // 10.5 s although its own end is 10 s.
  const std::vector<PlannedClip> clips{{clip_at("a", Time{}, sec(10)), 0, Time{}, sec(10.5)},
                                       {clip_at("b", sec(10), sec(1)), 0, sec(9.5), sec(2)},
                                       {clip_at("c", sec(11), sec(5)), 0, sec(10.5), sec(5.5)}};
  const Transition ab = transition("ab", "a", "b", sec(1)), bc = transition("bc", "b", "c", sec(1));
  const std::vector<TransitionRef> windows{{ab, sec(9.5), sec(1), 0}, {bc, sec(10.5), sec(1), 0}};
  // c is left out on purpose: its layer must still appear, with both lanes empty.
  const LaneMap lanes{{"a", {0, std::nullopt}}, {"b", {1, 2}}};

  // At 9 s b's stretched span hasn't begun, so a stands alone.
  EXPECT_EQ(nodes(sec(9), clips, windows, lanes), std::vector<StackNode>{layer("a", 0)});
  const StackNode a_to_b{
      StackNode::Transition{windows[0], std::make_shared<const StackNode>(layer("a", 0)),
                            std::make_shared<const StackNode>(StackNode{StackNode::Layer{LayerRef{1, 2, "b", 0}}})}};
  EXPECT_EQ(nodes(sec(10), clips, windows, lanes), std::vector<StackNode>{a_to_b});

  // At 10.4 s both windows run: the later one's outgoing side is the earlier transition node.
  std::vector<PlannedClip> overlapping = clips;
  // All three clips now cover 9 to 12 s, so only the windows decide how the nodes join.
  for (PlannedClip& c : overlapping) c.start = sec(9), c.duration = sec(3);
  const std::vector<TransitionRef> both{{ab, sec(9.5), sec(1), 0}, {bc, sec(10), sec(1), 0}};
  const std::vector<StackNode> nested = nodes(sec(10.4), overlapping, both, lanes);
  ASSERT_EQ(nested.size(), 1u);
  const auto& outer = std::get<StackNode::Transition>(nested[0].value);
  EXPECT_EQ(outer.ref.transition.id, "bc");
  // b was already inside the first join when the second window looked for it, so the whole join
  // becomes the outgoing side, not b alone.
  EXPECT_EQ(*outer.from, a_to_b);
  EXPECT_EQ(*outer.to, layer("c", std::nullopt));
  std::vector<std::string> order;
  // Flattening gives the outgoing side before the incoming one at every level.
  for (const LayerRef& l : nested[0].layers()) order.push_back(l.clip_id);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));

  // A fade out has only an outgoing side; a window whose clips aren't on screen adds nothing.
  const std::vector<TransitionRef> fade{{transition("out", "c", std::nullopt, sec(1)), sec(15), sec(1), 0},
                                        {transition("gone", "x", "y", sec(1)), sec(15), sec(1), 0}};
  const std::vector<StackNode> faded = nodes(sec(15.5), clips, fade, lanes);
  ASSERT_EQ(faded.size(), 1u);
  const auto& out = std::get<StackNode::Transition>(faded[0].value);
  EXPECT_EQ(*out.from, layer("c", std::nullopt));
  EXPECT_EQ(out.to, nullptr);
}

// Starts from a pair that joins, then breaks one condition at a time, so a failure names the rule
// that was lost.
TEST(PlannerStages, SeamlessJoins) {
  const Clip a = clip_at("a", Time{}, sec(2));
  Clip b = clip_at("b", sec(2), sec(3));
  b.sourceStart = sec(2);
  EXPECT_TRUE(is_seamless(a, b));

  struct Case {
    const char* what;
    void (*change)(Clip& a, Clip& b);
  };
  // Each entry changes one thing and must break the join by itself. The source jump of 14,701
  // flicks is one more than the allowed step.
  const Case cases[] = {
      {"other media", [](Clip&, Clip& b) { b.content = ClipContent::media("n"); }},
      {"gap", [](Clip&, Clip& b) { b.start += Time{1}; }},
      {"speed", [](Clip& a, Clip&) { a.speed = 2; }},
      {"freeze", [](Clip&, Clip& b) { b.freezeFrame = true; }},
      {"source jump", [](Clip&, Clip& b) { b.sourceStart += Time{14'701}; }},
      {"fade out", [](Clip& a, Clip&) { a.audio = AudioProperties{}, a.audio->fadeOut = Time{705'600}; }},
      {"gain", [](Clip&, Clip& b) { b.audio = AudioProperties{}, b.audio->gainDB = 1; }},
      {"gain keyframe",
       [](Clip& a, Clip&) {
         // A keyframe of zero gain changes nothing audible but still breaks the join: the check
         // asks whether keyframes exist, not what they hold.
         a.keyframes["audio.gainDB"].push_back({Time{}, ParamValue::number(0), {}});
       }},
      {"effects",
       [](Clip& a, Clip&) {
         a.audio = AudioProperties{}, a.audio->effects.push_back({"e1", "eq", true, {}});
       }},
  };
  for (const Case& c : cases) {
    // Fresh copies for each case keep one change from leaking into the next.
    Clip x = a, y = b;
    c.change(x, y);
    EXPECT_FALSE(is_seamless(x, y)) << c.what;
  }
  // Within one 48 kHz step of source, effects compared without their ids, and muting ignored.
  Clip x = a, y = b;
  // Exactly one step is still allowed. Moving b's source later makes the gap negative, so this
  // tests the lower limit.
  y.sourceStart += Time{14'700};
  x.audio = AudioProperties{};
  x.audio->effects.push_back({"e1", "eq", true, {}});
  x.audio->muted = true;
  y.audio = AudioProperties{};
  y.audio->effects.push_back({"e2", "eq", true, {}});
  EXPECT_TRUE(is_seamless(x, y));
}

}  // namespace
}  // namespace corvelin::render::render_planner
