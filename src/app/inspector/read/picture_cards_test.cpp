/*
 * Checks the crop, fade, motion, framing and reframe readers against rows written out as text.
 * Crops are read from clips on a hand-built track, the project-wide cards from an otherwise empty
 * timeline with and without a look, and the framing rows from a framing filled in directly. Fields
 * are compared separately, since a row's text doesn't say which setting it edits.
 */
#include "app/inspector/read/picture_cards.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/read/testing/card_lines.h"
#include "core/look/canvas_style.h"
#include "core/model/project.h"
#include "core/model/testing/test_timeline.h"

namespace corvelin::app::inspector::read {
namespace {

using testing::lines;
using Lines = std::vector<std::string>;

TEST(CropCard, EachEdgeSharedOverTheClips) {
  // Without a crop the clip keeps no picture properties at all, which is a different input from a
  // crop of four zeros though both must read 0.
  const auto cropped = [](std::string id, std::optional<Crop> crop) {
    Clip c = test_timeline::media_clip(std::move(id), 0, 2);
    if (crop) {
      c.video = VideoProperties{};
      c.video->crop = *crop;
    }
    return c;
  };
  struct Case {
    std::vector<std::optional<Crop>> crops;
    std::string scope;
    Lines lines;
  };
  // In the first case the left crops differ by 0.0000000001 and still count as shared, so tiny
  // rounding differences don't show as mixed. In the second, 0.1 against 0.2 is a real difference.
  const std::vector<Case> cases = {
      {{Crop{0.1, 0.05, 0, 0.2}, Crop{0.1000000001, 0.05, 0, 0.2}},
       "these clips",
       {"Left: 10.0 % (0 to 0.45 by 0.005)", "Top: 5.0 % (0 to 0.45 by 0.005)", "Right: 0.0 % (0 to 0.45 by 0.005)",
        "Bottom: 20.0 % (0 to 0.45 by 0.005)"}},
      // One edge apart leaves the others shared.
      {{Crop{0.1, 0.05, 0, 0}, Crop{0.2, 0.05, 0, 0}},
       "these clips",
       {"Left: mixed (0 to 0.45 by 0.005)", "Top: 5.0 % (0 to 0.45 by 0.005)", "Right: 0.0 % (0 to 0.45 by 0.005)",
        "Bottom: 0.0 % (0 to 0.45 by 0.005)"}},
      // Without picture properties every edge reads 0, shared with a clip cropped nowhere.
      {{std::nullopt, Crop{}},
       "these clips",
       {"Left: 0.0 % (0 to 0.45 by 0.005)", "Top: 0.0 % (0 to 0.45 by 0.005)", "Right: 0.0 % (0 to 0.45 by 0.005)",
        "Bottom: 0.0 % (0 to 0.45 by 0.005)"}},
      {{Crop{0, 0, 0.3, 0}},
       "this clip",
       {"Left: 0.0 % (0 to 0.45 by 0.005)", "Top: 0.0 % (0 to 0.45 by 0.005)", "Right: 30.0 % (0 to 0.45 by 0.005)",
        "Bottom: 0.0 % (0 to 0.45 by 0.005)"}},
  };
  for (const Case& c : cases) {
    std::vector<Clip> clips;
    for (const auto& crop : c.crops) clips.push_back(cropped("c" + std::to_string(clips.size()), crop));
    const Track track = test_timeline::video("v", "Screen", RippleMode::cut, clips);
    // The entries hold addresses of clips inside the track, so the track is complete before this
    // loop and isn't changed afterwards.
    std::vector<Found> found;
    for (const Clip& clip : track.clips) found.push_back(Found{&clip, &track, Kind::Screen});
    const Card card = crop_card(found);
    EXPECT_EQ(card.title, "Crop");
    EXPECT_EQ(card.scope, c.scope);
    EXPECT_EQ(lines(card), c.lines) << c.lines[0];
    // A slider wired to the wrong edge would pass the text comparison and fail here.
    EXPECT_EQ(testing::fields(card), (Lines{"Crop(Left)", "Crop(Top)", "Crop(Right)", "Crop(Bottom)"}));
  }
}

// With no look the blur falls back to 0.5, shown as 50 %. Following reads as on but is disabled,
// as nothing fills the canvas, and reframing is disabled at "fit".
TEST(ProjectCards, WithoutALookEverySettingAtItsDefault) {
  const Project p = test_timeline::timeline({});
  const Card fade = fade_card(p);
  EXPECT_EQ(fade.title, "Fade");
  EXPECT_EQ(fade.scope, "whole picture and mix");
  EXPECT_EQ(lines(fade), (Lines{"In: 0.0 s (0 to 10 by 0.1)", "Out: 0.0 s (0 to 10 by 0.1)"}));
  EXPECT_EQ(testing::fields(fade), (Lines{"FadeIn", "FadeOut"}));

  const Card motion = motion_card(p);
  EXPECT_EQ(motion.title, "Motion");
  EXPECT_EQ(motion.scope, "project-wide");
  EXPECT_EQ(lines(motion), (Lines{"Motion Blur: 50 % (0 to 1 by 0.05)", "Fill Follows the Pointer: on disabled"}));
  EXPECT_EQ(testing::fields(motion), (Lines{"MotionBlur", "FollowPointer"}));

  EXPECT_EQ(testing::line(reframe_row(p)), ": fit|fill fit disabled");
}

TEST(ProjectCards, ReadTheLook) {
  struct Case {
    std::string name;
    ProjectLook look;
    Lines fade;
    Lines motion;
    std::string reframe;
  };
  // Fills an aspect other than the original, which is what both the follow toggle and the reframe
  // row need to be enabled.
  ProjectLook portrait_fill;
  portrait_fill.aspect = CanvasAspect::ratio9x16;
  portrait_fill.reframe = CanvasReframe::fill;
  // Differs from the look above in its aspect alone. The original aspect disables both rows, yet
  // they go on showing "on" and "fill".
  ProjectLook original_fill = portrait_fill;
  original_fill.aspect = CanvasAspect::original;
  // Moves each setting away from its default but leaves reframing unset. The reframe row is
  // therefore enabled at "fit", while the follow toggle is off and also disabled, since the look
  // doesn't fill.
  ProjectLook set;
  set.fade = ProjectFade{Time::from_seconds(2), Time::from_seconds(0.5)};
  set.motionBlur = 0.2;
  set.follow = ReframeFollow{};
  set.follow->enabled = false;
  set.aspect = CanvasAspect::ratio1x1;
  // Has follow settings that don't say whether following is enabled, which must read as on.
  ProjectLook follow_unset = portrait_fill;
  follow_unset.follow = ReframeFollow{};

  const Lines no_fade = {"In: 0.0 s (0 to 10 by 0.1)", "Out: 0.0 s (0 to 10 by 0.1)"};
  const std::vector<Case> cases = {
      {"9:16 with fill",
       portrait_fill,
       no_fade,
       {"Motion Blur: 50 % (0 to 1 by 0.05)", "Fill Follows the Pointer: on"},
       ": fit|fill fill"},
      {"original with fill",
       original_fill,
       no_fade,
       {"Motion Blur: 50 % (0 to 1 by 0.05)", "Fill Follows the Pointer: on disabled"},
       ": fit|fill fill disabled"},
      {"follow without enabled",
       follow_unset,
       no_fade,
       {"Motion Blur: 50 % (0 to 1 by 0.05)", "Fill Follows the Pointer: on"},
       ": fit|fill fill"},
      {"fades, blur, following off, fit",
       set,
       {"In: 2.0 s (0 to 10 by 0.1)", "Out: 0.5 s (0 to 10 by 0.1)"},
       {"Motion Blur: 20 % (0 to 1 by 0.05)", "Fill Follows the Pointer: off disabled"},
       ": fit|fill fit"},
  };
  for (const Case& c : cases) {
    Project p = test_timeline::timeline({});
    p.look = c.look;
    EXPECT_EQ(lines(fade_card(p)), c.fade) << c.name;
    EXPECT_EQ(lines(motion_card(p)), c.motion) << c.name;
    EXPECT_EQ(testing::line(reframe_row(p)), c.reframe) << c.name;
  }
}

TEST(FramingRows, LimitsBySourceAndTheBorderColourOnlyWithABorder) {
  struct Case {
    LayoutSource source;
    double inset;
    Lines lines;
  };
  // The corner radius of 0.2 lies beyond the 0.1 limit of the screen and the visual, and is still
  // shown as 20.0 %: the slider's range doesn't clamp the value. A border of 0.005 reads as 0.50 %
  // and brings in the colour row, here with the default white.
  const std::vector<Case> cases = {
      {LayoutSource::camera,
       0,
       {"Corners: 20.0 % (0 to 0.5 by 0.01)", "Border: 0.00 % (0 to 0.02 by 0.0005)", "Shadow: 40 % (0 to 1 by 0.05)"}},
      {LayoutSource::camera,
       0.005,
       {"Corners: 20.0 % (0 to 0.5 by 0.01)", "Border: 0.50 % (0 to 0.02 by 0.0005)",
        "Border Colour: #FFFFFF (8 swatches)", "Shadow: 40 % (0 to 1 by 0.05)"}},
      {LayoutSource::screen,
       0,
       {"Corners: 20.0 % (0 to 0.1 by 0.002)", "Border: 0.00 % (0 to 0.02 by 0.0005)",
        "Shadow: 40 % (0 to 1 by 0.05)"}},
      {LayoutSource::visual,
       0,
       {"Corners: 20.0 % (0 to 0.1 by 0.002)", "Border: 0.00 % (0 to 0.02 by 0.0005)",
        "Shadow: 40 % (0 to 1 by 0.05)"}},
  };
  for (const Case& c : cases) {
    ItemFraming framing;
    framing.cornerRadius = 0.2;
    framing.inset = c.inset;
    framing.shadow = 0.4;
    // The text helper takes a card, so the bare rows are put into an untitled one.
    Card card;
    card.rows = framing_rows(c.source, framing);
    EXPECT_EQ(lines(card), c.lines) << c.inset;
  }
  Card camera;
  ItemFraming bordered;
  bordered.inset = 0.01;
  // Each part times 255 gives the hex digits: 0.2 is 51 or 33, 0.4 is 102 or 66, and 0.6 is 153 or
  // 99. The default white gave 8 swatches and this colour gives 9.
  bordered.insetColor = RGBA{0.2, 0.4, 0.6, 1};
  camera.rows = framing_rows(LayoutSource::camera, bordered);
  EXPECT_EQ(testing::fields(camera),
            (Lines{"Item(CameraCorners)", "Item(CameraBorder)", "Item(CameraBorderColour)", "Item(CameraShadow)"}));
  EXPECT_EQ(lines(camera)[2], "Border Colour: #336699 (9 swatches)");
}

}  // namespace
}  // namespace corvelin::app::inspector::read
