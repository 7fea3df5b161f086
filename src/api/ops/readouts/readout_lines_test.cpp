/*
 * Checks the read-out's texts by comparing exact strings, so a change of wording, rounding or
 * order shows up here. Clips come from the shared timeline builders and go through settings_of,
 * which fixes the lookup tables; the larger tests run a table of inputs and expected texts. The
 * last test builds a project and compares its look lines, first with look tracks only, then with a
 * look and the importer's note. Limits such as infinite ratios, alpha that is not a number and
 * repeated media ids are covered next to the ordinary cases.
 */
#include "api/ops/readouts/readout_lines.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/look/layout_presets.h"
#include "core/look/project_look.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin {
namespace {

using namespace test_timeline;
using Items = std::vector<std::string>;

// The fixed tables make three things testable by id alone: group "g7" is number 2, the clip "snd"
// plays the sound of "tr_9", and media "med_a" shows as a.mov unless a case passes other names.
Items settings_of(const Clip& clip, const timeline_dump::MediaNames& names = {{"med_a", "a.mov"}}) {
  return timeline_dump::clip_settings(clip, {{"g7", 2}}, names, {{"snd", "tr_9"}});
}

// clip_settings reads picture settings only when the clip has them, so a case that changes one
// starts from a default set. The clip is taken by value, and the caller's stays as it was.
Clip pictured(Clip c) {
  c.video = VideoProperties{};
  return c;
}

Clip sounding(Clip c) {
  c.audio = AudioProperties{};
  return c;
}

TEST(ReadoutLines, ClipSettingsTable) {
  const Clip defaults = pictured(sounding(media_clip("c", 0, 1)));
  Clip moved = pictured(media_clip("c", 0, 1));
  // Only x leaves the centre; the expected text must still give the scale and both coordinates.
  moved.video->transform.position = Point{0.3, 0.5};
  Clip rounded = pictured(media_clip("c", 0, 1));
  // Scale and speed get the same number on purpose: the scale is cut to 1.235, the speed keeps all
  // its digits. The rotation, 89.9996, rounds up to a whole 90.
  rounded.video->transform.scale = 1.23456;
  rounded.video->transform.rotation = 89.9996;
  rounded.speed = 1.23456;
  Clip gained = sounding(media_clip("c", 0, 1));
  gained.audio->gainDB = -3.25;
  // At three decimals this rounds to 60, yet the form stays that of a time under a minute:
  // "60.000s", not "01:00.000".
  gained.audio->fadeIn = Time::from_seconds(59.9996);
  gained.audio->fadeOut = sec(75);
  Clip long_fade = sounding(media_clip("c", 0, 1));
  long_fade.audio->fadeIn = sec(7200);
  // The same name "a" on a media clip and on a title: it repeats the file a.mov in the first and
  // is dropped, but the title has no file to repeat.
  Clip same_name = named(media_clip("c", 0, 1), "a");
  Clip title_name = named(text_clip("c", 0, 1), "a");

  // Sets nearly everything at once so that one expected list fixes the order of the items. The id
  // "snd" is what brings in the "sound of" item.
  Clip everything = pictured(sounding(named(media_clip("snd", 0, 1), "Take two")));
  everything.linkGroup = "g7";
  everything.enabled = false;
  everything.speed = 2;
  everything.loop = true;
  VideoProperties& v = *everything.video;
  v.layoutPreset = "pipRight";
  v.ownFraming = true;
  v.transform = Transform{Point{0.25, 0.75}, 0.5, -12.5};
  v.crop = Crop{0.1, 0, 0.2, 0.05};
  v.opacity = 0.8;
  v.blend = BlendMode::softLight;
  // Setting a glow, spotlight or cutout is enough to have it shown, so their default values appear
  // in the expected text.
  v.glow = Glow{};
  v.spotlight = Spotlight{};
  v.cameraMove = CameraMove{};
  v.cameraMove->direction = "in";
  v.cameraMove->start = sec(0.5);
  v.cameraMove->duration = sec(2);
  v.cutout = Cutout{};
  // One effect on and one off, to show that the second is kept and marked.
  v.effects = {Effect{"e1", "blur", true, {}}, Effect{"e2", "vignette", false, {}}};
  v.formatOverrides = {{"portrait", FormatOverride{}}, {"square", FormatOverride{}}};
  AudioProperties& a = *everything.audio;
  a.muted = true;
  a.gainDB = 6;
  a.normalizeTo = -16;
  a.fadeIn = sec(0.5);
  a.fadeOut = sec(1);
  a.voiceIsolation = 0.75;
  // The second step is switched off, and the expected text names only the first.
  a.voiceChain = VoiceChain{{VoiceStep{VoiceStepKind::denoise, true, VoiceStrength::automatic(), {}},
                             VoiceStep{VoiceStepKind::eq, false, VoiceStrength::amount(1), {}}}};
  a.effects = {Effect{"e3", "compressor", true, {}}};
  // One path for each of the three prefixes that are stripped. The keyframe lists are empty, since
  // only the paths are printed.
  everything.keyframes = {{"audio.gainDB", {}}, {"video.opacity", {}}, {"video.transform.scale", {}}};
  // The first tag is one parse_tag recognises, so only the other two are expected.
  everything.tags = {"kit:color={brand.accent}", "hero", "b-roll"};

  Clip styled = text_clip("t", 0, 1);
  TextContent& text = std::get<TextContent>(styled.content.value);
  text.animationIn = "fade";
  text.animationOut = "slide";
  text.style.size = 64;
  // With alpha 0 the background is expected as "none", not as a black with its alpha.
  text.style.backgroundColor = RGBA{0, 0, 0, 0};

  // The rows point at the clips above, so those have to outlive the table.
  struct Case {
    const char* what;
    const Clip* clip;
    Items items;
  } cases[] = {
      {"defaults", &defaults, {}},
      {"moved at scale 1", &moved, {"scale 1 at 0.3,0.5"}},
      {"rounding", &rounded, {"speed 1.23456x", "scale 1.235", "rotated 90"}},
      {"gain and fades", &gained, {"gain -3.3 dB", "fade in 60.000s", "fade out 01:15.000"}},
      {"two hours", &long_fade, {"fade in 2:00:00.000"}},
      {"named like its file", &same_name, {}},
      {"a title named the same", &title_name, {"named \"a\""}},
      {"text", &styled, {"in fade", "out slide", "style size=64 backgroundColor=none"}},
      {"every row in order",
       &everything,
       {"sound of tr_9",
        "named \"Take two\"",
        "linked #2",
        "disabled",
        "speed 2x",
        "loops",
        "layout pipRight",
        "own framing",
        "scale 0.5 at 0.25,0.75",
        "rotated -12.5",
        "crop l0.1 r0.2 b0.05",
        "opacity 0.8",
        "blend softLight",
        "glow 60 size 24 {brand.accent}",
        "spotlight 55 soft 24 blur 0",
        "camera move push in 50 from 0.5 for 2",
        "cutout",
        "fx blur, vignette(off)",
        "formats portrait, square",
        "muted",
        "gain 6 dB",
        "level -16 LUFS",
        "fade in 0.500s",
        "fade out 1.000s",
        "isolate voice 0.75",
        "voice chain denoise auto",
        "fx compressor",
        "animates gainDB,opacity,scale",
        "#hero #b-roll"}},
  };
  // The row's label is printed on failure, as the lists alone don't tell which clip was at fault.
  for (const Case& c : cases) EXPECT_EQ(settings_of(*c.clip), c.items) << c.what;

  Clip person = pictured(media_clip("c", 0, 1));
  person.video->cutout = Cutout{};
  person.video->cutout->mode = CutoutMode::person;
  EXPECT_EQ(settings_of(person), Items{"cutout person"});
  // The mode is still person here; being switched off wins over it.
  person.video->cutout->enabled = false;
  EXPECT_EQ(settings_of(person), Items{});
  // A file shown by its full path (its name is shared) leaves only the folder and the file's stem to compare.
  EXPECT_EQ(settings_of(same_name, {{"med_a", "/x/a.mov"}}), Items{"named \"a\""});
  EXPECT_EQ(settings_of(named(media_clip("c", 0, 1), "/x/a"), {{"med_a", "/x/a.mov"}}), Items{});
  Clip unlinked = media_clip("c", 0, 1);
  // This group is missing from the table in settings_of, so no link item is expected.
  unlinked.linkGroup = "unnumbered";
  EXPECT_EQ(settings_of(unlinked), Items{});
}

TEST(ReadoutLines, UsualSettings) {
  const Items faded{"opacity 0.8"}, plain{}, linked_one{"linked #1", "opacity 0.8"};
  const std::vector<Items> four{faded, faded, plain, linked_one};
  // Four clips need (3 * 4 + 4) / 5 = 3, and three carry the opacity: the two faded ones and the
  // linked one.
  EXPECT_EQ(timeline_dump::usual_settings(four, 4), Items{"opacity 0.8"});
  const std::vector<Items> three{faded, faded, faded};
  // All three clips agree, but fewer than four never share anything.
  EXPECT_EQ(timeline_dump::usual_settings(three, 3), Items{});
  // A link number or a name shared by every clip is never usual.
  const std::vector<Items> named_and_linked(5, Items{"named \"x\"", "linked #1"});
  EXPECT_EQ(timeline_dump::usual_settings(named_and_linked, 5), Items{});
  // 5 clips need 3, 10 need 6; an item counts once per clip; the order is that of first appearance.
  const std::vector<Items> five{{"muted"}, {"loops", "muted"}, {"loops", "loops"}, {"loops"}, {}};
  // "loops" is in three lists and just reaches the 3 needed, its repeat in the third list adding
  // nothing; "muted" is in two and falls short.
  EXPECT_EQ(timeline_dump::usual_settings(five, 5), (Items{"loops"}));
  std::vector<Items> ten(10);
  // Exactly the 6 of 10 that are needed; clearing one below leaves 5, which is too few.
  for (int i = 0; i < 6; ++i) ten[i] = {"muted"};
  EXPECT_EQ(timeline_dump::usual_settings(ten, 10), Items{"muted"});
  ten[5].clear();
  EXPECT_EQ(timeline_dump::usual_settings(ten, 10), Items{});
}

TEST(ReadoutLines, ColourAndStyleTexts) {
  const double nan = std::nan("");
  struct Case {
    RGBA colour;
    const char* text;
  } colours[] = {
      {{1, 0.5333, 0, 1}, "#FF8800"},       {{1, 0.5333, 0, 0.5}, "#FF8800 at 0.5"},
      {{0, 0, 0, 0.25}, "#000000 at 0.25"}, {{1.2, -1, nan, 1}, "#FF0000"},
      {{0, 0, 0, nan}, "#000000"},          {{0, 0, 0, 2}, "#000000"},
      {{0, 0, 0, -0.5}, "#000000 at -0.5"},
  };
  // 0.5333 of 255 is 135.99, hence 88 in hex. Channels of 1.2, -1 and not-a-number come out as FF,
  // 00 and 00. For alpha, 2 and not-a-number add nothing, while -0.5 is below 1 and is printed as
  // it is.
  for (const Case& c : colours) EXPECT_EQ(timeline_dump::hex(c.colour), c.text);

  TextStyle style;
  EXPECT_EQ(timeline_dump::style_fields(style), "");
  // Every field is set, so the text shows their full order; the size 64.0004 loses its tail in
  // rounding, and the false shadow is still written.
  style = TextStyle{"Inter", 64.0004, 800, RGBA{1, 1, 1, 1}, RGBA{0, 0, 0, 0.5}, 2, RGBA{0, 0, 0, 0.6}, "left",
                    true,    false,   1.25};
  EXPECT_EQ(timeline_dump::style_fields(style),
            "font=Inter size=64 weight=800 color=#FFFFFF strokeColor=#000000 at 0.5 strokeWidth=2 "
            "backgroundColor=#000000 at 0.6 alignment=left uppercase=true shadow=false lineSpacing=1.25");
  style = TextStyle{};
  // An alpha below 0 counts as no background, just like 0.
  style.backgroundColor = RGBA{1, 1, 1, -1};
  EXPECT_EQ(timeline_dump::style_fields(style), "backgroundColor=none");
}

TEST(ReadoutLines, CanvasAndChoiceTexts) {
  CanvasStyle canvas;
  // The one part that is there even when nothing is set.
  EXPECT_EQ(timeline_dump::canvas_text(canvas), "no backdrop");
  // 0.0627 of 255 is 15.99 and 0.0784 is 19.99, which give 10 and 14 in hex.
  canvas.backdrop.value = CanvasBackdrop::Solid{RGBA{0.0627, 0.0627, 0.0784, 1}};
  canvas.padding = 0.04;
  canvas.screen.cornerRadius = 0.1;
  canvas.screen.shadow = 0.3;
  // Only the inset is set; the white in the expected border is the framing's default colour.
  canvas.camera.inset = 0.01;
  canvas.visual = ItemFraming{0.5, 0.02, RGBA{}, 1};  // never shown
  EXPECT_EQ(timeline_dump::canvas_text(canvas),
            "backdrop solid #101014, padding 0.04, screen corners 0.1 shadow 0.3, camera border 0.01 #FFFFFF");
  const std::pair<CanvasBackdrop, const char*> backdrops[] = {
      {CanvasBackdrop{CanvasBackdrop::Gradient{"dusk"}}, "backdrop gradient dusk"},
      {CanvasBackdrop{CanvasBackdrop::GradientCustom{RGBA{1, 0, 0, 1}, RGBA{0, 0, 1, 0.5}, 90}},
       "backdrop gradient #FF0000-#0000FF at 0.5 90°"},
      {CanvasBackdrop{CanvasBackdrop::Image{"/bg.png", 0}}, "backdrop image /bg.png"},
      {CanvasBackdrop{CanvasBackdrop::Image{"/bg.png", 0.25}}, "backdrop image /bg.png blur 0.25"},
  };
  for (const auto& [backdrop, text] : backdrops) {
    // A fresh canvas for each row leaves padding and panes at their defaults, so the whole text is
    // the backdrop's.
    CanvasStyle only;
    only.backdrop = backdrop;
    EXPECT_EQ(timeline_dump::canvas_text(only), text);
  }

  LayoutChoice split;
  split.kind = LayoutKind::sideBySide;
  split.arrangement = LayoutArrangement{};
  split.arrangement->split = LayoutSplit{};
  split.arrangement->split->ratio = 0.625;  // 62.5 rounds away from zero
  // The summary is taken from the function itself, so this checks only the part that choice_text
  // adds.
  EXPECT_EQ(timeline_dump::choice_text(split), summary(split) + ", split 63/37 screen|camera");
  // One moved pane is enough for the closing words.
  split.arrangement->split->secondFrame = LayoutFrame{};
  split.arrangement->split->first = LayoutSource::visual;
  EXPECT_EQ(timeline_dump::choice_text(split), summary(split) + ", split 63/37 visual|camera, panes moved by hand");
  // The rounded share becomes the lowest 64-bit number, and 100 minus that would overflow; the
  // expected second share is the highest one.
  split.arrangement->split->ratio = -std::numeric_limits<double>::infinity();
  EXPECT_NE(timeline_dump::choice_text(split).find("split -9223372036854775808/9223372036854775807"),
            std::string::npos);
  LayoutChoice preset;
  // No arrangement is set here, so the text is the summary alone, which for this choice is the
  // preset's name.
  preset.preset = "screenOnly";
  EXPECT_EQ(timeline_dump::choice_text(preset), "screenOnly");
}

TEST(ReadoutLines, MediaNamesShowFullPathsOnlyWhereFileNamesClash) {
  Project p = timeline({});
  // m1 and m2 share take.mov, so both need their paths. The file in /c has that name too but
  // repeats the id m3, whose name was already settled as other.mov.
  p.media = {MediaItem::with_id("m1", "/a/take.mov", MediaKind::video, MediaRole::camera),
             MediaItem::with_id("m2", "/b/take.mov", MediaKind::video, MediaRole::camera),
             MediaItem::with_id("m3", "/b/other.mov", MediaKind::video, MediaRole::camera),
             MediaItem::with_id("m3", "/c/take.mov", MediaKind::video, MediaRole::camera)};
  // The second m3 keeps the first one's short name, which is unique, and replaces its entry.
  EXPECT_EQ(timeline_dump::media_names(p),
            (timeline_dump::MediaNames{{"m1", "/a/take.mov"}, {"m2", "/b/take.mov"}, {"m3", "other.mov"}}));
}

TEST(ReadoutLines, LookLinesWithLookTracksAndTheImporterNote) {
  // The zoom region starts at 1 second and lasts 2; the layout region starts at 20, outside the
  // range tested below, so its track keeps only the heading and "(none here)".
  Project p = timeline({zoom_track("zt", RippleMode::follow, {zoom_clip("z1", 1, 2)}),
                        layout_track("lt", RippleMode::off, {region_clip("r1", 20, 5)})});
  p.lookTracks[1].locked = true;
  // Looks at the start alone, which is enough to tell the two regions apart.
  const auto before_ten = [](Time start, Time) { return start < sec(10); };
  std::vector<std::string> lines = timeline_dump::look_lines(p, before_ten);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "",
                       "L1 Zoom  zt  follow  zoom regions: the pane magnifies inside them, unzoomed outside",
                       "  z1  00:01.000-00:03.000  2.000s  " + ZoomRegion{}.summary(),
                       "",
                       "L2 Layout  lt  off  layout regions: outside them the default layout shows  locked",
                       "  (none here)",
                   }));

  // Without look tracks, what follows is the look block and the note alone.
  p.lookTracks = TrackList{};
  p.look = ProjectLook{};
  // Setting the camera but no default layout is also what brings in the line about the scene's own
  // layout.
  p.look->camera = LayoutBubble{};
  p.look->camera->visible = false;
  p.look->screen = ScreenPlacement{Point{0.5, 0.5}, 1};  // the centre at scale 1 says nothing
  p.look->aspect = CanvasAspect::ratio9x16;
  p.look->reframe = CanvasReframe::fill;
  // Smoothing is set and the dead zone is not, so only the first is expected; both flags are
  // false, which gives the two worded parts.
  p.look->follow = ReframeFollow{0.3, std::nullopt, false, false};
  p.look->fade = ProjectFade{sec(1), sec(75)};
  // The key is printed as it stands, with its space and brackets.
  p.look->formats["Short (9:16)"].reframe = CanvasReframe::fit;
  p.metadata = {{"sv.package", "x"}, {"sv.importer", "3"}};
  lines = timeline_dump::look_lines(p, before_ten);
  // An assertion and not an expectation, because the lines below index into the list and a shorter
  // one would be read past its end.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Look");
  EXPECT_EQ(lines[2], "  default layout  the scene's own (the screen with the camera bubble)");
  EXPECT_EQ(lines[3], "  camera bubble  rounded at 0.863,0.85 height 0.24 hidden");
  EXPECT_EQ(lines[4], "  aspect  9:16 fill");
  EXPECT_EQ(lines[5], "  follow  crops from the middle, smoothing 0.3 s, no comfort widening");
  EXPECT_EQ(lines[6], "  fade  in 1.000s, out 01:15.000");
  EXPECT_EQ(lines[7], "  Short (9:16) reframe  fit");
  EXPECT_EQ(lines[8], "");
  EXPECT_TRUE(lines[9].starts_with("Note: an older importer (3) baked this twin's look")) << lines[9];
  // An importer of "4", or one that is not a number, must not bring the note. It goes together
  // with its blank line, so 10 lines become 8.
  for (const char* importer : {"4", "x"}) {
    p.metadata["sv.importer"] = importer;
    EXPECT_EQ(timeline_dump::look_lines(p, before_ten).size(), 8u) << importer;
  }
}

}  // namespace
}  // namespace corvelin
