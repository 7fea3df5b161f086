/*
 * Exercises the static calculations of CompositionAssembler and its canvas size with tables of
 * cases and exact expected results. Segments, zoom clips and projects are built in memory, so no
 * media is opened. Where one assembler, clip or project is reused, the checks build on the changes
 * made before them and their order matters.
 */
#include "media/render/composition_assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/look/zoom.h"
#include "media/av/leading_frames.h"

namespace corvelin::render {
namespace {

Time sec(double s) { return Time::from_seconds(s); }

TEST(CompositionAssembler, UndecodableStartTrimsTheSegment) {
  // Two stretches, 1 to 1.5 s and 4 to 5 s in source time. Their ends are exclusive, so a segment
  // starting exactly at 1.5 loses nothing.
  const av::leading_frames::LeadingFrameMap stretches{{{sec(1), sec(0.5)}, {sec(4), sec(1)}}};
  struct Case {
    const char* name;
    double start, duration, source_start, speed;
    bool freeze;
    std::optional<UndecodableStart> expected;  // trimmed segments hold (start, duration, source start)
  };
  const auto segment = [](double start, double duration, double source_start, double speed, bool freeze) {
    return PlannedSegment::create("c", "m", SegmentKind::Picture, sec(start), sec(duration), sec(source_start), speed,
                                  freeze);
  };
  // At speed 2, a start at 4 has one second of source left in the stretch, which is 0.5 s of
  // timeline: the segment moves from 10 to 10.5 and its source to 5. Speed 0 is calculated as 1
  // but stays 0 in the trimmed segment.
  const std::vector<Case> cases = {
      {"before every stretch", 10, 2, 0.5, 1, false, std::nullopt},
      {"at a stretch's end", 10, 2, 1.5, 1, false, std::nullopt},
      {"inside, something left", 10, 2, 1.25, 1, false,
       UndecodableStart{{sec(10), sec(0.25)}, segment(10.25, 1.75, 1.5, 1, false)}},
      {"inside at speed 2", 10, 2, 4, 2, false, UndecodableStart{{sec(10), sec(0.5)}, segment(10.5, 1.5, 5, 2, false)}},
      {"speed 0 counts as 1", 10, 2, 4, 0, false, UndecodableStart{{sec(10), sec(1)}, segment(11, 1, 5, 0, false)}},
      {"nothing left", 10, 0.2, 1.25, 1, false, UndecodableStart{{sec(10), sec(0.2)}, std::nullopt}},
      {"freeze frame is lost", 10, 2, 4.9, 1, true, UndecodableStart{{sec(10), sec(2)}, std::nullopt}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompositionAssembler::undecodable_start(segment(c.start, c.duration, c.source_start, c.speed, c.freeze),
                                                      stretches),
              c.expected)
        << c.name;

  // A negative source start is looked up at 0.
  const av::leading_frames::LeadingFrameMap at_zero{{{sec(0), sec(1)}}};
  EXPECT_EQ(CompositionAssembler::undecodable_start(segment(0, 3, -0.5, 1, false), at_zero),
            (UndecodableStart{{sec(0), sec(1.5)}, segment(1.5, 1.5, 1, 1, false)}));
}

// The arguments are positional, so this call has to follow the order the class declares. The
// project is taken by value; later changes to the caller's copy don't reach the assembler.
CompositionAssembler assembler_with(Project project) {
  return CompositionAssembler{std::nullopt,
                              std::move(project),
                              project_folder::ProjectFolder::create("/p"),
                              std::nullopt,
                              nullptr,
                              nullptr,
                              nullptr,
                              false,
                              false,
                              false,
                              SoundRenders::standard()};
}

TEST(CompositionAssembler, SizesAreEvenAndAtLeastTwo) {
  Project project;
  project.settings.width = 1081;
  project.settings.height = 1921;
  OutputFormat portrait = OutputFormat::portrait();
  portrait.width = 721;
  portrait.height = 1279;
  project.settings.alternateFormats = {portrait};
  CompositionAssembler assembler = assembler_with(project);
  // Half of 1081 is 540.5, which rounds up to 541 and gives 1082.
  EXPECT_EQ(assembler.composition_size(), (std::pair{1082.0, 1922.0}));
  assembler.format = portrait.name;
  EXPECT_EQ(assembler.composition_size(), (std::pair{722.0, 1280.0}));
  // An unknown format name falls back to the project's own size.
  assembler.format = "no such format";
  EXPECT_EQ(assembler.composition_size(), (std::pair{1082.0, 1922.0}));
  // The output size wins over the format, which is still set here. Half of 1.2 rounds to 1 and
  // gives 2, while 0 is raised to the minimum of 2.
  assembler.output_size = std::pair{1.2, 0.0};
  EXPECT_EQ(assembler.composition_size(), (std::pair{2.0, 2.0}));
  assembler.output_size = std::pair{641.0, 359.0};
  EXPECT_EQ(assembler.composition_size(), (std::pair{642.0, 360.0}));
}

TEST(CompositionAssembler, ShownScaleTakesTheLargestScaleAndZoom) {
  const auto zoom = [](LayoutSource target, std::optional<double> level, std::optional<Rect> rect) {
    ZoomRegion region;
    region.target = target;
    region.level = level;
    region.rect = rect;
    return Clip::create(ClipContent::zoom(region), Time{}, sec(1));
  };
  Track zooms;
  // Each pane sees only the zooms aimed at it: the camera a level of 2.5, the screen a default
  // level and a rect whose smaller side of 0.4 also gives 2.5.
  zooms.clips = {zoom(LayoutSource::camera, 2.5, std::nullopt), zoom(LayoutSource::screen, std::nullopt, std::nullopt),
                 zoom(LayoutSource::screen, std::nullopt, Rect{0, 0, 0.5, 0.4})};
  Clip clip = Clip::create(ClipContent::media("med"), Time{}, sec(1));
  MediaItem media;
  const auto with_role = [&media](MediaRole role) {
    media.role = role;
    return std::optional<MediaItem>(media);
  };

  // Without a media item there is no role to match to a pane, so the zooms are left out.
  EXPECT_EQ(CompositionAssembler::shown_scale(clip, std::nullopt, &zooms), 1);
  clip.video.emplace();
  clip.video->transform.scale = 0.5;
  // The number raises the scale from 0.5 to 0.8; the text value is passed over.
  clip.keyframes["video.transform.scale"] = {Keyframe{Time{}, ParamValue::number(0.8)},
                                             Keyframe{sec(1), ParamValue::string("big")}};
  // This role has no zoomable pane, so the scale stays under 1.
  EXPECT_EQ(CompositionAssembler::shown_scale(clip, with_role(MediaRole::broll), &zooms), 0.8);
  // The zoom lifts a scale under 1 to 1 before it multiplies.
  EXPECT_EQ(CompositionAssembler::shown_scale(clip, with_role(MediaRole::camera), &zooms), 2.5);
  EXPECT_DOUBLE_EQ(CompositionAssembler::shown_scale(clip, with_role(MediaRole::screen), &zooms), 2.5);  // 1 / 0.4
  // Even with no zoom track, a camera clip's 0.8 is lifted to 1.
  EXPECT_EQ(CompositionAssembler::shown_scale(clip, with_role(MediaRole::camera), nullptr), 1);
  clip.video->transform.scale = 3;
  // The limit of 4 holds for the zoom alone, so the product may reach 7.5.
  EXPECT_EQ(CompositionAssembler::shown_scale(clip, with_role(MediaRole::camera), &zooms), 3 * 2.5);

  Track tiny;
  // The side of 0.01 is raised to 0.25 before the division, hence 1 / 0.25 = 4.
  tiny.clips = {zoom(LayoutSource::screen, std::nullopt, Rect{0, 0, 0.01, 0.01})};  // counts at most 4
  clip.video->transform.scale = 1;
  EXPECT_EQ(CompositionAssembler::shown_scale(clip, with_role(MediaRole::screen), &tiny), 4);
}

TEST(CompositionAssembler, DecodeSizesFitTheViewer) {
  const av::quicktime::TrackTransform upright;
  // A rotation by 90° has its weight in b and c, which is how the sides are known to be swapped.
  const av::quicktime::TrackTransform quarter_turn{0, 1, -1, 0, 1080, 0};
  struct Case {
    const char* name;
    double scale, width, height;
    av::quicktime::TrackTransform transform;
    std::pair<double, double> output;
    std::optional<av::FrameSize> expected;
  };
  // The larger of the two ratios counts. 1360 / 1920 is about 0.708, just past the limit of 0.7.
  // The turned picture is shown as 1080 × 1920, so 540 × 960 is half of it, and the result is
  // given in unturned sides. Upright in that same canvas, the height needs 960 / 1080, about 0.89,
  // which is too much for a reduced size.
  const std::vector<Case> cases = {
      {"half size", 1, 3840, 2160, upright, {1920, 1080}, av::FrameSize{1920, 1080}},
      {"shown at twice its fit", 2, 3840, 2160, upright, {1920, 1080}, std::nullopt},
      {"just over 70 %", 1, 1920, 1080, upright, {1360, 766}, std::nullopt},
      {"odd sides round up to even", 1, 3840, 2160, upright, {1001, 563}, av::FrameSize{1002, 564}},
      {"never under 16", 1, 3840, 2160, upright, {2, 2}, av::FrameSize{16, 16}},
      {"quarter turned fits turned", 1, 1920, 1080, quarter_turn, {540, 960}, av::FrameSize{960, 540}},
      {"upright in the same canvas", 1, 1920, 1080, upright, {540, 960}, std::nullopt},
      {"no scale", 0, 3840, 2160, upright, {1920, 1080}, std::nullopt},
      {"a picture under 2 pixels", 1, 1, 2160, upright, {1920, 1080}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompositionAssembler::fitted_decode_size(c.scale, c.width, c.height, c.transform, c.output), c.expected)
        << c.name;
}

}  // namespace
}  // namespace corvelin::render
