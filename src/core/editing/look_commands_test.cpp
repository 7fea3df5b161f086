/*
 * Runs the edits of a project's look on small in-memory timelines and compares the resulting
 * project, the notes in the edit context and the exact error texts. Several tests call one editing
 * function directly for a table of cases, each on a project built anew, so no case sees another's
 * changes. The last test goes the long way: JSON text becomes an EditCommand, the dispatcher
 * applies it to a shared starting layout, and a check reads the result. A recurring rule is that
 * defaults and empty entries are not stored, and that a look with nothing left in it is removed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <functional>

#include "core/commands/edit_command.h"
#include "core/dispatch/dispatch.h"
#include "core/editing/edit_operations.h"
#include "core/json/parse.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;

// Turns literal JSON into a patch value of whatever kind it spells, so a test can also pass 5, []
// or true where an object is expected. Both steps take value() without a test, so the text must be
// valid JSON.
JSONValue look_patch(std::string_view json) { return JSONValue::from_json(parse(json).value()).value(); }

// Path and media kind are fixed because the tests vary only the role, the size and whether there
// is video. With has_video false the item has a size but must still not count as a source for the
// canvas.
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
// Formats are looked up by name, so this is both the key into look->formats and the format
// argument of the edits.
const std::string kPortrait = OutputFormat::portrait().name;

// The shape comes from the screen item with the largest area, then from the camera, then from the
// canvas as it stands. For a fixed ratio the longer side is kept and the other is worked out from
// the aspect.
TEST(SetCanvas, ShapesTheCanvasFromTheLargestScreenElseCameraElseTheCanvas) {
  struct Case {
    const char* name;
    std::vector<MediaItem> media;
    std::int64_t width, height;  // the canvas before
    CanvasAspect aspect;
    // The text that outcome() gives: "ok" or the error's message. In the error case the new size
    // repeats the old one, which shows that a refused edit leaves the canvas alone.
    const char* result;
    std::int64_t new_width, new_height;
  };
  // Sizes come out even: 2940 wide at 16:9 would be 1653.75 high and is expected as 1654, and the
  // 1081x721 camera becomes 1082x722. An item with a zero side or without video has nothing to
  // offer, so the 0x1080 screen and the 5000x5000 one are both passed over for the camera.
  const Case cases[] = {
      {"screen recording",
       {picture("s", MediaRole::screen, 1920, 1080)},
       3840,
       2160,
       CanvasAspect::ratio9x16,
       "ok",
       1080,
       1920},
      {"no video media", {}, 3840, 2160, CanvasAspect::ratio1x1, "ok", 3840, 3840},
      {"no size anywhere",
       {},
       0,
       2160,
       CanvasAspect::ratio1x1,
       "Invalid edit: no source size to shape the canvas from",
       0,
       2160},
      {"first of equal areas",
       {picture("a", MediaRole::screen, 2000, 1000), picture("b", MediaRole::screen, 1000, 2000)},
       10,
       10,
       CanvasAspect::original,
       "ok",
       2000,
       1000},
      {"larger screen later",
       {picture("a", MediaRole::screen, 1280, 720), picture("b", MediaRole::screen, 2940, 1912)},
       10,
       10,
       CanvasAspect::ratio16x9,
       "ok",
       2940,
       1654},
      {"camera when no screen has a size",
       {picture("s", MediaRole::screen, 0, 1080), picture("nv", MediaRole::screen, 5000, 5000, false),
        picture("c", MediaRole::camera, 1081, 721)},
       10,
       10,
       CanvasAspect::original,
       "ok",
       1082,
       722},
      {"screen before a larger camera",
       {picture("c", MediaRole::camera, 3840, 2160), picture("s", MediaRole::screen, 1920, 1080)},
       10,
       10,
       CanvasAspect::original,
       "ok",
       1920,
       1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Project p = timeline({});
    p.media = c.media;
    p.settings.width = c.width;
    p.settings.height = c.height;
    p.look = ProjectLook{};
    // An override set beforehand, so the test can tell whether set_canvas keeps the rest of the
    // look when it writes the aspect.
    p.look->formats[kPortrait].reframe = CanvasReframe::fill;
    EditContext context = EditContext::seeded(1);
    const auto r = editing::set_canvas(p, {.aspect = c.aspect}, context);
    EXPECT_EQ(outcome(r), c.result);
    EXPECT_EQ(p.settings.width, c.new_width);
    EXPECT_EQ(p.settings.height, c.new_height);
    // A refused edit has no new aspect to compare, so the look is checked after a success only.
    if (r) {
      EXPECT_EQ(p.look->aspect, c.aspect);
      EXPECT_EQ(p.look->formats.size(), 1u) << "the format overrides stay";
    }
    // These projects carry no sv.package or sv.importer metadata, so even a changed size gives no
    // note.
    EXPECT_TRUE(context.notes.empty());
  }
}

TEST(SetCanvas, WarnsOnlyWhenABakedLookMeetsANewSize) {
  Project p = timeline({});
  p.media = {picture("s", MediaRole::screen, 1920, 1080)};
  p.settings.width = 1920;
  p.settings.height = 1080;
  // The note hangs on this metadata: with importer "3" a new size warns, and with "4", set further
  // down, it does not.
  p.metadata = {{"sv.package", "x"}, {"sv.importer", "3"}};

  // Screen and canvas are both 1920x1080, so 16:9 changes the stored aspect but not the size, and
  // no note is due.
  EditContext same = EditContext::seeded(1);
  ASSERT_TRUE(editing::set_canvas(p, {.aspect = CanvasAspect::ratio16x9}, same));
  EXPECT_TRUE(same.notes.empty());
  EXPECT_EQ(p.look->aspect, CanvasAspect::ratio16x9);

  EditContext changed = EditContext::seeded(1);
  ASSERT_TRUE(editing::set_canvas(p, {.aspect = CanvasAspect::ratio9x16}, changed));
  // The second call finds the canvas already at 1080x1920, so it adds nothing and the list below
  // holds one note, not two.
  ASSERT_TRUE(editing::set_canvas(p, {.aspect = CanvasAspect::ratio9x16}, changed));
  EXPECT_EQ(changed.notes,
            std::vector<std::string>{
                "The canvas is 1080x1920 now, but this twin's look is baked into its clips for 1920x1080 by an older "
                "importer; import again (`nimbrello import --replace --aspect 9:16`) to get the look as model, laid "
                "out for the new shape."});

  p.metadata["sv.importer"] = "4";
  EditContext newer = EditContext::seeded(1);
  // Square makes the canvas 1920x1920, a real change of size, so the absence of a note comes from
  // the importer number alone.
  ASSERT_TRUE(editing::set_canvas(p, {.aspect = CanvasAspect::ratio1x1}, newer));
  EXPECT_TRUE(newer.notes.empty());
}

// A patch is merged field by field, except for the backdrop, which is one of several kinds and is
// therefore swapped as a unit. Once a format has its own style, it and the project's style change
// independently.
TEST(SetCanvasStyle, MergesIntoTheProjectOrAFormatAndReplacesABackdropWhole) {
  EditContext context = EditContext::seeded(1);
  Project p = with_portrait();

  // The first style a format gets starts from the project's own.
  ASSERT_TRUE(editing::set_canvas_style(
      p, {.patch = look_patch(R"({"padding": 0.1, "backdrop": {"gradient": {"preset": "aurora"}}})")}, context));
  // An empty patch changes no field, yet it still gives the format a style of its own, here a copy
  // with padding 0.1 and the aurora gradient.
  ASSERT_TRUE(editing::set_canvas_style(p, {.patch = look_patch("{}"), .format = kPortrait}, context));
  EXPECT_EQ(p.look->formats.at(kPortrait).canvas, p.look->canvas);

  ASSERT_TRUE(editing::set_canvas_style(
      p, {.patch = look_patch(R"({"screen": {"cornerRadius": 0.1}, "camera": {"shadow": 0.5}})"), .format = kPortrait},
      context));
  // The screen object is patched a second time with inset alone. The cornerRadius of 0.1 from the
  // patch before must survive, so the merge has to reach into nested objects.
  ASSERT_TRUE(editing::set_canvas_style(p, {.patch = look_patch(R"({"screen": {"inset": 0.01}})"), .format = kPortrait},
                                        context));
  // This reference points into p.look, so it is read only until the next edit, which may store a
  // new look.
  const CanvasStyle& portrait = *p.look->formats.at(kPortrait).canvas;
  EXPECT_EQ(portrait.screen.cornerRadius, 0.1) << "merged, not replaced";
  EXPECT_EQ(portrait.screen.inset, 0.01);
  EXPECT_EQ(portrait.camera.shadow, 0.5);
  EXPECT_EQ(portrait.padding, 0.1);
  EXPECT_EQ(p.look->canvas->screen.cornerRadius, 0) << "the project's own style is untouched";

  ASSERT_TRUE(editing::set_canvas_style(
      p, {.patch = look_patch(R"({"backdrop": {"solid": {"color": {"r": 1, "g": 0, "b": 0}}}})")}, context));
  // The patch gives no alpha, and the colour is expected with alpha 1.
  EXPECT_EQ(p.look->canvas->backdrop, (CanvasBackdrop{CanvasBackdrop::Solid{RGBA{1, 0, 0, 1}}}));
  // A null backdrop means none, not "leave it as it is": the red set just before goes, while the
  // padding stays at 0.1.
  ASSERT_TRUE(editing::set_canvas_style(p, {.patch = look_patch(R"({"backdrop": null})")}, context));
  EXPECT_EQ(p.look->canvas->backdrop, (CanvasBackdrop{CanvasBackdrop::None{}}));
  EXPECT_EQ(p.look->canvas->padding, 0.1);
}

TEST(SetCanvasStyle, RemovesAStyleAndWhatItLeavesEmpty) {
  EditContext context = EditContext::seeded(1);
  Project bare = timeline({});
  // A null patch removes a style, unlike "{}", which creates one where there was none.
  ASSERT_TRUE(editing::set_canvas_style(bare, {.patch = JSONValue(nullptr)}, context));
  EXPECT_FALSE(bare.look) << "nothing to remove leaves no look behind";

  Project p = with_portrait();
  ASSERT_TRUE(editing::set_canvas_style(p, {.patch = look_patch("{}"), .format = kPortrait}, context));
  ASSERT_TRUE(editing::set_canvas_style(p, {.patch = JSONValue(nullptr), .format = kPortrait}, context));
  // Removal works outwards: without its canvas the format entry is empty and goes, and then the
  // look is empty and goes too.
  EXPECT_FALSE(p.look) << "the entry held only a canvas, and the look nothing else";

  ASSERT_TRUE(editing::set_canvas_style(p, {.patch = look_patch("{}"), .format = kPortrait}, context));
  // With a reframe beside the canvas the entry still says something, so this time removing the
  // style must keep both the entry and the look.
  p.look->formats[kPortrait].reframe = CanvasReframe::fill;
  ASSERT_TRUE(editing::set_canvas_style(p, {.patch = JSONValue(nullptr), .format = kPortrait}, context));
  ASSERT_TRUE(p.look);
  const FormatLook& left = p.look->formats.at(kPortrait);
  EXPECT_FALSE(left.canvas);
  EXPECT_EQ(left.reframe, CanvasReframe::fill);
}

// The table also fixes the order of the checks: the patch 5 is invalid in itself, but with the
// format "nowhere" the missing format is what gets reported. "portrait" is refused because it is
// the format's id, not its name.
TEST(SetCanvasStyle, Refusals) {
  struct Case {
    const char* patch;
    std::optional<std::string> format;
    const char* error;
  };
  const Case cases[] = {
      {"{}", "portrait", "Not found: output format portrait; add it to settings.alternateFormats first"},
      {"5", "nowhere", "Not found: output format nowhere; add it to settings.alternateFormats first"},
      {R"({"backdrop": {"solid": {"color": {"r": 1, "g": 0, "b": 0}}, "gradient": {"preset": "aurora"}}})",
       {},
       R"(Invalid edit: the backdrop is one of {"none": {}}, {"solid": {"color": {...}}}, {"gradient": {"preset": "aurora"}}, {"gradientCustom": {"start": {...}, "end": {...}, "angle": 135}} or {"image": {"path": "...", "blur": 0}})"},
      {R"({"padding": 0.3})", kPortrait, "Invalid edit: canvas style: padding must be 0 to 0.2"},
      {R"({"padding": "wide"})", {}, "Invalid edit: padding: expected a number"},
      {"[]", {}, "Invalid edit: the canvas style patch must be a JSON object, or null to remove it"},
      {"true", kPortrait, "Invalid edit: the canvas style patch must be a JSON object, or null to remove it"},
  };
  for (const Case& c : cases) {
    Project p = with_portrait();
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(outcome(editing::set_canvas_style(p, {.patch = look_patch(c.patch), .format = c.format}, context)),
              c.error)
        << c.patch;
  }
}

// The range includes both ends, so 10 passes and 10.001 does not. fadeIn is tested first: with
// -0.5 and 20 both out of range, the message names fadeIn.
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
    // A missing value stays missing instead of turning into 0 s, because leaving a fade out and
    // setting it to none are different requests.
    const SetProjectFadeArgs args{c.in ? std::optional(sec(*c.in)) : std::nullopt,
                                  c.out ? std::optional(sec(*c.out)) : std::nullopt};
    EXPECT_EQ(outcome(editing::set_project_fade(p, args, context)), c.result);
  }

  Project p = timeline({});
  EditContext context = EditContext::seeded(1);
  // Each call changes only the side it names: fadeOut 1.5 leaves fadeIn at 0, and the later fadeIn
  // 2 keeps fadeOut at 1.5.
  ASSERT_TRUE(editing::set_project_fade(p, {.fadeOut = sec(1.5)}, context));
  EXPECT_EQ(p.look->fade, (ProjectFade{sec(0), sec(1.5)}));
  ASSERT_TRUE(editing::set_project_fade(p, {.fadeIn = sec(2)}, context));
  EXPECT_EQ(p.look->fade, (ProjectFade{sec(2), sec(1.5)}));
  // Zero on both sides is the same as no fade, so the fade is dropped and the look, which holds
  // nothing else, goes with it.
  ASSERT_TRUE(editing::set_project_fade(p, {.fadeIn = sec(0), .fadeOut = sec(0)}, context));
  EXPECT_FALSE(p.look);
}

// The default is 0.5, which is accepted but stored as nothing, whereas 0 is a real choice and is
// stored. An amount wins over reset, and a bad amount is refused even when reset is given.
TEST(SetMotionBlur, StoresTheShutterButNotTheDefault) {
  struct Case {
    std::optional<double> amount;
    std::optional<bool> reset;
    const char* result;
    // What the look holds afterwards, empty when no value is stored. After a refusal it is still
    // the 0.3 set before the edit.
    std::optional<double> stored;
  };
  // NaN makes every ordered comparison false, so a range test that only asks for amount < 0 or
  // amount > 1 would let it through.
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
    EXPECT_EQ(outcome(editing::set_motion_blur(p, {.amount = c.amount, .reset = c.reset}, context)), c.result);
    // The look may be gone altogether, so a missing look is read as no stored value.
    EXPECT_EQ(p.look ? p.look->motionBlur : std::nullopt, c.stored);
    EXPECT_EQ(p.look.has_value(), c.stored.has_value()) << "a look with nothing else set goes";
  }
}

// The name is trimmed before it is judged, as "  Visuals \n" and " Camera" show. Visuals is stored
// as nothing, just like a blank or missing name. Screen and Camera are refused in that exact
// spelling, so the lowercase "screen" passes.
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
    // "Both" names a video and an audio track and is accepted, while "Music" is audio only and is
    // refused. A name that no track has yet is accepted too, so the setting may come before the
    // track.
    Project p = timeline({video("v1", "B-roll", RippleMode::follow), video("v2", "Both", RippleMode::follow),
                          audio("a1", "Music", RippleMode::follow), audio("a2", "Both", RippleMode::follow)});
    p.look = ProjectLook{};
    // Starting from "Old" shows that a refusal keeps the earlier name and that clearing really
    // removes it.
    p.look->visualTrack = "Old";
    EditContext context = EditContext::seeded(1);
    EXPECT_EQ(outcome(editing::set_visual_track(p, {.name = c.name}, context)), c.result);
    EXPECT_EQ(p.look ? p.look->visualTrack : std::nullopt, c.stored);
  }
}

// Every look command decoded from its JSON and run by the dispatcher, so a command that reaches no
// operation, the wrong one, or loses a field on the way shows up here.
Project look_project() {
  // The clip s1 shows the recording "scr" added below and fills 0 to 10 s, so the second hidden by
  // the hidePointer case falls on it.
  Clip s1 = media_clip("s1", 0, 10, "scr");
  // The checks rely on this order: the layout track is lookTracks[0] with r1 at 0 to 5 s, and the
  // zoom track is lookTracks[1] with z1 at 0 to 4 s.
  Project p = timeline({video("v1", "Screen", RippleMode::cut, {s1}), video("v2", "B-roll", RippleMode::follow),
                        layout_track("lay", RippleMode::cut, {region_clip("r1", 0, 5)}),
                        zoom_track("zm", RippleMode::cut, {zoom_clip("z1", 0, 4)})});
  MediaItem screen = picture("scr", MediaRole::screen, 1920, 1080);
  screen.pointer = PointerSource{"cursor.jsonl", {}, {}, {}, false};
  p.media.push_back(screen);
  p.settings.width = 1920;
  p.settings.height = 1080;
  p.settings.alternateFormats.push_back(OutputFormat::portrait());
  return p;
}

TEST(LookCommands, EachCommandReachesItsOperationThroughTheDispatcher) {
  struct Case {
    std::string json;
    // Takes the context as well as the project, because an id made up by the edit can only be read
    // from created_ids.
    std::function<void(const Project&, const EditContext&)> check;
  };
  const std::string portrait = "\"" + kPortrait + "\"";
  const Case cases[] = {
      {R"({"setCanvas": {"aspect": "9:16"}})",
       [](const Project& p, const EditContext&) {
         EXPECT_EQ(p.settings.width, 1080);
         EXPECT_EQ(p.settings.height, 1920);
         EXPECT_EQ(p.look->aspect, CanvasAspect::ratio9x16);
       }},
      {R"({"setCanvasStyle": {"patch": {"padding": 0.1}, "format": )" + portrait + "}}",
       [](const Project& p, const EditContext&) {
         // The style must land in the format's entry. If the format were lost in decoding, it
         // would show up in the project's own canvas instead.
         EXPECT_EQ(p.look->formats.at(kPortrait).canvas->padding, 0.1);
         EXPECT_FALSE(p.look->canvas);
       }},
      {R"({"setCanvasStyle": {"patch": null}})",  // null is a patch of its own, not a missing one
       [](const Project& p, const EditContext&) { EXPECT_FALSE(p.look); }},
      {R"({"setProjectFade": {"fadeIn": 1.5}})",
       [](const Project& p, const EditContext&) {
         EXPECT_EQ(p.look->fade, (ProjectFade{sec(1.5), sec(0)}));
       }},
      {R"({"setMotionBlur": {"amount": 0.8, "reset": true}})",
       [](const Project& p, const EditContext&) { EXPECT_EQ(p.look->motionBlur, 0.8); }},
      {R"({"setVisualTrack": {"name": " B-roll "}})",
       [](const Project& p, const EditContext&) { EXPECT_EQ(p.look->visualTrack, "B-roll"); }},
      {R"({"setDefaultLayout": {"preset": "STACK", "format": )" + portrait + "}}",
       [](const Project& p, const EditContext&) {
         // The preset is given in capitals and is expected in lower case.
         EXPECT_EQ(p.look->formats.at(kPortrait).defaultLayout->preset, "stack");
       }},
      {R"({"addLayoutRegion": {"range": {"start": 6, "duration": 2}, "preset": "stack", "id": "r2"}})",
       [](const Project& p, const EditContext& c) {
         // An id given in the command is used for the new region and is also reported as created.
         EXPECT_EQ(spans(p.lookTracks[0]), "r1 0-5, r2 6-8");
         EXPECT_EQ(c.created_ids, std::vector<std::string>{"r2"});
       }},
      {R"({"setLayoutRegion": {"clipID": "r1", "range": {"start": 1, "duration": 3}, "kind": "scene"}})",
       [](const Project& p, const EditContext&) {
         EXPECT_EQ(spans(p.lookTracks[0]), "r1 1-4");
         EXPECT_EQ(p.lookTracks[0].clips[0].content.as_layout()->kind, LayoutKind::scene);
       }},
      {R"({"removeLayoutRegion": {"clipIDs": ["r1"]}})",
       [](const Project& p, const EditContext&) { EXPECT_TRUE(p.lookTracks[0].clips.empty()); }},
      {R"({"applyLayoutPreset": {"preset": "split-r", "range": {"start": 4, "duration": 2}}})",
       [](const Project& p, const EditContext& c) {
         // The new region at 4 to 6 s overlaps r1 at 0 to 5 s, so r1 is shortened to end at 4.
         EXPECT_EQ(spans(p.lookTracks[0]), "r1 0-4, " + c.created_ids.back() + " 4-6");
         EXPECT_EQ(p.lookTracks[0].clips[1].content.as_layout()->preset, "split-r");
       }},
      // The zoom keeps its 0.5 ms overlap; the dispatcher then starts it where z1 ends.
      {R"({"addZoom": {"range": {"start": 3.9995, "duration": 2}, "level": 2, "id": "z2"}})",
       [](const Project& p, const EditContext&) {
         // Only the start moves, from 3.9995 to 4. The end stays at 5.9995, so the zoom is 1.9995
         // s long instead of 2.
         EXPECT_EQ(spans(p.lookTracks[1]), "z1 0-4, z2 4-5.9995");
         EXPECT_EQ(p.lookTracks[1].clips[1].content.as_zoom()->level, 2);
       }},
      {R"({"setZoom": {"clipID": "z1", "rect": {"x": 0, "y": 0, "width": 0.5, "height": 0.5}}})",
       [](const Project& p, const EditContext&) {
         EXPECT_EQ(p.lookTracks[1].clips[0].content.as_zoom()->rect, (Rect{0, 0, 0.5, 0.5}));
       }},
      {R"({"removeZoom": {"clipIDs": ["z1"]}})",
       [](const Project& p, const EditContext&) { EXPECT_TRUE(p.lookTracks[1].clips.empty()); }},
      {R"({"zoomToWords": {"words": {"text": "right here"}, "range": {"start": 6, "duration": 1}, "level": 3}})",
       [](const Project& p, const EditContext& c) {
         // The zoom reaches 0.6 s beyond the given range on both sides, so 6 to 7 s becomes 5.4 to
         // 7.6 s.
         EXPECT_EQ(spans(p.lookTracks[1]), "z1 0-4, " + c.created_ids.back() + " 5.4-7.6");
       }},
      {R"({"setPointerStyle": {"clipIDs": ["s1"], "scale": 2}})",
       [](const Project& p, const EditContext&) {
         // With clipIDs given, the style goes to the clip itself and no look is created for the
         // project.
         EXPECT_EQ(p.videoTracks[0].clips[0].pointer->scale, 2);
         EXPECT_FALSE(p.look);
       }},
      {R"({"setClickRipples": {"style": "ring"}})",
       [](const Project& p, const EditContext&) { EXPECT_EQ(p.look->pointer->ripples->style, RippleStyle::ring); }},
      {R"({"hidePointer": {"range": {"start": 1, "duration": 1}}})",
       [](const Project& p, const EditContext&) {
         EXPECT_EQ(p.videoTracks[0].clips[0].pointer->hiddenRanges,
                   (std::vector<TimeRange>{TimeRange{sec(1), sec(1)}}));
       }},
      {R"({"setReframe": {"mode": "fill", "format": )" + portrait + "}}",
       [](const Project& p, const EditContext&) {
         EXPECT_EQ(p.look->formats.at(kPortrait).reframe, CanvasReframe::fill);
       }},
      {R"({"setZoomFollow": {"clipIDs": ["z1"], "smoothing": 0.5}})",
       [](const Project& p, const EditContext&) {
         // The command gives only the smoothing, and the source is expected to be the pointer.
         EXPECT_EQ(p.lookTracks[1].clips[0].content.as_zoom()->follow, (ZoomFollow{0.5, ZoomFollowSource::pointer}));
       }},
      {R"({"setScene": {"camera": {"center": {"x": 0.2, "y": 0.8}, "relativeHeight": 0.3}}})",
       [](const Project& p, const EditContext&) {
         EXPECT_EQ(p.look->camera->center, (Point{0.2, 0.8}));
         EXPECT_EQ(p.look->camera->relativeHeight, 0.3);
       }},
      // The camera bubble is read from "camera" only.
      {R"({"setScene": {"bubble": {"relativeHeight": 0.5}, "screen": {"scale": 1.5}}})",
       [](const Project& p, const EditContext&) {
         EXPECT_FALSE(p.look->camera);
         // The command gives only the scale, and the center is expected in the middle, at 0.5 and
         // 0.5.
         EXPECT_EQ(p.look->screen, (ScreenPlacement{{0.5, 0.5}, 1.5}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto command = from_json<EditCommand>(parse(c.json).value());
    // ASSERT_TRUE leaves the whole test on failure, so a command that did not decode is never
    // dereferenced below, and the cases after it do not run.
    ASSERT_TRUE(command) << command.error().to_string();
    // Built anew for each case, since the expected spans count on r1, z1 and s1 being at their
    // starting places.
    Project p = look_project();
    EditContext context = EditContext::seeded(7);
    const auto r = editing::apply(*command, p, context);
    // The checks dereference what the edit should have stored, so they run only after it
    // succeeded.
    ASSERT_TRUE(r) << r.error().to_string();
    c.check(p, context);
  }
}

}  // namespace
}  // namespace corvelin
