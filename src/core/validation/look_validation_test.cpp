/*
 * Builds small projects in memory, runs the look, zoom, pointer and motion-blur checks on them and
 * compares the findings with the expected ones. Several faults usually share one project, and the
 * findings are compared in order, so moving a check or adding a finding shows up here. Where the
 * wording after a prefix belongs to a helper, only the start of the message is compared. The last
 * two tests go through validate, which joins these findings with those of the core checks.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "core/look/layout_presets.h"
#include "core/model/testing/test_timeline.h"
#include "core/validation/project_validator.h"

namespace corvelin {
namespace {

using namespace test_timeline;

constexpr std::int64_t kSecond = Time::per_second;

// A whole finding, so that a comparison covers the message, the severity and the object it is tied
// to; without an id it stands for a finding about the project itself.
ValidationIssue err(std::string message, std::optional<std::string> id = std::nullopt) {
  return {std::move(message), Severity::error, std::move(id)};
}
ValidationIssue warn(std::string message, std::optional<std::string> id = std::nullopt) {
  return {std::move(message), Severity::warning, std::move(id)};
}

// A kind alone satisfies the rule that a region needs a preset, an arrangement or a kind, so tests
// can start from this and break one thing at a time.
LayoutRegion region_of_kind() {
  LayoutRegion r;
  r.kind = LayoutKind::sideBySide;
  return r;
}

// Takes a start and a duration, not an end: layout("b", 1, 2) runs from 1 to 3.
Clip layout(std::string id, std::int64_t start, std::int64_t duration, LayoutRegion r = region_of_kind()) {
  return clip_of(std::move(id), start, duration, ClipContent::layout(std::move(r)));
}

TEST(LookValidation, NothingToCheck) {
  Project p;
  EXPECT_TRUE(project_validator::look_issues(p).empty());
  EXPECT_TRUE(project_validator::pointer_issues(p).empty());
  EXPECT_TRUE(project_validator::motion_blur_issues(p).empty());
}

// Three Layout tracks give one error, tied to the second. The zoom tracks' own findings follow the
// counts, and the audio track comes last although check_layout_track also handles the Layout
// tracks before it, which are empty and add nothing.
TEST(LookValidation, TrackCountsKindsAndOrder) {
  Project p;
  Track z1 = track_of("z1", "Zoom", TrackKind::zoom, {clip_of("t", 0, 1, ClipContent::solid(RGBA{}))});
  Track z2 = track_of("z2", "Zoom 2", TrackKind::zoom);
  z2.transitions.push_back(Transition{});
  // It has no clips, so its kind is the only thing reported.
  Track music = track_of("m", "Music", TrackKind::audio);
  p.lookTracks = {track_of("l1", "Layout", TrackKind::layout), z1, track_of("l2", "L2", TrackKind::layout),
                  track_of("l3", "L3", TrackKind::layout),     z2, music};
  EXPECT_EQ(project_validator::look_issues(p),
            (std::vector{err("There are 3 Layout tracks; a project has one.", "l2"),
                         err("There are 2 Zoom tracks; a project has one.", "z2"),
                         err("Clip t on the Zoom track isn't a zoom region.", "t"),
                         err("Zoom track \"Zoom 2\" has transitions; a zoom carries its own ramps.", "z2"),
                         err("Look track \"Music\" is a audio track.", "m")}));
}

// Each clip breaks a rule in turn. Clip x is skipped as a predecessor, so b, from 1, is held
// against a, which ends at 2, and overlaps. Clip c starts at 0, before b, and is only out of
// order. Clips d, e and f start after the one before them has ended.
TEST(LookValidation, LayoutRegionRules) {
  LayoutRegion slow = region_of_kind();
  // One flick over the limit; `exact` below sits right on it and must give no finding.
  slow.transition.duration = Time{2 * kSecond + 1};
  LayoutRegion exact = region_of_kind();
  exact.transition.duration = Time{2 * kSecond};
  LayoutRegion backwards = region_of_kind();
  backwards.transition.duration = Time{-1};
  LayoutRegion bare;
  // With the kind cleared and nothing else set, the region has no source for a layout.
  bare.kind = std::nullopt;
  LayoutRegion capitals;
  capitals.preset = "NO-SUCH-PRESET";
  Track t = track_of(
      "l", "Layout", TrackKind::layout,
      {layout("a", 0, 2), clip_of("x", 1, 5, ClipContent::solid(RGBA{})), layout("b", 1, 2, exact),
       layout("c", 0, 1, slow), layout("d", 5, 0, backwards), layout("e", 6, 1, bare), layout("f", 7, 1, capitals)});
  t.transitions.push_back(Transition{});
  Project p;
  p.lookTracks = {t};
  EXPECT_EQ(
      project_validator::look_issues(p),
      (std::vector{
          err("Layout track \"Layout\" has transitions; a region carries its own.", "l"),
          err("Clip x on the Layout track isn't a layout region.", "x"), err("Layout regions a and b overlap.", "b"),
          err("Layout regions on \"Layout\" are out of order.", "c"),
          err("Layout region c's transition must be 0 to 2.0 s.", "c"), err("Layout region d has no duration.", "d"),
          err("Layout region d's transition must be 0 to 2.0 s.", "d"),
          err("Layout region e has no preset, arrangement or kind.", "e"),
          warn("Layout region f names preset \"NO-SUCH-PRESET\", which no installed pack has; it "
               "shows its own arrangement.",
               "f")}));
}

// The id of a built-in preset, turned to capitals, must still be found in the catalog; if it
// weren't, look_issues would return the warning about an unknown preset.
TEST(LookValidation, BuiltInPresetMatchesIgnoringCase) {
  const auto& built_in = LayoutPresetCatalog::built_in();
  ASSERT_FALSE(built_in.empty());
  LayoutRegion r;
  r.preset = built_in.front().id;
  // std::toupper is undefined for negative values other than EOF, hence the step through unsigned
  // char.
  for (auto& ch : *r.preset) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  Project p;
  p.lookTracks = {track_of("l", "Layout", TrackKind::layout, {layout("a", 0, 1, r)})};
  EXPECT_TRUE(project_validator::look_issues(p).empty());
}

// First a look with a fault in nearly every part, then the same look with the faults taken out.
TEST(LookValidation, ProjectLookRules) {
  Project p;
  OutputFormat square;
  square.id = "fmt1";
  square.name = "square";
  p.settings.alternateFormats = {square};
  ProjectLook look;
  look.canvas = CanvasStyle{};
  look.canvas->padding = 0.5;
  // Two faults in one entry: the format isn't among the project's, which is a warning, and its
  // padding of 0.5 is still checked and reported under the portrait label.
  look.formats["portrait"].canvas = look.canvas;
  look.formats["square"].canvas = CanvasStyle{};
  look.follow = ReframeFollow{};
  look.follow->smoothing = 2;
  // The fade-in is exactly at the limit and passes; the fade-out of -1 alone causes the error.
  look.fade = ProjectFade{Time{10 * kSecond}, Time{-1}};
  // Absent from the list below, as look_issues leaves motion blur to motion_blur_issues.
  look.motionBlur = 2;
  p.look = look;
  EXPECT_EQ(
      project_validator::look_issues(p),
      (std::vector{warn("The look has settings for format \"portrait\", which isn't in settings.alternateFormats."),
                   err("The canvas style: padding must be 0 to 0.2."),
                   err("The portrait canvas style: padding must be 0 to 0.2."),
                   err("The project's follow smoothing must be 0 to 1 s."),
                   err("The project fade must be 0 to 10.0 s each way.")}));
  auto blur = project_validator::motion_blur_issues(p);
  ASSERT_EQ(blur.size(), 1u);
  // rfind from position 0 can only match at the start, so this tests the prefix and leaves the
  // rest of the text to motion_blur_problem.
  EXPECT_EQ(blur[0].message.rfind("The project's look: ", 0), 0u);

  // Both directions at the limit of 10 s must pass. The motion blur is still 2 here, and
  // look_issues stays empty all the same.
  p.look->fade = ProjectFade{Time{10 * kSecond}, Time{10 * kSecond}};
  p.look->formats.erase("portrait");
  p.look->canvas = std::nullopt;
  p.look->follow = std::nullopt;
  EXPECT_TRUE(project_validator::look_issues(p).empty());
}

// Clip a has smoothing right at the limit and passes; b, at 1.01, is over it. The first four touch
// without overlapping, as each lasts 1 and the next starts where it ends. Clip e starts at 3
// together with d, which ends at 4, so those two overlap.
TEST(LookValidation, ZoomRegionRules) {
  auto zoom = [](std::string id, std::int64_t start, std::optional<double> smoothing, bool follow,
                 LayoutSource target = LayoutSource::screen) {
    ZoomRegion r;
    // Without `follow` the smoothing is dropped, so the NaN given to clip c never reaches the
    // region and gives no finding.
    if (follow) r.follow = ZoomFollow{smoothing};
    r.target = target;
    return clip_of(std::move(id), start, 1, ClipContent::zoom(r));
  };
  ZoomRegion bad_level;
  bad_level.level = 9;
  Track t = track_of(
      "z", "Zoom", TrackKind::zoom,
      {zoom("a", 0, 1.0, true), zoom("b", 1, 1.01, true), zoom("c", 2, std::nan(""), false),
       zoom("d", 3, std::nullopt, true, LayoutSource::camera), clip_of("e", 3, 1, ClipContent::zoom(bad_level))});
  auto issues = project_validator::zoom_issues(t);
  ASSERT_EQ(issues.size(), 4u);
  EXPECT_EQ(issues[0], err("Zoom region b's follow smoothing must be 0 to 1 s.", "b"));
  // A warning on d comes before the overlap of d and e, because the overlap is found only when e
  // is reached.
  EXPECT_EQ(issues[1], warn("Zoom region d follows the pointer on the camera's pane, which has none: it holds its "
                            "centre.",
                            "d"));
  EXPECT_EQ(issues[2], err("Zoom regions d and e overlap.", "e"));
  EXPECT_EQ(issues[3].message.rfind("Zoom region e: level must be", 0), 0u);
}

// The findings follow the order of pointer_issues: media m and n, the project's style, then the
// clips in track order.
TEST(LookValidation, PointerRules) {
  Project p;
  MediaItem logged;
  logged.id = "m";
  logged.pointer = PointerSource{};
  logged.pointer->cursor = "cursor.log";
  // Copied before the change below, so m stays without a picture while n has one and isn't
  // reported for that.
  MediaItem empty_log = logged;
  empty_log.id = "n";
  empty_log.hasVideo = true;
  empty_log.pointer->cursor = "";
  p.media = {logged, empty_log};
  PointerStyle style;
  // An empty list is enough for the error, since the check asks only whether ranges are set.
  style.hiddenRanges = std::vector<TimeRange>{};
  p.look = ProjectLook{};
  p.look->pointer = style;
  Clip on_text = clip_of("t", 0, 1, ClipContent::text(TextContent{}));
  on_text.pointer = PointerStyle{};
  // It shows m, which has a log, so the missing-log warning stays away and only the scale of 9 is
  // reported.
  Clip on_media = clip_of("c", 1, 1, ClipContent::media("m"));
  on_media.pointer = PointerStyle{};
  on_media.pointer->scale = 9;
  p.videoTracks = {track_of("v", "V1", TrackKind::video, {on_text, on_media})};
  auto issues = project_validator::pointer_issues(p);
  ASSERT_EQ(issues.size(), 5u);
  EXPECT_EQ(issues[0], err("Media m has a pointer log but no picture to draw it on.", "m"));
  EXPECT_EQ(issues[1].objectID, std::optional<std::string>("n"));
  EXPECT_EQ(issues[2], err("The project's pointer style has hidden ranges; they go on clips (hidePointer)."));
  EXPECT_EQ(issues[3], warn("Clip t has a pointer style but shows no pointer log.", "t"));
  EXPECT_EQ(issues[4], err("Clip c: pointer scale must be 1 to 4.", "c"));
}

// Of the project's own canvas style, validation reads only whether it has a problem: a held layout slider
// reuses its last preview's findings on that ground. So styles without a problem, whatever their numbers,
// leave every finding of a project with findings everywhere as it was.
TEST(LookValidation, ASoundCanvasStyleChangesNoFinding) {
  Project p = timeline({video("v1", "Screen", RippleMode::cut, {media_clip("a", 0, 2), media_clip("b", 1, 2)}),
                        audio("a1", "Mic", RippleMode::cut, {media_clip("a", 0, 2)})});
  p.settings.width = 0;
  p.lookTracks = {track_of("l", "Layout", TrackKind::layout, {layout("r", -1, 1)})};
  ProjectLook look;
  look.formats["portrait"].canvas = CanvasStyle{};
  look.formats["portrait"].canvas->padding = 0.5;
  look.fade = ProjectFade{Time{-1}, Time{0}};
  look.motionBlur = 2;
  look.canvas = CanvasStyle::suggested();
  p.look = look;
  // The list to compare with, taken while the project has the suggested style.
  const std::vector<ValidationIssue> found = project_validator::validate(p);
  // Makes sure there are plenty of findings to disturb; with an empty list the comparison below
  // would prove little.
  ASSERT_GE(found.size(), 8u);

  CanvasStyle bare;
  CanvasStyle widest = CanvasStyle::suggested();
  // The largest padding that passes, so this style is far from the bare one and still has no
  // problem.
  widest.padding = 0.2;
  widest.reservesShadowSpace = true;
  widest.screen = ItemFraming{.cornerRadius = 0.5, .inset = 0.02, .insetColor = RGBA{0, 0, 0, 0}, .shadow = 1};
  widest.visual = widest.screen;
  for (const CanvasStyle& style : {bare, widest}) {
    // The comparison holds only for styles without a problem: a faulty one would add a finding of
    // its own.
    ASSERT_FALSE(style.problem());
    p.look->canvas = style;
    EXPECT_EQ(project_validator::validate(p), found);
  }
}

// One fault for each stage, so the three findings show the order in which validate joins them: the
// core checks, then the look tracks, then motion blur.
TEST(LookValidation, LookIssuesFollowTheCoreOnes) {
  Project p;
  p.settings.width = 0;
  p.lookTracks = {track_of("l", "Layout", TrackKind::layout, {layout("a", -1, 1)})};
  p.look = ProjectLook{};
  p.look->motionBlur = -1;
  auto issues = project_validator::validate(p);
  ASSERT_EQ(issues.size(), 3u);
  EXPECT_EQ(issues[0], err("Canvas size must be positive."));
  EXPECT_EQ(issues[1], err("Layout region a starts before 0.", "a"));
  EXPECT_EQ(issues[2].message.rfind("The project's look: ", 0), 0u);
}

}  // namespace
}  // namespace corvelin
