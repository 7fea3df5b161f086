/*
 * Checks the import of a document's look, layout regions and zooms against timelines small enough
 * to work out by hand. The look tests call `apply_look` directly with values already set, to show
 * which are replaced, cleared or kept. The clip tests build a package with three recorded
 * segments, lay parts of them on a timeline, and compare the ids, starts and lengths of the clips.
 * The last test runs `apply` twice on one project to follow its tracks.
 */
#include "format/sv/sv_look_import.h"

#include <gtest/gtest.h>

#include "core/kit/sv_look_json.h"
#include "core/model/project.h"
#include "format/testing/sv_test_package.h"

namespace corvelin::format {
namespace {

Time seconds(double s) { return Time::from_seconds(s); }

// One fixed id for the regions and zooms made here, so two regions built from the same numbers are
// equal and can be compared whole.
const Uuid kId = *Uuid::parse(kTestSessionId);

// A package whose segments 1 to 3 last 20 s each.
SVPackage package_with_segments() {
  SVPackage package = in_memory_package();
  for (std::int64_t i = 1; i <= 3; ++i) package.manifest.segments.push_back(recorded_segment(i, 20));
  return package;
}

EditLayoutRegion region(std::int64_t segment, double start, double end) {
  EditLayoutRegion r{.id = kId, .segment_index = segment, .start = start, .end = end};
  r.preset_id = EditLayoutPresetID::bubbleBR;
  return r;
}

// The centre is left as `create` sets it, which the zoom test expects to be (0.5, 0.5). An empty
// `in` or `out` leaves that ramp unset, so the import has to fill it in.
EditZoom zoom(std::int64_t segment, double start, double end, std::optional<double> in, std::optional<double> out) {
  EditZoom z = EditZoom::create(segment, start, end, [] { return kId; });
  z.ramp_in = in;
  z.ramp_out = out;
  z.level = 2;
  return z;
}

TEST(SVLookImport, LookFromTheDocument) {
  struct Case {
    const char* what;
    std::string backdrop;  // the style's background image file name
    std::optional<CanvasAspect> given;
    std::optional<std::string> path;  // none: no backdrop
    CanvasAspect aspect;
  };
  // Only the plain file name keeps its picture. "~bg.png" is refused although it has no slash. The
  // third case also gives an aspect, and 1:1 must win over the document's 9:16.
  const Case cases[] = {
      {"a plain name", "bg.png", std::nullopt, "assets/backdrops/bg.png", CanvasAspect::ratio9x16},
      {"a name leaving the folder", "../bg.png", std::nullopt, std::nullopt, CanvasAspect::ratio9x16},
      {"an absolute path", "/tmp/bg.png", CanvasAspect::ratio1x1, std::nullopt, CanvasAspect::ratio1x1},
      {"a home path", "~bg.png", std::nullopt, std::nullopt, CanvasAspect::ratio9x16},
  };
  for (const Case& c : cases) {
    EditDocument document;
    document.style.background.value = EditStyleBackground::Image{c.backdrop, 0.3};
    document.aspect = EditAspect::portrait9x16;
    document.reframe = EditReframe::fill;
    document.style.motion_blur = 0.25;
    document.screen.scale = 0.8;

    std::optional<ProjectLook> look = ProjectLook{};
    // Set beforehand so that the checks can tell the two outcomes apart: the default layout must
    // be cleared, because the document has none, while the fade must stay.
    look->defaultLayout = LayoutChoice{.preset = "stack", .arrangement = std::nullopt, .kind = std::nullopt};
    look->fade = ProjectFade{seconds(1), seconds(2)};
    sv_look_import::apply_look(look, document, c.given);
    ASSERT_TRUE(look && look->canvas) << c.what;
    const auto* image = std::get_if<CanvasBackdrop::Image>(&look->canvas->backdrop.value);
    if (c.path) {
      ASSERT_TRUE(image) << c.what;
      EXPECT_EQ(image->path, *c.path);
      EXPECT_EQ(image->blur, 0.3);
    } else {
      EXPECT_TRUE(std::holds_alternative<CanvasBackdrop::None>(look->canvas->backdrop.value)) << c.what;
    }
    EXPECT_EQ(look->aspect, c.aspect) << c.what;
    EXPECT_EQ(look->reframe, CanvasReframe::fill);
    EXPECT_FALSE(look->defaultLayout) << c.what;  // the document has none
    EXPECT_EQ(look->motionBlur, 0.25);
    EXPECT_EQ(look->screen->scale, 0.8);
    // The camera was left at its defaults, so the expected bubble is made by sending a default
    // camera layer through the same JSON conversion.
    EXPECT_EQ(look->camera, sv_look::bubble(JSONValue::from_json(JsonCodec<EditCameraLayer>::write({})).value()));
    EXPECT_EQ(look->fade, (ProjectFade{seconds(1), seconds(2)}));  // left as it was
  }
}

TEST(SVLookImport, DefaultLayoutAndTheEditorsDefaultMotionBlur) {
  EditDocument document;
  document.default_layout = EditLayoutSelection{EditLayoutPresetID::bubblePill, {.base = EditLayoutSource::camera}};
  std::optional<ProjectLook> look = ProjectLook{};
  // The document keeps the default blur of 0.5, so this 0.8 must end up unset and not survive from
  // the old look.
  look->motionBlur = 0.8;
  sv_look_import::apply_look(look, document, std::nullopt);
  ASSERT_TRUE(look->defaultLayout);
  EXPECT_EQ(look->defaultLayout->preset, "bubble-pill");
  EXPECT_FALSE(look->motionBlur);  // 0.5, the earlier editor's own default
  EXPECT_EQ(look->aspect, CanvasAspect::original);
  EXPECT_EQ(look->reframe, CanvasReframe::fit);

  // With no look to start from, the import still has to create one.
  std::optional<ProjectLook> none;
  sv_look_import::apply_look(none, EditDocument{}, std::nullopt);
  EXPECT_TRUE(none);
}

TEST(SVLookImport, LayoutClipsThroughMergedPieces) {
  SVPackage package = package_with_segments();
  package.edit.layouts = std::vector<EditLayoutRegion>{
      region(2, 1, 6),          // played twice, far apart
      region(1, 5, 15),         // over two adjacent clips
      region(2, 7.99999, 8.5),  // only 10 us of it plays: less than a sample, so no clip and no number
      region(3, 0, 1),         region(1, 19.9, 20),  // under 0.3 s: dropped when sanitised
  };
  const SVTimeline timeline = SVTimeline::create({
      editor_clip(2, 4, 8),    // 0-4
      editor_clip(1, 0, 12),   // 4-16
      editor_clip(1, 12, 20),  // 16-24
      editor_clip(3, 0, 12),   // 24-36
      editor_clip(2, 0, 2),    // 36-38
  });
  const std::vector<Clip> clips = sv_look_import::region_clips(package, timeline);
  // Four clips from five regions. Segment 2 from 1 to 6 plays twice, as source 4-6 at 0-2 and
  // source 1-2 at 37-38. Segment 1 from 5 to 15 crosses a cut but runs on without a gap, so it is
  // one clip from 4 + 5 = 9 to 16 + 3 = 19. Segment 3 from 0 to 1 gives the last, at 24.
  ASSERT_EQ(clips.size(), 4u);
  // Made in region order (segment 1 first), then sorted by start.
  EXPECT_EQ(clips[0].id, "clip_svlayout002");
  EXPECT_EQ(clips[0].start, Time{});
  EXPECT_EQ(clips[0].duration, seconds(2));
  EXPECT_EQ(clips[1].id, "clip_svlayout001");
  EXPECT_EQ(clips[1].start, seconds(9));
  EXPECT_EQ(clips[1].duration, seconds(10));
  // Segment 3 comes last in region order, so it takes number 004 although it starts before 003.
  // The 10 us piece of segment 2 used up no number.
  EXPECT_EQ(clips[2].id, "clip_svlayout004");
  EXPECT_EQ(clips[2].start, seconds(24));
  EXPECT_EQ(clips[3].id, "clip_svlayout003");
  EXPECT_EQ(clips[3].start, seconds(37));
  EXPECT_EQ(clips[3].duration, seconds(1));

  // Compares a whole clip, so a field that the import set beyond these four would show up here.
  Clip expected;
  expected.id = "clip_svlayout001";
  expected.start = seconds(9);
  expected.duration = seconds(10);
  expected.content = ClipContent::layout(
      sv_look::region(JSONValue::from_json(JsonCodec<EditLayoutRegion>::write(region(1, 5, 15))).value()));
  EXPECT_EQ(clips[1], expected);
}

TEST(SVLookImport, ZoomClipsSpanBySpanWithResolvedRamps) {
  SVPackage package = package_with_segments();
  package.edit.zooms = std::vector<EditZoom>{
      zoom(1, 2, 3, 0.8, 0.6),                    // 1 s: ramps scaled to fit
      zoom(2, 1, 9, std::nullopt, std::nullopt),  // across two spans, to the first one's source end
  };
  const SVTimeline timeline = SVTimeline::create({
      editor_clip(1, 0, 10),            // 0-10
      editor_clip(2, 0, 1.0 / 3, 1),    // 10-10.333: ends off the grid of whole seconds
      editor_clip(2, 1.0 / 3, 5, 1.5),  // plays 1/3-5 at 1.5x
      editor_clip(2, 8, 20),
  });
  const std::vector<Clip> clips = sv_look_import::zoom_clips(package, timeline);
  // The first zoom gives one clip and the second gives two. The span playing source 0 to 1/3 ends
  // before the second zoom starts at 1, so it gives none.
  ASSERT_EQ(clips.size(), 3u);
  const auto* first = clips[0].content.as_zoom();
  ASSERT_TRUE(first);
  EXPECT_EQ(clips[0].id, "clip_svzoom001");
  EXPECT_EQ(clips[0].start, seconds(2));
  // 0.8 + 0.6 = 1.4 s of ramps in a 1 s zoom, so each is divided by 1.4 and together they last the
  // full second.
  EXPECT_EQ(first->rampIn, seconds(0.8 / 1.4));
  EXPECT_EQ(first->rampOut, seconds(0.6 / 1.4));
  EXPECT_EQ(first->level, 2);
  EXPECT_EQ(first->center, (Point{0.5, 0.5}));
  EXPECT_EQ(first->target, LayoutSource::screen);
  EXPECT_FALSE(first->continues);

  // The second zoom reaches the end of the 1/3-5 clip's source: it ends exactly where that clip does.
  const SVSpan& through = timeline.spans[2];
  EXPECT_EQ(clips[1].id, "clip_svzoom002");
  // The span starts at 10 + 1/3 and plays from source 1/3, so source 1 is reached (1 - 1/3) / 1.5
  // s later, at about 10.778.
  EXPECT_EQ(clips[1].start, seconds(10 + 1.0 / 3 + (1 - 1.0 / 3) / 1.5));
  // Compared exactly, with no tolerance: an end worked out again from the speed could differ from
  // the span's by a rounding step.
  EXPECT_EQ(end_of(clips[1]), through.start + through.duration);
  EXPECT_EQ(clips[2].id, "clip_svzoom003");
  EXPECT_EQ(clips[2].start, timeline.spans[3].start);
  // Source 8 to 9 is the part of the zoom that this last span plays.
  EXPECT_EQ(clips[2].duration, seconds(1));
  // Unset ramps become 0.6 s each. They fit the 8 s zoom and are not shortened, neither for the
  // 1.5x speed nor for the 1 s clip, which carries the same content.
  EXPECT_EQ(clips[1].content.as_zoom()->rampIn, seconds(0.6));
  EXPECT_EQ(clips[2].content, clips[1].content);
}

TEST(SVLookImport, ApplyReplacesTheLayoutAndZoomTracks) {
  SVPackage package = package_with_segments();
  const SVTimeline timeline = SVTimeline::create({editor_clip(1, 0, 20)});
  Project project = Project::create("Twin");
  Track other_layout;
  other_layout.id = "trk_mine";
  other_layout.name = "Framing";
  other_layout.kind = TrackKind::layout;
  Track video_kind = other_layout;
  video_kind.id = "trk_video";
  video_kind.kind = TrackKind::video;
  Track zooms = other_layout;
  // Copied with the id "trk_mine", so two tracks share it. That does no harm here, as tracks are
  // removed by their kind.
  zooms.kind = TrackKind::zoom;
  project.lookTracks = {other_layout, video_kind, zooms};

  sv_look_import::apply(project, package, timeline, std::nullopt);
  // The document has no regions or zooms yet, so both old tracks go, nothing replaces them and the
  // video track alone is left.
  ASSERT_EQ(project.lookTracks.size(), 1u);
  EXPECT_EQ(project.lookTracks[0].id, "trk_video");
  EXPECT_TRUE(project.look);

  package.edit.layouts = std::vector<EditLayoutRegion>{region(1, 0, 5)};
  package.edit.zooms = std::vector<EditZoom>{zoom(1, 6, 8, 0.5, 0.5)};
  // A second run on the same project: the video track keeps its first place and the new layout and
  // zoom tracks follow it in that order.
  sv_look_import::apply(project, package, timeline, std::nullopt);
  ASSERT_EQ(project.lookTracks.size(), 3u);
  EXPECT_EQ(project.lookTracks[0].id, "trk_video");
  const Track& layout = project.lookTracks[1];
  EXPECT_EQ(layout.id, "trk_svlayout");
  EXPECT_EQ(layout.name, "Layout");
  EXPECT_EQ(layout.kind, TrackKind::layout);
  EXPECT_EQ(layout.clips.size(), 1u);
  EXPECT_TRUE(layout.targeted);
  EXPECT_EQ(layout.rippleMode, RippleMode::cut);
  EXPECT_EQ(project.lookTracks[2].id, "trk_svzoom");
  EXPECT_EQ(project.lookTracks[2].name, "Zoom");
  EXPECT_EQ(project.lookTracks[2].clips.size(), 1u);
}

}  // namespace
}  // namespace corvelin::format
