/*
 * Checks the project cards by turning them into lines of text and comparing these with the
 * expected ones, which pins down row order, labels, ranges and formatting together. Where the text
 * would hide a detail, such as a swatch's second colour, the row is taken out of its variant and
 * read directly. The two helpers at the top nest a backdrop in a canvas style and a canvas style
 * in a project.
 */
#include "app/inspector/panels/project_cards.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/live/previews.h"
#include "app/inspector/read/testing/card_lines.h"
#include "app/inspector/scene_preset.h"
#include "core/model/project.h"
#include "format/sv/sv_scene_presets.h"

namespace corvelin::app::inspector::read {
namespace {

using testing::lines;
using Lines = std::vector<std::string>;

// The look is created first because the canvas is assigned through it, and reaching through an
// empty optional is undefined.
Project with_canvas(CanvasStyle canvas) {
  Project p = Project::create("Look");
  p.look = ProjectLook{};
  p.look->canvas = std::move(canvas);
  return p;
}

// Leaves the rest of the style at its defaults, so the cases differ in the backdrop alone.
CanvasStyle backdrop(CanvasBackdrop b) {
  CanvasStyle style;
  style.backdrop = std::move(b);
  return style;
}

// The project has no look, so the canvas and backdrop lines come from the fallbacks. The rate
// 30000/1001 is 29.97 and must round to 30.
TEST(ProjectCards, WithoutALookEverySettingReadsAsItsDefault) {
  Project p = Project::create("Plain");
  p.settings.width = 1920;
  p.settings.height = 1080;
  p.settings.frameRate = FrameRate{30000, 1001};
  EXPECT_EQ(lines(canvas_card(p)), (Lines{": original|16:9|9:16|1:1|4:5 original", ": fit|fill fit disabled",
                                          "Padding: 0.0 % (0 to 0.2 by 0.005)", "Size = 1920 × 1080 · 30 fps"}));
  EXPECT_EQ(lines(backdrop_card(p)),
            (Lines{": none|solid|gradient none", "note: The recording fills the frame edge to edge."}));
  const Card layout = default_layout_card(p);
  ASSERT_EQ(layout.rows.size(), 2U);
  const auto& tiles = std::get<Row::Tiles>(layout.rows[0].value);
  EXPECT_FALSE(tiles.tiles.empty());
  EXPECT_EQ(tiles.value, std::nullopt);
  EXPECT_EQ(testing::line(layout.rows[1]), "[Use the Recording's Scene]");
}

// Each case lists all the lines of the card, so an extra or missing row fails as well as a wrong
// one.
TEST(ProjectCards, BackdropByKind) {
  CanvasBackdrop::GradientCustom custom{RGBA{1, 0, 0, 1}, RGBA{0, 0, 1, 1}, 90};
  struct Case {
    std::string name;
    CanvasBackdrop backdrop;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"a solid colour",
       {CanvasBackdrop::Solid{RGBA{1, 0, 0, 1}}},
       {": none|solid|gradient solid", "Colour: #FF0000 (9 swatches)"}},
      {"a named gradient",
       {CanvasBackdrop::Gradient{"sand"}},
       {": none|solid|gradient gradient", "Gradient: sand (24 swatches)"}},
      {"a custom gradient selects no swatch",
       {custom},
       {": none|solid|gradient gradient", "Gradient: mixed (24 swatches)"}},
      {"an image offers the Image choice",
       {CanvasBackdrop::Image{"/Users/me/Pictures/wall.png", 0.25}},
       {": none|solid|gradient|image image", "File = wall.png", "Blur: 25 % (0 to 1 by 0.05)"}},
      {"an image with an empty path",
       {CanvasBackdrop::Image{"", 0}},
       {": none|solid|gradient|image image", "File = ", "Blur: 0 % (0 to 1 by 0.05)"}},
  };
  // The case name is printed on failure, since all the cases share this one assertion.
  for (const Case& c : cases) EXPECT_EQ(lines(backdrop_card(with_canvas(backdrop(c.backdrop)))), c.lines) << c.name;

