#include <gtest/gtest.h>

#include <cmath>

#include "core/editing/editing.h"
#include "core/editing/test_timeline.h"
#include "core/json/parse.h"

namespace corvelin {
namespace {

using namespace test_timeline;

JSONValue patch(std::string_view json) { return JSONValue::from_json(parse(json).value()).value(); }

std::string error_of(const EditResult& r) { return r ? "ok" : r.error().to_string(); }

MediaItem picture(std::string id, MediaRole role, std::int64_t width, std::int64_t height, bool has_video = true) {
  MediaItem m = MediaItem::with_id(std::move(id), "/media/x.mov", MediaKind::video, role);
  m.width = width;
  m.height = height;
  m.hasVideo = has_video;
  return m;
}

// A project with the stock portrait format, whose id ("portrait") and name ("Short (9:16)") differ.
Project with_portrait() {
  Project p = timeline({});
  p.settings.alternateFormats.push_back(OutputFormat::portrait());
  return p;
}
const std::string kPortrait = OutputFormat::portrait().name;

TEST(SetCanvas, ShapesTheCanvasFromTheLargestScreenElseCameraElseTheCanvas) {
  struct Case {
    const char* name;
    std::vector<MediaItem> media;
    std::int64_t width, height;  // the canvas before
    CanvasAspect aspect;
    const char* result;
    std::int64_t new_width, new_height;
  };
  const Case cases[] = {
      {"screen recording", {picture("s", MediaRole::screen, 1920, 1080)}, 3840, 2160, CanvasAspect::ratio9x16, "ok",
       1080, 1920},
      {"no video media", {}, 3840, 2160, CanvasAspect::ratio1x1, "ok", 3840, 3840},
      {"no size anywhere", {}, 0, 2160, CanvasAspect::ratio1x1,
       "Invalid edit: no source size to shape the canvas from", 0, 2160},
      {"first of equal areas",
       {picture("a", MediaRole::screen, 2000, 1000), picture("b", MediaRole::screen, 1000, 2000)}, 10, 10,
       CanvasAspect::original, "ok", 2000, 1000},
      {"larger screen later",
       {picture("a", MediaRole::screen, 1280, 720), picture("b", MediaRole::screen, 2940, 1912)}, 10, 10,
       CanvasAspect::ratio16x9, "ok", 2940, 1654},
      {"camera when no screen has a size",
       {picture("s", MediaRole::screen, 0, 1080), picture("nv", MediaRole::screen, 5000, 5000, false),
        picture("c", MediaRole::camera, 1081, 721)},
       10, 10, CanvasAspect::original, "ok", 1082, 722},
      {"screen before a larger camera",
       {picture("c", MediaRole::camera, 3840, 2160), picture("s", MediaRole::screen, 1920, 1080)}, 10, 10,
       CanvasAspect::original, "ok", 1920, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = timeline({});
    p.media = c.media;
    p.settings.width = c.width;
    p.settings.height = c.height;
    p.look = ProjectLook{};
    p.look->formats[kPortrait].reframe = CanvasReframe::fill;
    EditContext context = EditContext::seeded(1);
    const auto r = Editing::set_canvas(p, {.aspect = c.aspect}, context);
    EXPECT_EQ(error_of(r), c.result);
    EXPECT_EQ(p.settings.width, c.new_width);
    EXPECT_EQ(p.settings.height, c.new_height);
    if (r) {
      EXPECT_EQ(p.look->aspect, c.aspect);
      EXPECT_EQ(p.look->formats.size(), 1u) << "the format overrides stay";
    }
    EXPECT_TRUE(context.notes.empty());
  }
}

TEST(SetCanvas, WarnsOnlyWhenABakedLookMeetsANewSize) {
  Project p = timeline({});
  p.media = {picture("s", MediaRole::screen, 1920, 1080)};
  p.settings.width = 1920;
  p.settings.height = 1080;
  p.metadata = {{"sv.package", "x"}, {"sv.importer", "3"}};

  EditContext same = EditContext::seeded(1);
  ASSERT_TRUE(Editing::set_canvas(p, {.aspect = CanvasAspect::ratio16x9}, same));
  EXPECT_TRUE(same.notes.empty());
  EXPECT_EQ(p.look->aspect, CanvasAspect::ratio16x9);

  EditContext changed = EditContext::seeded(1);
  ASSERT_TRUE(Editing::set_canvas(p, {.aspect = CanvasAspect::ratio9x16}, changed));
  ASSERT_TRUE(Editing::set_canvas(p, {.aspect = CanvasAspect::ratio9x16}, changed));
  EXPECT_EQ(changed.notes,
            std::vector<std::string>{
                "The canvas is 1080x1920 now, but this twin's look is baked into its clips for 1920x1080 by an older "
                "importer; import again (`nimbrello import --replace --aspect 9:16`) to get the look as model, laid "
                "out for the new shape."});

  p.metadata["sv.importer"] = "4";
  EditContext newer = EditContext::seeded(1);
  ASSERT_TRUE(Editing::set_canvas(p, {.aspect = CanvasAspect::ratio1x1}, newer));
  EXPECT_TRUE(newer.notes.empty());
}

TEST(SetCanvasStyle, MergesIntoTheProjectOrAFormatAndReplacesABackdropWhole) {
  EditContext context = EditContext::seeded(1);
  Project p = with_portrait();

  // The first style a format gets starts from the project's own.
  ASSERT_TRUE(Editing::set_canvas_style(p, {.patch = patch(R"({"padding": 0.1, "backdrop": {"gradient": {"preset": "aurora"}}})")},
                                        context));
  ASSERT_TRUE(Editing::set_canvas_style(p, {.patch = patch("{}"), .format = kPortrait}, context));
  EXPECT_EQ(p.look->formats.at(kPortrait).canvas, p.look->canvas);

  ASSERT_TRUE(Editing::set_canvas_style(p, {.patch = patch(R"({"screen": {"cornerRadius": 0.1}, "camera": {"shadow": 0.5}})"),
                                            .format = kPortrait},
                                        context));
  ASSERT_TRUE(Editing::set_canvas_style(p, {.patch = patch(R"({"screen": {"inset": 0.01}})"), .format = kPortrait},
                                        context));
  const CanvasStyle& portrait = *p.look->formats.at(kPortrait).canvas;
  EXPECT_EQ(portrait.screen.cornerRadius, 0.1) << "merged, not replaced";
  EXPECT_EQ(portrait.screen.inset, 0.01);
  EXPECT_EQ(portrait.camera.shadow, 0.5);
  EXPECT_EQ(portrait.padding, 0.1);
  EXPECT_EQ(p.look->canvas->screen.cornerRadius, 0) << "the project's own style is untouched";

  ASSERT_TRUE(Editing::set_canvas_style(p, {.patch = patch(R"({"backdrop": {"solid": {"color": {"r": 1, "g": 0, "b": 0}}}})")},
                                        context));
  EXPECT_EQ(p.look->canvas->backdrop, (CanvasBackdrop{CanvasBackdrop::Solid{RGBA{1, 0, 0, 1}}}));
  ASSERT_TRUE(Editing::set_canvas_style(p, {.patch = patch(R"({"backdrop": null})")}, context));
  EXPECT_EQ(p.look->canvas->backdrop, (CanvasBackdrop{CanvasBackdrop::None{}}));
  EXPECT_EQ(p.look->canvas->padding, 0.1);
}

TEST(SetCanvasStyle, RemovesAStyleAndWhatItLeavesEmpty) {
  EditContext context = EditContext::seeded(1);
  Project bare = timeline({});
  ASSERT_TRUE(Editing::set_canvas_style(bare, {.patch = JSONValue(nullptr)}, context));
  EXPECT_FALSE(bare.look) << "nothing to remove leaves no look behind";

  Project p = with_portrait();
  ASSERT_TRUE(Editing::set_canvas_style(p, {.patch = patch("{}"), .format = kPortrait}, context));
  ASSERT_TRUE(Editing::set_canvas_style(p, {.patch = JSONValue(nullptr), .format = kPortrait}, context));
  EXPECT_FALSE(p.look) << "the entry held only a canvas, and the look nothing else";

  ASSERT_TRUE(Editing::set_canvas_style(p, {.patch = patch("{}"), .format = kPortrait}, context));
  p.look->formats[kPortrait].reframe = CanvasReframe::fill;
  ASSERT_TRUE(Editing::set_canvas_style(p, {.patch = JSONValue(nullptr), .format = kPortrait}, context));
  ASSERT_TRUE(p.look);
  const FormatLook& left = p.look->formats.at(kPortrait);
  EXPECT_FALSE(left.canvas);
  EXPECT_EQ(left.reframe, CanvasReframe::fill);
}

TEST(SetCanvasStyle, Refusals) {
  struct Case {
    const char* patch;
    std::optional<std::string> format;
    const char* error;
  };
  const Case cases[] = {
      {"{}", "portrait", "Not found: output format portrait; add it to settings.alternateFormats first"},
      {"5", "nowhere", "Not found: output format nowhere; add it to settings.alternateFormats first"},
      {R"({"backdrop": {"solid": {"color": {"r": 1, "g": 0, "b": 0}}, "gradient": {"preset": "aurora"}}})", {},
       R"(Invalid edit: the backdrop is one of {"none": {}}, {"solid": {"color": {...}}}, {"gradient": {"preset": "aurora"}}, {"gradientCustom": {"start": {...}, "end": {...}, "angle": 135}} or {"image": {"path": "...", "blur": 0}})"},
      {R"({"padding": 0.3})", kPortrait, "Invalid edit: canvas style: padding must be 0 to 0.2"},
      {R"({"padding": "wide"})", {}, "Invalid edit: padding: expected a number"},
      {"[]", {}, "Invalid edit: the canvas style patch must be a JSON object, or null to remove it"},
      {"true", kPortrait, "Invalid edit: the canvas style patch must be a JSON object, or null to remove it"},
  };
  for (const Case& c : cases) {
    Project p = with_portrait();
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(error_of(Editing::set_canvas_style(p, {.patch = patch(c.patch), .format = c.format}, context)), c.error)
        << c.patch;
  }
}

TEST(SetProjectFade, LimitsAndRemoval) {
  struct Case {
    std::optional<double> in, out;
    const char* result;
  };
  const Case cases[] = {
      {{}, {}, "Invalid edit: give fadeIn, fadeOut or both (0 for none)"},
      {10, {}, "ok"},
      {10.001, {}, "Invalid edit: fadeIn must be 0 to 10.0 s"},
      {-0.5, 20, "Invalid edit: fadeIn must be 0 to 10.0 s"},
      {1, 10.5, "Invalid edit: fadeOut must be 0 to 10.0 s"},
      {{}, -1, "Invalid edit: fadeOut must be 0 to 10.0 s"},
  };
  for (const Case& c : cases) {
    Project p = timeline({});
    EditContext context = EditContext::seeded(1);
    const SetProjectFadeArgs args{c.in ? std::optional(sec(*c.in)) : std::nullopt,
                                  c.out ? std::optional(sec(*c.out)) : std::nullopt};
    EXPECT_EQ(error_of(Editing::set_project_fade(p, args, context)), c.result);
  }

  Project p = timeline({});
  EditContext context = EditContext::seeded(1);
  ASSERT_TRUE(Editing::set_project_fade(p, {.fadeOut = sec(1.5)}, context));
  EXPECT_EQ(p.look->fade, (ProjectFade{sec(0), sec(1.5)}));
  ASSERT_TRUE(Editing::set_project_fade(p, {.fadeIn = sec(2)}, context));
  EXPECT_EQ(p.look->fade, (ProjectFade{sec(2), sec(1.5)}));
  ASSERT_TRUE(Editing::set_project_fade(p, {.fadeIn = sec(0), .fadeOut = sec(0)}, context));
  EXPECT_FALSE(p.look);
}

TEST(SetMotionBlur, StoresTheShutterButNotTheDefault) {
  struct Case {
    std::optional<double> amount;
    std::optional<bool> reset;
    const char* result;
    std::optional<double> stored;
  };
  const double nan = std::nan("");
  const Case cases[] = {
      {0.8, {}, "ok", 0.8},
      {0.5, {}, "ok", {}},
      {0.8, true, "ok", 0.8},
      {{}, true, "ok", {}},
      {0, {}, "ok", 0},
      {{}, false, "Invalid edit: give amount (0 to 1) or reset", 0.3},
      {2, {}, "Invalid edit: the motion blur is a shutter from 0 to 1, not 2.0", 0.3},
      {nan, true, "Invalid edit: the motion blur is a shutter from 0 to 1, not nan", 0.3},
  };
  for (const Case& c : cases) {
    Project p = timeline({});
    p.look = ProjectLook{};
    p.look->motionBlur = 0.3;
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(error_of(Editing::set_motion_blur(p, {.amount = c.amount, .reset = c.reset}, context)), c.result);
    EXPECT_EQ(p.look ? p.look->motionBlur : std::nullopt, c.stored);
    EXPECT_EQ(p.look.has_value(), c.stored.has_value()) << "a look with nothing else set goes";
  }
}

TEST(SetVisualTrack, NamesAVideoTrackOrClears) {
  struct Case {
    std::optional<std::string> name;
    const char* result;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"  Visuals \n", "ok", {}},
      {"screen", "ok", "screen"},
      {" B-roll ", "ok", "B-roll"},
      {"Not yet made", "ok", "Not yet made"},
      {"  ", "ok", {}},
      {{}, "ok", {}},
      {"Both", "ok", "Both"},
      {"Screen",
       "Invalid edit: the Screen track is a source of its own; the Visual pane's track is another video track, like "
       "Visuals or B-roll",
       "Old"},
      {" Camera",
       "Invalid edit: the Camera track is a source of its own; the Visual pane's track is another video track, like "
       "Visuals or B-roll",
       "Old"},
      {"Music", "Invalid edit: Music is an audio track; the Visual pane's track is a video track", "Old"},
  };
  for (const Case& c : cases) {
    Project p = timeline({video("v1", "B-roll", RippleMode::follow), video("v2", "Both", RippleMode::follow),
                          audio("a1", "Music", RippleMode::follow), audio("a2", "Both", RippleMode::follow)});
    p.look = ProjectLook{};
    p.look->visualTrack = "Old";
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(error_of(Editing::set_visual_track(p, {.name = c.name}, context)), c.result);
    EXPECT_EQ(p.look ? p.look->visualTrack : std::nullopt, c.stored);
  }
}

}  // namespace
}  // namespace corvelin
