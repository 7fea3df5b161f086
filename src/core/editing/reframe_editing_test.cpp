/*
 * Checks the two pointer-following edits by calling them directly on small projects built in
 * memory. The set_reframe tests look at the stored look, both for what a call writes and for what
 * it must leave out. The set_zoom_follow tests turn the follow state of a whole zoom track into
 * one line of text, so that a case shows the zooms it changed together with those it had to leave
 * alone. Refusals are compared by their full text, which ties these tests to the wording of the
 * messages.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/editing/edit_operations.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Taken from the format itself because formats are looked up by this exact name; the plain word
// "portrait" is refused below as unlisted.
const std::string kReframePortrait = OutputFormat::portrait().name;

TEST(SetReframe, ModesFollowSettingsAndRefusals) {
  struct Case {
    const char* name;
    SetReframeArgs args;
    const char* result;
  };
  // The cases follow the order of the checks: first nothing to do, then the format, then the range
  // of the follow values. A reset of false counts as not given, and a format without a mode asks
  // for nothing.
  const Case cases[] = {
      {"nothing", {}, "Invalid edit: give mode, follow, smoothing, deadZone, comfortWidening or reset"},
      {"format alone",
       {.format = kReframePortrait},
       "Invalid edit: give mode, follow, smoothing, deadZone, comfortWidening or reset"},
      {"reset false alone",
       {.reset = false},
       "Invalid edit: give mode, follow, smoothing, deadZone, comfortWidening or reset"},
      {"unlisted format",
       {.mode = CanvasReframe::fill, .format = "portrait"},
       "Not found: output format portrait; add it to settings.alternateFormats first"},
      {"follow with a format",
       {.mode = CanvasReframe::fill, .format = kReframePortrait, .follow = true},
       "Invalid edit: follow, smoothing, deadZone, comfortWidening and reset are the project's; give them without "
       "format"},
      {"smoothing", {.smoothing = 1.5}, "Invalid edit: follow smoothing must be 0 to 1 s"},
      {"dead zone", {.deadZone = 0.95}, "Invalid edit: follow deadZone must be 0 to 0.9"},
      {"nan dead zone", {.deadZone = std::nan("")}, "Invalid edit: follow deadZone must be 0 to 0.9"},
  };
  for (const Case& c : cases) {
    Project p = timeline({});
    // The portrait format is listed for every case, so a refusal of "follow with a format" comes
    // from mixing the two and not from an unknown format.
    p.settings.alternateFormats.push_back(OutputFormat::portrait());
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(outcome(editing::set_reframe(p, c.args, context)), c.result) << c.name;
    // The project starts without a look, and a refused call must not create one, not even an empty
    // one.
    EXPECT_FALSE(p.look);
  }
}

TEST(SetReframe, WritesTheFormatOrTheProjectAndDropsWhatIsEmpty) {
  Project p = timeline({});
  p.settings.alternateFormats.push_back(OutputFormat::portrait());
  EditContext context = EditContext::seeded(1);

  ASSERT_TRUE(editing::set_reframe(p, {.mode = CanvasReframe::fill, .format = kReframePortrait}, context));
  EXPECT_EQ(p.look->formats.at(kReframePortrait), (FormatLook{{}, {}, CanvasReframe::fill}));
  EXPECT_FALSE(p.look->reframe) << "the project's own mode is untouched";

  // A mode and follow values may come in one call when no format is named. The follow is written
  // as smoothing, dead zone, enabled, widens, so {0.2, {}, false, {}} has the dead zone and
  // widening unset.
  ASSERT_TRUE(editing::set_reframe(p, {.mode = CanvasReframe::fit, .follow = false, .smoothing = 0.2}, context));
  EXPECT_EQ(p.look->reframe, CanvasReframe::fit);
  EXPECT_EQ(p.look->follow, (ReframeFollow{0.2, {}, false, {}}));
  // A second call adds to the stored follow: 0.2 and false remain, and only the widening changes.
  ASSERT_TRUE(editing::set_reframe(p, {.comfortWidening = true}, context));
  EXPECT_EQ(p.look->follow, (ReframeFollow{0.2, {}, false, true}));
  ASSERT_TRUE(editing::set_reframe(p, {.deadZone = 0.5, .reset = true}, context));
  EXPECT_EQ(p.look->follow, (ReframeFollow{{}, 0.5, {}, {}})) << "reset starts the follow afresh";

  // Here the follow is all the look holds. The reset empties it, and the look must then disappear
  // from the project rather than stay as an empty value.
  Project only_follow = timeline({});
  only_follow.look = ProjectLook{};
  only_follow.look->follow = ReframeFollow{{}, {}, false, {}};
  ASSERT_TRUE(editing::set_reframe(only_follow, {.reset = true}, context));
  EXPECT_FALSE(only_follow.look);
}

// Smoothing has an effect only when follows is true; without it the region has no follow at all.
ZoomRegion region(LayoutSource target, bool continues = false, std::optional<double> smoothing = {},
                  bool follows = false) {
  ZoomRegion r;
  r.target = target;
  r.continues = continues;
  if (follows) r.follow = ZoomFollow{smoothing, ZoomFollowSource::pointer};
  return r;
}

// A run a-b-c on the screen (b follows already with 0.3 s), d apart, and a camera zoom e.
Project zooms() {
  return timeline({zoom_track("zm", RippleMode::cut,
                              {zoom_between("a", 0, 2, region(LayoutSource::screen)),
                               zoom_between("b", 2, 4, region(LayoutSource::screen, true, 0.3, true)),
                               zoom_between("c", 4, 6, region(LayoutSource::screen, true)),
                               zoom_between("d", 7, 9, region(LayoutSource::screen)),
                               zoom_between("e", 10, 12, region(LayoutSource::camera))})});
}

// Writes "-" for a zoom that doesn't follow, "on" for one that follows without its own smoothing,
// and the number when it has one. Each entry ends in a space, so the expected strings do too.
std::string followers(const Project& p) {
  std::string out;
  for (const Clip& c : p.lookTracks[0].clips) {
    const ZoomRegion& z = *c.content.as_zoom();
    out += c.id + "=" + (!z.follow ? "-" : z.follow->smoothing ? short_number(*z.follow->smoothing) : "on") + " ";
  }
  return out;
}

TEST(SetZoomFollow, FollowsOverTheWholeRun) {
  struct Case {
    SetZoomFollowArgs args;
    const char* result;
    const char* after;
  };
  // The state zooms() builds, expected wherever a call is refused or has nothing to change. Naming
  // c with 0.5 reaches back over a and b and replaces b's 0.3, but naming a without smoothing
  // leaves that 0.3 in place. Turning the follow off is accepted for the camera zoom e, while
  // turning it on is refused, also when follow is left out, since it then counts as true.
  // Smoothing 0 is within range, so its case is refused only because follow is false.
  const char* untouched = "a=- b=0.3 c=- d=- e=- ";
  const Case cases[] = {
      {{.clipIDs = {"c"}, .smoothing = 0.5}, "ok", "a=0.5 b=0.5 c=0.5 d=- e=- "},
      {{.clipIDs = {"a"}}, "ok", "a=on b=0.3 c=on d=- e=- "},
      {{.clipIDs = {"b"}, .follow = false}, "ok", "a=- b=- c=- d=- e=- "},
      {{.clipIDs = {"d", "e"}, .follow = false}, "ok", untouched},
      {{.clipIDs = {"e"}, .follow = true},
       "Invalid edit: zoom e is on the camera's pane, which has no pointer to follow",
       untouched},
      {{.clipIDs = {"e"}}, "Invalid edit: zoom e is on the camera's pane, which has no pointer to follow", untouched},
      {{.clipIDs = {}}, "Invalid edit: list the zooms", untouched},
      {{.clipIDs = {"a"}, .follow = false, .smoothing = 0},
       "Invalid edit: smoothing is for a zoom that follows",
       untouched},
      {{.clipIDs = {"a"}, .smoothing = 1.5}, "Invalid edit: smoothing must be 0 to 1 s", untouched},
      {{.clipIDs = {"nope"}}, "Not found: zoom nope", untouched},
  };
  for (const Case& c : cases) {
    Project p = zooms();
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(outcome(editing::set_zoom_follow(p, c.args, context)), c.result);
    EXPECT_EQ(followers(p), c.after);
  }

  // The zoom exists and is on the screen, so the lock is the only reason left to refuse.
  Project locked = zooms();
  locked.lookTracks[0].locked = true;
  EditContext context = EditContext::seeded(1);
  EXPECT_EQ(outcome(editing::set_zoom_follow(locked, {.clipIDs = {"a"}}, context)), "Locked: track \"Zoom\" is locked");
}

}  // namespace
}  // namespace corvelin
