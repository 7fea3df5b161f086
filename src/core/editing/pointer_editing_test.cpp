/*
 * Runs the pointer look-up and the three pointer commands (set_pointer_style, set_click_ripples
 * and hide_pointer) against one small timeline that recordings() builds. Each command test takes a
 * single project through a chain of edits, so an expectation often rests on what the edits before
 * it left behind. Refusals are compared as their full message text, successes by the stored style
 * or by a short text form of it. The clips are reached by track and index, which ties the tests to
 * the order in which recordings() lists them.
 */
#include "core/editing/pointer_editing.h"

#include <gtest/gtest.h>

#include "core/editing/edit_operations.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Styles written field by field: the fields a test leaves out stay absent.
struct StyleFields {
  std::optional<double> scale{};
  std::optional<bool> smoothing{};
  std::optional<bool> hidesWhenIdle{};
  std::optional<bool> hidden{};
  std::optional<ClickRipples> ripples{};
  std::optional<std::vector<TimeRange>> hiddenRanges{};
};
// The values go in by position, so this order has to match the order of the fields in
// PointerStyle. Three of them are optional booleans in a row, and swapping those would still
// compile while setting the wrong field.
PointerStyle style(StyleFields f) {
  return PointerStyle{f.scale, f.smoothing, f.hidesWhenIdle, f.hidden, f.ripples, f.hiddenRanges};
}
struct RippleFields {
  std::optional<bool> enabled{};
  std::optional<RippleStyle> style{};
  std::optional<RGBA> color{};
};
ClickRipples ripples(RippleFields f) { return ClickRipples{f.enabled, f.style, f.color}; }

// Screen recordings "scr" (with a pointer log) and camera files "cam" (without). s1 and c1 are one
// linked take, s2 plays at speed 2, f1 is a freeze frame; m1 is the take's sound, r1 a layout region.
Project recordings() {
  // s2 fills 4 s to 8 s of the timeline. At speed 2 it plays 8 s of media, from 10 s to 18 s, so a
  // timeline stretch and its media stretch differ in both start and length.
  Clip s2 = media_clip("s2", 4, 4, "scr");
  s2.speed = 2;
  s2.sourceStart = sec(10);
  Clip f1 = media_clip("f1", 8, 4, "scr");
  f1.freezeFrame = true;
  // The order of the clips matters: the tests below reach s1, s2 and f1 as clips 0, 1 and 2 of the
  // first video track. The group "g" joins s1, c1 and m1 across three tracks, while s2, f1 and c2
  // stand alone.
  Project p = timeline({video("v1", "Screen", RippleMode::cut, {linked(media_clip("s1", 0, 4, "scr"), "g"), s2, f1}),
                        video("v2", "Camera", RippleMode::cut,
                              {linked(media_clip("c1", 0, 4, "cam"), "g"), media_clip("c2", 4, 4, "cam")}),
                        audio("a1", "Mic", RippleMode::cut, {linked(media_clip("m1", 0, 4, "cam"), "g")}),
                        layout_track("lay", RippleMode::cut, {region_clip("r1", 0, 4)})});
  MediaItem screen = MediaItem::with_id("scr", "/media/screen.mov", MediaKind::video, MediaRole::screen);
  // The log has to be set before push_back, which stores a copy of the item. The camera item gets
  // none, so its clips can reach a pointer only through their link group.
  screen.pointer = PointerSource{"cursor.jsonl", {}, {}, {}, false};
  p.media.push_back(screen);
  p.media.push_back(MediaItem::with_id("cam", "/media/camera.mov", MediaKind::video, MediaRole::camera));
  return p;
}

// A row names the clips asked for and gives one text for either result, the identifiers found or
// the error, so that successes and refusals share a table.
TEST(PointerClips, ReachesScreenClipsDirectlyOrThroughTheLink) {
  struct Case {
    std::vector<std::string> ids;
    const char* result;  // the clips reached, or the error
  };
  // In the third row m1 leads through the group to s1, s2 stands for itself, and the s1 named last
  // is already there, which gives "s1 s2". In the fifth, s2 is fine but c2 has no link, and that
  // one clip fails the whole look-up.
  const Case cases[] = {
      {{"s1"}, "s1"},
      {{"c1"}, "s1"},
      {{"m1", "s2", "s1"}, "s1 s2"},
      {{"c1", "s1"}, "s1"},
      {{"s2", "c2"},
       "Invalid edit: c2 shows no pointer: it isn't a screen recording with a pointer log, nor linked to one"},
      {{"r1"}, "Invalid edit: r1 is a layout region: change it with setLayoutRegion or removeLayoutRegion"},
      {{"nope"}, "Not found: clip nope"},
  };
  const Project p = recordings();
  for (const Case& c : cases) {
    const auto found = editing::pointer_clips(p, c.ids);
    std::string text;
    if (found) {
      // A location is a track and an index, not a clip, so it has to be read against the same
      // project it was found in, with no edit in between.
      for (const ItemLocation& l : *found) text += (text.empty() ? "" : " ") + p.at(l.track)->clips[l.index].id;
    } else {
      text = found.error().to_string();
    }
    EXPECT_EQ(text, c.result);
  }
}