  // Choosing Solid after an image takes the Image choice away again.
  Project p = with_canvas(backdrop({CanvasBackdrop::Image{"a.png", 0}}));
  // Overwrites the backdrop in the same project, showing that the choices follow the current value
  // and keep no trace of the image.
  p.look->canvas->backdrop = {CanvasBackdrop::Solid{}};
  EXPECT_EQ(lines(backdrop_card(p))[0], ": none|solid|gradient solid");
}

TEST(ProjectCards, SolidBackdropIsTypedAndGradientsAreTwoColoured) {
  const Card solid = backdrop_card(with_canvas(backdrop({CanvasBackdrop::Solid{RGBA{1, 0, 0, 1}}})));
  EXPECT_TRUE(std::get<Row::Swatches>(solid.rows[1].value).typed);
  const Card gradient = backdrop_card(with_canvas(backdrop({CanvasBackdrop::Gradient{"midnight"}})));
  const auto& row = std::get<Row::Swatches>(gradient.rows[1].value);
  EXPECT_FALSE(row.typed);
  ASSERT_FALSE(row.swatches.empty());
  const BackdropGradient& first = BackdropGradient::presets().front();
  EXPECT_EQ(row.swatches[0].hex, first.start.hex());
  EXPECT_EQ(row.swatches[0].label, first.name);
  EXPECT_TRUE(row.swatches[0].second.has_value());
}

// Applies a preset's look and expects its chip, then nudges one value and expects none.
TEST(ProjectCards, ScenePresetMatchesOnlyTheExactLook) {
  const auto presets = format::sv_scene_presets::built_in();
  ASSERT_FALSE(presets.empty());
  Project p = Project::standard("Scenes");
  const auto chips = [](const Project& project) { return std::get<Row::Chips>(scene_card(project).rows[0].value); };
  EXPECT_EQ(chips(p).choices.size(), presets.size());

  // Taking the last preset makes the search pass over the earlier ones before it can match.
  const std::string& id = presets.back().id;
  p.look = edit::look_of_preset(live::light(p), id);
  ASSERT_TRUE(p.look && p.look->canvas);
  // The first preset with that look: two presets may share one.
  std::optional<std::string> first;
  // Works out the expected id by the card's own rule, first match wins, so the test holds even if
  // an earlier preset has the same look as the last.
  for (const auto& preset : presets)
    if (!first && edit::look_of_preset(live::light(p), preset.id) == p.look) first = preset.id;
  EXPECT_EQ(chips(p).value, first);

  // One step of the padding slider is enough to break equality with the preset's look.
  p.look->canvas->padding += 0.005;
  EXPECT_EQ(chips(p).value, std::nullopt);
}

// Values must show U+2212 as their minus sign, while the ranges in brackets keep the ASCII hyphen.
// The second half covers the other mode and a ceiling above zero, which has no sign to replace.
TEST(ProjectCards, Loudness) {
  Project p = Project::create("Sound");
  p.settings.loudness = LoudnessMode::raw;
  p.settings.loudnessTarget = -16;
  p.settings.speechLoudness = -20;
  p.settings.truePeakCeiling = -1;
  EXPECT_EQ(lines(loudness_card(p)),
            (Lines{": raw|levelled raw", "Export: \u221216.0 LUFS (-30 to -8 by 0.5)",
                   "Speech: \u221220.0 LUFS (-40 to -10 by 0.5)", "Peaks under = \u22121.0 dBTP"}));
  p.settings.loudness = LoudnessMode::levelled;
  p.settings.truePeakCeiling = 0.5;
  const Lines levelled = lines(loudness_card(p));
  EXPECT_EQ(levelled[0], ": raw|levelled levelled");
  EXPECT_EQ(levelled[3], "Peaks under = 0.5 dBTP");
}

// 0/0 would be NaN in floating point, so the zero denominator has to be caught before dividing.
// The width and height are those a newly created project has.
TEST(ProjectCards, SizeOfAFrameRateWithoutDenominator) {
  Project p = Project::create("Odd");
  p.settings.frameRate = FrameRate{0, 0};
  EXPECT_EQ(lines(canvas_card(p))[3], "Size = 3840 × 2160 · 0 fps");
}

}  // namespace
}  // namespace corvelin::app::inspector::read
