/*
 * Checks how a project turns into a composition, from the arithmetic up to decoded pictures. The
 * early tests call the assembler's calculations directly: trimming past an undecodable stretch,
 * composition size, shown scale and decode size. The later ones change the project in a
 * BuildFixture, build it, and look at the lanes, the scene, the warnings and the calls its fake
 * decoder recorded. CompositionSources then asks a built composition for frames at a timeline
 * time. The last test does without the fake: ffmpeg writes a movie for it, so it needs that
 * program, and the process-wide decoder reads it.
 */
#include "media/composition/composition_assembler.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <string>
#include <vector>

#include "core/look/zoom.h"
#include "core/model/testing/test_timeline.h"
#include "media/composition/testing/composition_test_support.h"
#include "media/io/mux/leading_frames.h"
#include "media/io/testing/scratch_folder_test_support.h"
#include "media/render/decode/frame_stream.h"
#include "media/render/testing/frame_composer_test_support.h"

namespace corvelin::render {
namespace {

using composition_test::FakeDecoder;
using composition_test::movie;
using composition_test::video_item;

Time assembler_sec(double s) { return Time::from_seconds(s); }

TEST(CompositionAssembler, UndecodableStartTrimsTheSegment) {
  // The stretches are given as start and length: 1 to 1.5 s and 4 to 5 s of the file.
  const av::leading_frames::LeadingFrameMap stretches{
      {{assembler_sec(1), assembler_sec(0.5)}, {assembler_sec(4), assembler_sec(1)}}};
  struct Case {
    const char* name;
    double start, duration, source_start, speed;
    bool freeze;
    std::optional<UndecodableStart> expected;  // trimmed segments hold (start, duration, source start)
  };
  // Makes the inputs as well as the expected rests, so ids and kind agree and a mismatch can come
  // only from the times, the speed or the freeze flag.
  const auto segment = [](double start, double duration, double source_start, double speed, bool freeze) {
    return PlannedSegment::create("c", "m", SegmentKind::Picture, assembler_sec(start), assembler_sec(duration),
                                  assembler_sec(source_start), speed, freeze);
  };
  // A stretch's end is exclusive, so a source start of 1.5 is clear of it. From 1.25 there is 0.25
  // s to skip: the start moves from 10 to 10.25, 1.75 of the 2 s remain and reading begins at 1.5.
  // At speed 2 the 1 s left of the second stretch passes in 0.5 s of timeline. Speed 0 counts as 1
  // for the gap but stays 0 in the trimmed segment. The gap never outlasts the segment: 0.25 s to
  // skip in 0.2 s gives a 0.2 s gap and no rest.
  const std::vector<Case> cases = {
      {"before every stretch", 10, 2, 0.5, 1, false, std::nullopt},
      {"at a stretch's end", 10, 2, 1.5, 1, false, std::nullopt},
      {"inside, something left", 10, 2, 1.25, 1, false,
       UndecodableStart{{assembler_sec(10), assembler_sec(0.25)}, segment(10.25, 1.75, 1.5, 1, false)}},
      {"inside at speed 2", 10, 2, 4, 2, false,
       UndecodableStart{{assembler_sec(10), assembler_sec(0.5)}, segment(10.5, 1.5, 5, 2, false)}},
      {"speed 0 counts as 1", 10, 2, 4, 0, false,
       UndecodableStart{{assembler_sec(10), assembler_sec(1)}, segment(11, 1, 5, 0, false)}},
      {"nothing left", 10, 0.2, 1.25, 1, false,
       UndecodableStart{{assembler_sec(10), assembler_sec(0.2)}, std::nullopt}},
      {"freeze frame is lost", 10, 2, 4.9, 1, true,
       UndecodableStart{{assembler_sec(10), assembler_sec(2)}, std::nullopt}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompositionAssembler::undecodable_start(segment(c.start, c.duration, c.source_start, c.speed, c.freeze),
                                                      stretches),
              c.expected)
        << c.name;

  // A negative source start is looked up at 0.
  const av::leading_frames::LeadingFrameMap at_zero{{{assembler_sec(0), assembler_sec(1)}}};
  // The skip is still measured from the real source start: from -0.5 to the stretch's end at 1 is
  // 1.5 s, so the rest begins at 1.5 on the timeline and at 1 in the file.
  EXPECT_EQ(CompositionAssembler::undecodable_start(segment(0, 3, -0.5, 1, false), at_zero),
            (UndecodableStart{{assembler_sec(0), assembler_sec(1.5)}, segment(1.5, 1.5, 1, 1, false)}));
}

// The folder is /p, so the decoder is asked for a media path such as cam.mov as /p/cam.mov.
CompositionAssembler assembler_with(Project project) {
  return CompositionAssembler::create(std::move(project), project_folder::ProjectFolder::create("/p"));
}

// Odd sides go up to the next even number: 1081 / 2 = 540.5 rounds to 541 and gives 1082. The
// steps share one assembler and earlier settings stay in force, so their order also shows which
// setting wins.
TEST(CompositionAssembler, SizesAreEvenAndAtLeastTwo) {
  Project project;
  project.settings.width = 1081;
  project.settings.height = 1921;
  OutputFormat portrait = OutputFormat::portrait();
  portrait.width = 721;
  portrait.height = 1279;
  project.settings.alternateFormats = {portrait};
  CompositionAssembler assembler = assembler_with(project);
  EXPECT_EQ(assembler.composition_size(), (std::pair{1082.0, 1922.0}));
  assembler.format = portrait.name;
  EXPECT_EQ(assembler.composition_size(), (std::pair{722.0, 1280.0}));
  // A name that matches no alternate format falls back to the canvas instead of failing.
  assembler.format = "no such format";
  EXPECT_EQ(assembler.composition_size(), (std::pair{1082.0, 1922.0}));
  // The explicit size wins although a format name is still set. 1.2 / 2 = 0.6 rounds to 1 and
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
    return Clip::create(ClipContent::zoom(region), Time{}, assembler_sec(1));
  };
  Track zooms;
  // The second region has neither a level nor a rectangle; it must not lift the screen's zoom
  // above the 2.5 that the third one gives. In that third one the shorter side decides: 1 / 0.4,
  // not 1 / 0.5.
  zooms.clips = {zoom(LayoutSource::camera, 2.5, std::nullopt), zoom(LayoutSource::screen, std::nullopt, std::nullopt),
                 zoom(LayoutSource::screen, std::nullopt, Rect{0, 0, 0.5, 0.4})};
  Clip clip = Clip::create(ClipContent::media("med"), Time{}, assembler_sec(1));
  MediaItem media;
  const auto with_role = [&media](MediaRole role) {
    media.role = role;
    return std::optional<MediaItem>(media);
  };

  // A clip without video settings counts as scale 1, and without a media item there is no pane
  // whose zoom could apply.
  EXPECT_EQ(CompositionAssembler::shown_scale(clip, std::nullopt, &zooms), 1);
  clip.video.emplace();
  clip.video->transform.scale = 0.5;
  // The largest number among the fixed scale and the keyframes counts, here 0.8 over 0.5, and the
  // text keyframe is passed over. B-roll is on neither pane, so the 0.8 comes back unzoomed.
  clip.keyframes["video.transform.scale"] = {Keyframe{Time{}, ParamValue::number(0.8)},
                                             Keyframe{assembler_sec(1), ParamValue::string("big")}};
  EXPECT_EQ(CompositionAssembler::shown_scale(clip, with_role(MediaRole::broll), &zooms), 0.8);
  // The zoom lifts a scale under 1 to 1 before it multiplies.
  EXPECT_EQ(CompositionAssembler::shown_scale(clip, with_role(MediaRole::camera), &zooms), 2.5);
  EXPECT_DOUBLE_EQ(CompositionAssembler::shown_scale(clip, with_role(MediaRole::screen), &zooms), 2.5);  // 1 / 0.4
  // Camera media is lifted from 0.8 to 1 even when there is no zoom track, unlike the b-roll
  // above.
  EXPECT_EQ(CompositionAssembler::shown_scale(clip, with_role(MediaRole::camera), nullptr), 1);
  // The fixed scale now exceeds the 0.8 keyframe and is over 1, so it multiplies the zoom as it
  // is.
  clip.video->transform.scale = 3;
  EXPECT_EQ(CompositionAssembler::shown_scale(clip, with_role(MediaRole::camera), &zooms), 3 * 2.5);

  // A side of 0.01 would mean a zoom of 100 without the limit.
  Track tiny;
  tiny.clips = {zoom(LayoutSource::screen, std::nullopt, Rect{0, 0, 0.01, 0.01})};  // counts at most 4
  clip.video->transform.scale = 1;
  EXPECT_EQ(CompositionAssembler::shown_scale(clip, with_role(MediaRole::screen), &tiny), 4);
}

TEST(CompositionAssembler, DecodeSizesFitTheViewer) {
  const av::quicktime::TrackTransform upright;
  // The zero diagonal swaps the axes, and the 1080 shifts the turned picture, now 1080 wide and
  // 1920 high, back to start at 0.
  const av::quicktime::TrackTransform quarter_turn{0, 1, -1, 0, 1080, 0};
  struct Case {
    const char* name;
    double scale, width, height;
    av::quicktime::TrackTransform transform;
    std::pair<double, double> output;
    std::optional<av::FrameSize> expected;
  };
  // The larger of the two side ratios decides. An upright 1920 × 1080 picture in a 540 × 960
  // canvas has 540 / 1920 = 0.28 and 960 / 1080 = 0.89, and 0.89 is over the 70 % limit, so it
  // decodes whole. Turned, both ratios are 0.5, and the result is given in the file's own
  // orientation, 960 × 540. In the odd canvas 1001 / 3840 gives sides of 1001 and about 563.06,
  // which become 1002 and 564. A scale of 0 or a side under 2 pixels gives no reduced size.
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

// Loads what it is given by path and fails other paths; frames are 2 by 2 and every asked source time is kept.
// A clip of `media` from `source_start` on.
Clip media_clip(std::string id, std::string media, double start, double duration, double source_start = 0) {
  return test_timeline::at_source(test_timeline::media_clip(std::move(id), start, duration, std::move(media)),
                                  source_start);
}

// A project with one empty video track and a decoder that knows one file. Tests change `project`
// or the decoder's files first and then call build, which assembles from a copy of the project as
// it stands at that moment.
struct BuildFixture {
  std::shared_ptr<FakeDecoder> decoder = std::make_shared<FakeDecoder>();
  Project project;

  BuildFixture() {
    project.settings.width = 1081;
    project.settings.height = 1921;
    // med_gone has no file in the decoder, so opening it fails. The repeated med_cam names another
    // file, which would show up in the results if the later item won.
    project.media = {video_item("med_cam", "cam.mov"), video_item("med_gone", "gone.mov"),
                     video_item("med_cam", "other.mov")};
    project.videoTracks.emplace_back().kind = TrackKind::video;
    av::LoadedSource cam = movie("/p/cam.mov", 3840, 2160);
    // The first half second of cam.mov can't be decoded, so a clip that starts at source 0 loses
    // 0.5 s unless the test removes the stretch.
    cam.video->leading_frames = av::leading_frames::LeadingFrameMap{{{assembler_sec(0), assembler_sec(0.5)}}};
    decoder->files.emplace("/p/cam.mov", cam);
  }

  // The decoder is shared with the assembler, so its load counts and asked times can be read after
  // the build.
  std::optional<BuiltComposition> build(bool fit = false) {
    CompositionAssembler assembler = assembler_with(project);
    assembler.decoder = decoder;
    assembler.fit_decode_sizes = fit;
    return assembler.build();
  }
};

TEST(CompositionAssembler, EmptyTimelineBuildsNothing) {
  BuildFixture f;
  EXPECT_EQ(f.build(), std::nullopt);
  // An empty timeline is noticed before any file is opened.
  EXPECT_TRUE(f.decoder->loads.empty());
}

TEST(CompositionAssembler, BuildOpensEachFileOnceAndPlacesWhatOpened) {
  BuildFixture f;
  f.project.videoTracks[0].clips = {media_clip("clip_a", "med_cam", 0, 2), media_clip("clip_b", "med_gone", 2, 2),
                                    media_clip("clip_c", "med_gone", 4, 1)};
  const std::optional<BuiltComposition> built = f.build();
  ASSERT_TRUE(built);
  // Two clips use the missing file, yet its message appears once.
  EXPECT_EQ(built->warnings,
            std::vector<std::string>{"Couldn't open gone.mov: Can't read gone.mov: the file is missing"});
  // A file that opened is kept and reused, while one that failed is tried again, hence the 2.
  EXPECT_EQ(f.decoder->loads, (std::map<std::filesystem::path, int>{{"/p/cam.mov", 1}, {"/p/gone.mov", 2}}));
  EXPECT_EQ(built->size, (std::pair{1082.0, 1922.0}));
  // The clips that could not be opened still count towards the length: the last one ends at 4 + 1
  // = 5 s.
  EXPECT_EQ(built->duration, assembler_sec(5));

  // The picture starts after the undecodable stretch; the scene clip knows the gap.
  ASSERT_EQ(built->lanes.size(), 1u);
  ASSERT_EQ(built->lanes[0].size(), 1u);
  const PlacedSegment& placed = built->lanes[0][0];
  EXPECT_EQ(placed.clip_id, "clip_a");
  EXPECT_EQ(placed.start, assembler_sec(0.5));
  EXPECT_EQ(placed.duration, assembler_sec(1.5));
  EXPECT_EQ(placed.decode_size, std::nullopt);
  const SceneClip* clip_a = built->scene->clip("clip_a");
  ASSERT_NE(clip_a, nullptr);
  EXPECT_EQ(clip_a->picture_damage, (TimeRange{assembler_sec(0), assembler_sec(0.5)}));
  EXPECT_EQ(clip_a->picture_track->path, "/p/cam.mov");
  EXPECT_EQ(clip_a->media->path, "cam.mov");  // the first item of a repeated id
  // The clip stays in the scene without a picture, although it has no placed segment.
  EXPECT_FALSE(built->scene->clip("clip_b")->picture_track);
  EXPECT_EQ(built->scene->canvas_width, 1082);
  EXPECT_EQ(built->scene->frame_duration, Time{Time::per_second / 30});

  // Frames come from the lane's segment at the source time; its end belongs to the next (unplaced) segment.
  const CompositionSources inside(*built, *f.decoder, assembler_sec(1));
  // The segment starts at 0.5 on the timeline and at 0.5 in the file, so timeline second 1 is
  // source second 1. Lane 1 doesn't exist and gives no frame.
  EXPECT_TRUE(inside.frame(0));
  EXPECT_FALSE(inside.frame(1));
  EXPECT_FALSE(CompositionSources(*built, *f.decoder, assembler_sec(2)).frame(0));
  EXPECT_FALSE(CompositionSources(*built, *f.decoder, assembler_sec(0.25)).frame(0));
  // The lookups at 2 s (the end) and at 0.25 s (in the gap) found no segment and so never reached
  // the decoder.
  EXPECT_EQ(f.decoder->asked, std::vector<Time>{assembler_sec(1)});
}

TEST(CompositionAssembler, FrameRateWithoutFramesAssemblesAtThirtyAFrame) {
  BuildFixture f;
  // A rate of 0 / 1 has no frame length to divide by, so the frame falls back to 1/30 s and the
  // clip is still placed.
  f.project.settings.frameRate = FrameRate{0, 1};
  f.project.videoTracks[0].clips = {media_clip("clip_a", "med_cam", 0, 2)};
  const std::optional<BuiltComposition> built = f.build();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->scene->frame_duration, Time{Time::per_second / 30});
  EXPECT_EQ(built->lanes.at(0).size(), 1u);
}

TEST(CompositionAssembler, PicturesThisComputerCantDecodeAreLeftOut) {
  BuildFixture f;
  f.project.media.push_back(video_item("med_odd", "clips/odd.mov"));
  av::LoadedSource odd = movie("/p/clips/odd.mov", 1920, 1080);
  // The file opens but carries no picture track, just the codec's code. That takes a different
  // path from a file that fails to open and gives a different warning.
  odd.video.reset();
  odd.undecodable_codec = "zzzz";
  f.decoder->files.emplace("/p/clips/odd.mov", odd);
  f.project.videoTracks[0].clips = {media_clip("clip_a", "med_odd", 0, 2)};
  const std::optional<BuiltComposition> built = f.build();
  ASSERT_TRUE(built);
  EXPECT_EQ(built->warnings, std::vector<std::string>{fmt::format(
                                 "Left out clips/odd.mov: this computer can't decode its {}. Rescan the folder "
                                 "(nimbrello media --refresh) and the engine converts it.",
                                 codec_name("zzzz"))});
  // The lane itself remains, with nothing in it.
  EXPECT_TRUE(built->lanes.at(0).empty());
  EXPECT_FALSE(built->scene->clip("clip_a")->picture_track);
}

TEST(CompositionAssembler, LoopingClipAtSpeedTwoWrapsItsSourceTime) {
  BuildFixture f;
  // From source second 1, 8 s at speed 2 need 16 s of media, more than the file has, so the clip
  // has to wrap.
  Clip looping = media_clip("clip_a", "med_cam", 0, 8, 1);
  looping.speed = 2;
  looping.loop = true;
  f.project.videoTracks[0].clips = {looping};
  // The second pass plays the file's start again, where the fixture's stretch lies. The decoder
  // holds its own copy of the source, so the change is made there.
  f.decoder->files.at("/p/cam.mov").video->leading_frames.reset();
  const std::optional<BuiltComposition> built = f.build();
  ASSERT_TRUE(built);
  // At 1 s the source time is 1 + 2 × 1 = 3 without wrapping, so both lookups must ask for the
  // same frame.
  for (double t : {1.0, 6.0}) EXPECT_TRUE(CompositionSources(*built, *f.decoder, assembler_sec(t)).frame(0)) << t;
  // 1 + 2 × 6 = 13 s of a 10 s media plays its third second again.
  EXPECT_EQ(f.decoder->asked, (std::vector<Time>{assembler_sec(3), assembler_sec(3)}));
}

TEST(CompositionAssembler, FittedDecodeSizesFollowTheClipsScale) {
  BuildFixture f;
  f.project.settings.width = 1920;
  f.project.settings.height = 1080;
  // Both clips read from source second 2, clear of the undecodable first half second. The 3840 ×
  // 2160 picture needs half its size in this canvas; at scale 2 it needs all of it, so no reduced
  // size is set.
  Clip doubled = media_clip("clip_b", "med_cam", 2, 2, 2);
  doubled.video.emplace();
  doubled.video->transform.scale = 2;
  f.project.videoTracks[0].clips = {media_clip("clip_a", "med_cam", 0, 2, 2), doubled};
  const std::optional<BuiltComposition> built = f.build(true);
  ASSERT_TRUE(built);
  // Sizes are gathered across the lanes, so the check doesn't depend on which lane a clip was put
  // in.
  std::vector<std::optional<av::FrameSize>> sizes;
  for (const auto& lane : built->lanes)
    for (const PlacedSegment& placed : lane) sizes.push_back(placed.decode_size);
  EXPECT_EQ(sizes, (std::vector<std::optional<av::FrameSize>>{av::FrameSize{1920, 1080}, std::nullopt}));
}

// A movie whose frame n is grey at video level 16 + 24 n, so a pixel tells the frame.
TEST(CompositionAssembler, FramesOfARealMovieFollowTheTimeline) {
  testing_support::ScratchFolder folder("composition-assembler");
  // 0.2667 s at 30 frames a second is 8 frames, with levels from 16 to 16 + 24 × 7 = 184.
  // Quantiser 0 keeps the greys exact enough to tell the frames apart.
  const std::string command = fmt::format(
      "ffmpeg -nostdin -v error -y -f lavfi -i \"color=c=black:s=32x32:r=30:d=0.2667,geq=lum='16+24*N':cb=128:cr=128\" "
      "-c:v libx264 -qp 0 -pix_fmt yuv420p -bf 0 '{}'",
      (folder / "coded.mov").string());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  Project project;
  project.settings.width = 32;
  project.settings.height = 32;
  MediaItem item = video_item("med_coded", "coded.mov");
  item.duration = Time::from_seconds(8.0 / 30);
  project.media = {item};
  const Time frame{Time::per_second / 30};
  // Times are set as whole multiples of one frame, so the cut falls exactly on a frame boundary.
  // Timeline frames 0 to 3 show source frames 0 to 3, and 4 and 5 show 6 and 7.
  Clip first = media_clip("clip_a", "med_coded", 0, 0);
  first.duration = Time{frame.flicks * 4};
  Clip second = media_clip("clip_b", "med_coded", 0, 0);
  second.start = Time{frame.flicks * 4};
  second.duration = Time{frame.flicks * 2};
  second.sourceStart = Time{frame.flicks * 6};
  project.videoTracks.emplace_back().kind = TrackKind::video;
  project.videoTracks[0].clips = {first, second};

  const std::optional<BuiltComposition> built =
      CompositionAssembler::create(project, project_folder::ProjectFolder::create(folder.path())).build();
  ASSERT_TRUE(built);
  EXPECT_TRUE(built->warnings.empty());
  av::Decoder& decoder = *built->scene->decoder;
  const composer_test::Reader reader;
  // Gives the number of the source frame on screen, or -1 when no lane has a picture. The reader's
  // greys span 0 to 255 while the movie's span 219 levels from 16, so the value is scaled back and
  // divided by the step of 24: frame 3 reads as about 84, and 84 × 219 / 255 / 24 is about 3.
  const auto frame_shown = [&](Time when) -> int {
    for (std::size_t lane = 0; lane < built->lanes.size(); ++lane)
      if (std::optional<image::Image> picture = CompositionSources(*built, decoder, when).frame(lane)) {
        const int grey = composer_test::at(reader.read(*picture, 32, 32), 16, 16)[1];
        return static_cast<int>(std::lround(grey * 219.0 / 255 / 24));
      }
    return -1;
  };
  EXPECT_EQ(frame_shown(frame), 1);
  EXPECT_EQ(frame_shown(Time{frame.flicks * 3}), 3);
  EXPECT_EQ(frame_shown(Time{frame.flicks * 4}), 6);  // the end of one segment is the start of the next
  EXPECT_EQ(frame_shown(Time{frame.flicks * 5}), 7);
  EXPECT_EQ(frame_shown(Time{frame.flicks * 6}), -1);
}

}  // namespace
}  // namespace corvelin::render