// The steps share one project, so their order matters: the reset must empty the look before the
// later step can expect a look that holds nothing but the hidden field.
TEST(SetPointerStyle, ProjectOrClipsWithResetsAndRefusals) {
  EditContext context = EditContext::seeded(1);
  Project p = recordings();
  // A reset of false counts as giving nothing, so the command is refused just as it would be with
  // no fields at all.
  EXPECT_EQ(outcome(editing::set_pointer_style(p, {.reset = false}, context)),
            "Invalid edit: give scale, smoothing, hidesWhenIdle, hidden or reset");

  p.look = ProjectLook{};
  p.look->pointer = style({.scale = 2});
  ASSERT_TRUE(editing::set_pointer_style(p, {.reset = true}, context));
  EXPECT_FALSE(p.look) << "the emptied style goes, and the look with it";

  const ClickRipples dots = ripples({.style = RippleStyle::dot});
  const std::vector<TimeRange> hidden{TimeRange{sec(1), sec(1)}};
  // Every field of s1's style is filled in, so the reset that follows shows which ones it clears
  // and which it leaves.
  p.videoTracks[0].clips[0].pointer = style(
      {.scale = 3, .smoothing = false, .hidesWhenIdle = true, .hidden = true, .ripples = dots, .hiddenRanges = hidden});
  // Naming the camera clip c1 changes s1 through the link. The reset is applied before the new
  // value: scale goes from 3 to 2, smoothing, hidesWhenIdle and hidden are dropped, and the
  // ripples and hidden ranges stay, since they have commands of their own.
  ASSERT_TRUE(
      editing::set_pointer_style(p, {.clipIDs = std::vector<std::string>{"c1"}, .scale = 2, .reset = true}, context));
  EXPECT_EQ(p.videoTracks[0].clips[0].pointer, (style({.scale = 2, .ripples = dots, .hiddenRanges = hidden})));

  // An empty list of clips means the project.
  ASSERT_TRUE(editing::set_pointer_style(p, {.clipIDs = std::vector<std::string>{}, .hidden = true}, context));
  EXPECT_EQ(p.look->pointer, (style({.hidden = true})));

  EXPECT_EQ(outcome(editing::set_pointer_style(p, {.scale = 5}, context)),
            "Invalid edit: pointer scale must be 1 to 4");
  // With clips named, the message starts with the clip's identifier; the same refusal for the
  // project has no such prefix.
  EXPECT_EQ(outcome(editing::set_pointer_style(p, {.clipIDs = std::vector<std::string>{"s2"}, .scale = 0.5}, context)),
            "Invalid edit: s2: pointer scale must be 1 to 4");

  // Every identifier is checked before any style changes.
  const Project before = p;
  EXPECT_EQ(
      outcome(editing::set_pointer_style(p, {.clipIDs = std::vector<std::string>{"s2", "c2"}, .scale = 2}, context)),
      "Invalid edit: c2 shows no pointer: it isn't a screen recording with a pointer log, nor linked to one");
  EXPECT_EQ(p, before);

  // The command names c1 on the unlocked camera track, but the clip to change is s1. It is
  // therefore the lock on the screen track that refuses the edit.
  p.videoTracks[0].locked = true;
  EXPECT_EQ(outcome(editing::set_pointer_style(p, {.clipIDs = std::vector<std::string>{"c1"}, .scale = 2}, context)),
            "Locked: track \"Screen\" is locked");
}

// The ripples are one part of the pointer style. The edits here check that changing or resetting
// them leaves the rest of the style alone, first on the project's look and then on a clip.
TEST(SetClickRipples, ChangesOnlyTheRipples) {
  EditContext context = EditContext::seeded(1);
  Project p = recordings();
  EXPECT_EQ(outcome(editing::set_click_ripples(p, {}, context)), "Invalid edit: give enabled, style, color or reset");

  ASSERT_TRUE(editing::set_click_ripples(p, {.style = RippleStyle::ring}, context));
  // Only the given field is stored. The colour stays absent in the style and is filled in with the
  // default when the style is resolved.
  EXPECT_EQ(p.look->pointer, (style({.ripples = ripples({.style = RippleStyle::ring})})));
  EXPECT_EQ(p.look->pointer->resolved().ripple_color, PointerStyle::default_ripple_color());

  // The reference is read again after each command, so it relies on the commands changing the clip
  // in place and not rebuilding the track's list of clips.
  Clip& s1 = p.videoTracks[0].clips[0];
  s1.pointer = style({.ripples = ripples({.enabled = false, .style = RippleStyle::dot})});
  // Fields merge one by one: enabled turns from false to true, and the dot style set earlier is
  // kept.
  ASSERT_TRUE(editing::set_click_ripples(p, {.clipIDs = std::vector<std::string>{"s1"}, .enabled = true}, context));
  EXPECT_EQ(s1.pointer, (style({.ripples = ripples({.enabled = true, .style = RippleStyle::dot})})));
  ASSERT_TRUE(editing::set_click_ripples(p, {.clipIDs = std::vector<std::string>{"s1"}, .reset = true}, context));
  EXPECT_FALSE(s1.pointer) << "a style left with nothing goes";

  // With reset and a style in one command, the old ripple fields go first and the new one is set
  // after. The false in enabled disappears, the dot remains, and the scale of 2 is not touched.
  s1.pointer = style({.scale = 2, .ripples = ripples({.enabled = false})});
  ASSERT_TRUE(editing::set_click_ripples(
      p, {.clipIDs = std::vector<std::string>{"s1"}, .style = RippleStyle::dot, .reset = true}, context));
  EXPECT_EQ(s1.pointer, (style({.scale = 2, .ripples = ripples({.style = RippleStyle::dot})})));

  EXPECT_EQ(outcome(editing::set_click_ripples(p, {.color = RGBA{1.5, 0, 0, 1}}, context)),
            "Invalid edit: the ripple colour's channels must be 0 to 1");
}

// Tells a clip without a style from a style without hidden ranges, which matters because an
// emptied style is expected to go altogether. A range is written as start+duration in seconds, so
// "3+1" runs from 3 s to 4 s.
std::string hidden_of(const Clip& clip) {
  if (!clip.pointer) return "no style";
  if (!clip.pointer->hiddenRanges) return "none";
  std::string out;
  for (const TimeRange& r : *clip.pointer->hiddenRanges)
    out += (out.empty() ? "" : ", ") + seconds_of(r.start) + "+" + seconds_of(r.duration);
  return out;
}

// Ranges are given in timeline time but stored in each clip's media time. Each step builds on the
// ranges the previous one left in s1 and s2.
TEST(HidePointer, HidesInEachClipsMediaTime) {
  EditContext context = EditContext::seeded(1);
  Project p = recordings();
  const Clip& s1 = p.videoTracks[0].clips[0];
  const Clip& s2 = p.videoTracks[0].clips[1];

  // Across the cut: s1 from 3 s of its media, s2 (speed 2, media from 10 s) twice as long as the overlap.
  ASSERT_TRUE(editing::hide_pointer(p, {.range = TimeRange{sec(3), sec(2)}}, context));
  EXPECT_EQ(hidden_of(s1), "3+1");
  EXPECT_EQ(hidden_of(s2), "10+2");
  EXPECT_EQ(hidden_of(p.videoTracks[0].clips[2]), "no style") << "a freeze frame takes no part";

  // The new stretch from 2 s to 3 s ends exactly where the stored one from 3 s to 4 s begins, and
  // the two become one.
  ASSERT_TRUE(editing::hide_pointer(p, {.range = TimeRange{sec(2), sec(1)}}, context));
  EXPECT_EQ(hidden_of(s1), "2+2") << "touching stretches merge";

  // Showing the pointer from 2.5 s to 3.5 s cuts the middle out of the stretch from 2 s to 4 s,
  // leaving half a second on either side.
  ASSERT_TRUE(editing::hide_pointer(p, {.range = TimeRange{sec(2.5), sec(1)}, .hidden = false}, context));
  EXPECT_EQ(hidden_of(s1), "2+0.5, 3.5+0.5");

  ASSERT_TRUE(editing::hide_pointer(p, {.range = TimeRange{sec(0), sec(1)}, .hidden = false}, context))
      << "a clip counts even when nothing was hidden there";
  // The range covers all of s2, so its only hidden stretch is removed, and the style held nothing
  // else.
  ASSERT_TRUE(editing::hide_pointer(p, {.range = TimeRange{sec(4), sec(4)}, .hidden = false}, context));
  EXPECT_EQ(hidden_of(s2), "no style") << "the emptied style goes";

  struct Case {
    TimeRange range;
    const char* error;
  };
  // A start before zero gets the same message as an empty range. The range from 8.5 s meets only
  // the freeze frame f1, which does not count, and the one from 20 s lies past every clip.
  const Case cases[] = {
      {TimeRange{sec(0), sec(0)}, "Invalid edit: hidePointer needs a range with a positive length"},
      {TimeRange{sec(-1), sec(2)}, "Invalid edit: hidePointer needs a range with a positive length"},
      {TimeRange{sec(8.5), sec(1)}, "Invalid edit: no clip with a pointer plays from 00:08.500 to 00:09.500"},
      {TimeRange{sec(20), sec(1)}, "Invalid edit: no clip with a pointer plays from 00:20.000 to 00:21.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(editing::hide_pointer(p, {.range = c.range}, context)), c.error);

  p.videoTracks[0].locked = true;
  EXPECT_EQ(outcome(editing::hide_pointer(p, {.range = TimeRange{sec(1), sec(1)}}, context)),
            "Locked: track \"Screen\" is locked");
  // The camera track has c1 playing in this range, but c1 has no pointer log of its own, so its
  // track's lock is not looked at.
  p.videoTracks[1].locked = true;
  p.videoTracks[0].locked = false;
  EXPECT_TRUE(editing::hide_pointer(p, {.range = TimeRange{sec(1), sec(1)}}, context))
      << "a locked track without a pointer clip there does not matter";
}

}  // namespace
}  // namespace corvelin
