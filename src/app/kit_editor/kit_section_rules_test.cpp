/*
 * Pins the section rules down at their limits: values on and just beside a threshold, numbers that
 * are not finite, unknown names and empty choices. Most tests are tables whose rows give an input
 * and the exact text, colour or box it must produce. The framing test differs: it presses one
 * editor again and again, so each check also shows that earlier presses were kept. Time is passed
 * in as plain time points, so the motion cases run without waiting.
 */
#include "app/kit_editor/kit_section_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/kits/kit_edit_files.h"
#include "app/kit_editor/kit_editor.h"

namespace corvelin::app::kit_editor {
namespace {

using namespace std::chrono_literals;
// Compares unequal even to itself, so the tests check the results it leads to, not the value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Both contrast lines are run over the same ratios, since they share the threshold but not the
// wording.
TEST(KitSectionRules, ContrastIsJudgedUnroundedAndPrintedWithOneDecimal) {
  // An empty proposal text marks a row that is checked only on the colours line.
  struct Case {
    std::optional<double> ratio;
    std::string colours;
    std::string proposal;
  };
  // 4.49 and 4.46 both print as 4.5 and still fail, so a verdict taken from the rounded number
  // would break these rows. 4.5 itself passes. A missing ratio and NaN read as 0.0.
  for (const Case& c : std::vector<Case>{
           {4.5, "Text on the background: 4.5:1, passes WCAG AA for body text.",
            "Text on the background 4.5:1, passes WCAG AA."},
           {4.49, "Text on the background: 4.5:1, under the 4.5:1 body text needs (WCAG AA).",
            "Text on the background 4.5:1, under AA's 4.5:1."},
           {4.46, "Text on the background: 4.5:1, under the 4.5:1 body text needs (WCAG AA).",
            "Text on the background 4.5:1, under AA's 4.5:1."},
           {21, "Text on the background: 21.0:1, passes WCAG AA for body text.",
            "Text on the background 21.0:1, passes WCAG AA."},
           {std::nullopt, "Text on the background: 0.0:1, under the 4.5:1 body text needs (WCAG AA).", ""},
           {kNaN, "Text on the background: 0.0:1, under the 4.5:1 body text needs (WCAG AA).", ""},
       }) {
    EXPECT_EQ(colours_contrast_line(c.ratio), c.colours) << c.colours;
    // This also guards the dereference below, as the row without a ratio has an empty text here.
    if (!c.proposal.empty()) {
      EXPECT_EQ(proposal_contrast_line(*c.ratio), c.proposal);
    }
  }
  // The accent is quoted exactly as it was given.
  EXPECT_EQ(colours_hint("#F0562A"),
            "Graphics that follow the kit (#F0562A…) take these: section cards, titles, HyperFrames visuals.");
}

// The refusals cover the near misses: a fourth letter, two letters, nothing after the dot, no dot
// at all, another extension after "svg", and a folder name that ends in ".svg".
TEST(KitSectionRules, OnlyAThreeLetterSvgExtensionIsAnSvg) {
  const std::pair<const char*, bool> cases[] = {
      {"logos/mark.svg", true}, {"MARK.SVG", true}, {"mark.Svg", true},  {"mark.svgz", false},
      {"mark", false},          {"svg", false},     {"mark.png", false}, {"mark.svg.png", false},
      {"logo.svg/mark", false}, {"mark.", false},   {"mark.sv", false},
  };
  for (const auto& [path, svg] : cases) EXPECT_EQ(is_svg(path), svg) << path;
}

// The two flags are independent, so all four pairs are listed; only the pair with neither set
// gives an empty status.
TEST(KitSectionRules, LogoStatus) {
  EXPECT_EQ(logo_status(true, true), "main · added, not saved");
  EXPECT_EQ(logo_status(true, false), "main");
  EXPECT_EQ(logo_status(false, true), "added, not saved");
  EXPECT_EQ(logo_status(false, false), "");
}

// 0.5 belongs to the right and to the bottom, while 0.49 is still left and top. The last row has
// no usable x and goes to the left, with its y of 0.9 still deciding the bottom.
TEST(KitSectionRules, CornersFollowTheCentreAndAspectsNameTheirChips) {
  const std::pair<Point, const char*> corners[] = {{{0.5, 0.5}, "bottom-right"},
                                                   {{0.49, 0.49}, "top-left"},
                                                   {{0.9, 0.1}, "top-right"},
                                                   {{0.1, 0.9}, "bottom-left"},
                                                   {{kNaN, 0.9}, "bottom-left"}};
  for (const auto& [centre, corner] : corners) EXPECT_EQ(bubble_corner(centre), corner) << centre.x << "," << centre.y;
  // A hidden bubble selects no corner chip.
  LayoutBubble bubble;
  // The centre is on the boundary in both directions. The first check relies on a new bubble being
  // visible.
  bubble.center = {0.5, 0.5};
  EXPECT_EQ(selected_corner(bubble), "bottom-right");
  bubble.visible = false;
  EXPECT_EQ(selected_corner(bubble), std::nullopt);

  // Built from the offered chips, so this fixes their order as well as the way the ids are made.
  std::vector<std::string> ids;
  for (const AspectChip& chip : aspect_chips()) ids.push_back(aspect_chip_id(chip.aspect));
  EXPECT_EQ(ids, (std::vector<std::string>{"kit-aspect-project", "kit-aspect-16x9", "kit-aspect-9x16", "kit-aspect-1x1",
                                           "kit-aspect-4x5"}));
  // Every corner chip has a centre to go to.
  for (const CornerChip& chip : corner_chips()) EXPECT_TRUE(kits::corner_centre(chip.corner)) << chip.corner;
}

// One editor is used throughout, and the order matters: the corner checks compare with the bubble
// stored just before them, and the size checks end on a value that the NaN press must leave alone.
TEST(KitSectionRules, FramingEditsWriteTheWholeBubbleAndHoldTheirValues) {
  KitEditor editor;
  editor.edit.name = "Fresh";  // a kit without a name makes no draft
  editor.error = "old";
  // Several fields are changed from the editor's starting bubble, so an edit that rebuilt the
  // bubble instead of altering it would lose them and fail below.
  LayoutBubble hidden = editor.bubble();
  hidden.visible = false;
  hidden.shape = LayoutShape::pill;
  hidden.mirrored = true;
  set_framing_bubble(editor, hidden);
  // The "old" error set above is gone: a successful edit clears it.
  EXPECT_FALSE(editor.error);

  // A corner shows a hidden bubble there and keeps the rest of it.
  press_corner(editor, "top-left");
  // The expected bubble is the hidden one with only the visibility and the centre changed;
  // comparing it whole covers the shape and the mirroring too.
  LayoutBubble shown = hidden;
  shown.visible = true;
  shown.center = *kits::corner_centre("top-left");
  EXPECT_EQ(editor.edit.bubble, shown);
  // Not a corner name, so the stored bubble must stay as it was.
  press_corner(editor, "middle");
  EXPECT_EQ(editor.edit.bubble, shown);

  // In turn: rounded to two decimals, raised to the lower limit from just below and from a
  // negative number, cut to the upper limit, and kept. 0.6 comes last because the next check
  // expects it to be still there.
  const std::pair<double, double> sizes[] = {{0.333, 0.33}, {0.01, 0.08}, {-1, 0.08}, {2, 1}, {0.6, 0.6}};
  for (const auto& [typed, stored] : sizes) {
    press_bubble_size(editor, typed);
    EXPECT_DOUBLE_EQ(editor.bubble().relativeHeight, stored) << typed;
  }
  // A press that is no number is dropped, not stored as a limit or a default.
  press_bubble_size(editor, kNaN);
  EXPECT_DOUBLE_EQ(editor.bubble().relativeHeight, 0.6);
  // After all the size presses the shape is still the one set at the start.
  EXPECT_EQ(editor.bubble().shape, LayoutShape::pill);

  // Both limits of the scale, 2 and 0.25, then the rounding: 1.234 becomes 1.23.
  const std::pair<double, double> scales[] = {{3, 2}, {0.1, 0.25}, {1.234, 1.23}};
  for (const auto& [typed, stored] : scales) {
    press_screen_scale(editor, typed);
    EXPECT_DOUBLE_EQ(editor.screen().scale, stored) << typed;
  }

  // Set first and then cleared, so the empty result must come from the clearing and not from a
  // choice that was never made.
  press_layout(editor, "split-r");
  EXPECT_EQ(editor.layout(), "split-r");
  press_layout(editor, std::nullopt);
  EXPECT_EQ(editor.layout(), std::nullopt);
  press_aspect(editor, CanvasAspect::ratio9x16);
  EXPECT_EQ(editor.aspect(), CanvasAspect::ratio9x16);
  press_aspect(editor, std::nullopt);
  EXPECT_EQ(editor.aspect(), std::nullopt);
}

// Speeds come from text that may hold anything, so what cannot be used must give 1. "inf" is
// rejected as not finite, while 1e308 is finite and is returned in full; its effect is limited
// later, in motion_duration.
TEST(KitSectionRules, BarTextsAndTheSpeedTheKitReads) {
  EXPECT_EQ(times_text(1), "1.00×");
  EXPECT_EQ(times_text(0.333), "0.33×");
  EXPECT_EQ(position_text(0.88), "88%");
  EXPECT_EQ(position_text(0.1), "10%");
  const std::pair<const char*, double> speeds[] = {{"1.5", 1.5}, {"abc", 1}, {"", 1}, {"1e308", 1e308}, {"inf", 1}};
  for (const auto& [text, speed] : speeds) EXPECT_EQ(motion_speed(text), speed) << text;
}

// An empty font means the kit has none of its own: the row then shows the hint, set in the display
// face. "footer" is a role without a token, so its hint is empty.
TEST(KitSectionRules, FontRowsShowTheDefaultInTheDisplayFace) {
  EXPECT_EQ(font_hint("heading"), "Anton (the default)");
  EXPECT_EQ(font_hint("body"), "Instrument Sans (the default)");
  EXPECT_EQ(font_hint("captions"), "The caption preset's own");
  EXPECT_EQ(font_hint("footer"), "");
  EXPECT_EQ(font_value_text("", "heading"), "Anton (the default)");
  EXPECT_EQ(font_value_text("Inter", "heading"), "Inter");
  EXPECT_EQ(font_sample_family(""), "Funnel Display");
  EXPECT_EQ(font_sample_family("Inter"), "Inter");
  // The files keep the order in which they were given.
  EXPECT_EQ(font_files_note({"Brand.ttf", "Brand Bold.woff2"}), "Files in the kit: Brand.ttf, Brand Bold.woff2");
  EXPECT_EQ(font_files_note({}),
            "No font files in the kit: these come from the machine and the library. A file added is copied into the "
            "kit, so it travels with it.");
}

TEST(KitSectionRules, PreviewFrameAndBubbleGeometry) {
  // Only 9:16 and 4:5 are portrait. The square, the original aspect and no aspect share the
  // landscape frame with 16:9.
  const std::pair<std::optional<CanvasAspect>, PreviewSize> frames[] = {
      {CanvasAspect::ratio9x16, {170, 302}}, {CanvasAspect::ratio4x5, {170, 302}}, {CanvasAspect::ratio1x1, {300, 169}},
      {CanvasAspect::ratio16x9, {300, 169}}, {CanvasAspect::original, {300, 169}}, {std::nullopt, {300, 169}}};
  for (const auto& [aspect, size] : frames) EXPECT_EQ(preview_frame(aspect), size);

  // Not a frame that preview_frame returns, but one with easy numbers: a size of 0.2 is 100 high.
  const PreviewSize frame{300, 500};
  struct Case {
    LayoutShape shape;
    double size;
    Point centre;
    BubbleBox box;
  };
  // The first row in full: 0.2 × 500 is 100 high, 100 × 16 / 9 is about 177.8 wide, half of that
  // left of 150 gives the left edge, 250 - 50 gives the top of 200, and 0.18 × 100 the radius of
  // 18. The circle at {0, 1} reaches outside the frame. A size of 0.01 would be 5 high and is
  // raised to 10; a size of 2 is cut to the frame's 500.
  for (const Case& c : std::vector<Case>{
           {LayoutShape::rounded, 0.2, {0.5, 0.5}, {150 - 100 * 8.0f / 9, 200, 100 * 16.0f / 9, 100, 18}},
           {LayoutShape::circle, 0.2, {0, 1}, {-50, 450, 100, 100, 50}},
           {LayoutShape::pill, 0.2, {0.5, 0.5}, {150 - 100 * 8.0f / 9, 200, 100 * 16.0f / 9, 100, 50}},
           {LayoutShape::rect, 0.01, {0.5, 0.5}, {150 - 10 * 8.0f / 9, 245, 10 * 16.0f / 9, 10, 0}},
           {LayoutShape::circle, 2, {0.5, 0.5}, {-100, 0, 500, 500, 250}},
           {LayoutShape::circle, -1, {0.5, 0.5}, {145, 245, 10, 10, 5}},
           // No number: the default size, and the default centre.
           {LayoutShape::circle, kNaN, {kNaN, kNaN}, {300 * 0.863125f - 60, 500 * 0.85f - 60, 120, 120, 60}},
       }) {
    // Shape, size and centre are all that the box depends on, so the other fields keep their
    // defaults.
    LayoutBubble bubble;
    bubble.shape = c.shape;
    bubble.relativeHeight = c.size;
    bubble.center = c.centre;
    const BubbleBox box = bubble_box(bubble, frame);
    // Compared field by field with a tolerance of a few float steps, since the widths contain
    // ninths that a float cannot hold exactly.
    EXPECT_FLOAT_EQ(box.left, c.box.left) << c.size;
    EXPECT_FLOAT_EQ(box.top, c.box.top) << c.size;
    EXPECT_FLOAT_EQ(box.width, c.box.width) << c.size;
    EXPECT_FLOAT_EQ(box.height, c.box.height) << c.size;
    EXPECT_FLOAT_EQ(box.radius, c.box.radius) << c.size;
  }
}

TEST(KitSectionRules, CaptionLine) {
  // 0.5 gives 4.5 points, raised to 6, and 3 gives 27, cut to 22. NaN counts as scale 1.
  const std::pair<double, float> sizes[] = {{0.5, 6}, {1, 9}, {2, 18}, {3, 22}, {kNaN, 9}};
  for (const auto& [scale, points] : sizes) EXPECT_EQ(caption_font_size(scale), points) << scale;
  struct Case {
    const char* preset;
    bool filled;
    bool highlighted;
  };
  // "captions" shows that "caption" is matched whole and not as the start of an id. The other
  // marks are found inside longer ids.
  for (const Case& c :
       {Case{"caption", true, false}, Case{"sv-backdrop", true, false}, Case{"sv-highlight", false, true},
        Case{"sv-mono", false, false}, Case{"captions", false, false}}) {
    EXPECT_EQ(caption_filled(c.preset), c.filled) << c.preset;
    EXPECT_EQ(caption_highlighted(c.preset), c.highlighted) << c.preset;
  }
}

TEST(KitSectionRules, FrameFillByBackdrop) {
  struct Case {
    const char* kind;
    const char* value;
    FrameFill fill;
  };
  // Preset names ignore case. A gradient that is not a known preset, even one spelled as two
  // colours, falls to the background passed below. For a solid colour the last two of eight digits
  // are dropped, and a word that is not read as a colour gives black.
  for (const Case& c : std::vector<Case>{
           {"gradient", "midnight", {true, 0x1B2735, 0x090A0F}},
           {"gradient", "MIDNIGHT", {true, 0x1B2735, 0x090A0F}},
           {"gradient", "nowhere", {false, 0x101014, 0x101014}},
           {"gradient", "#000000→#FFFFFF", {false, 0x101014, 0x101014}},
           {"solid", "#FF8000", {false, 0xFF8000, 0xFF8000}},
           {"solid", "#FF800080", {false, 0xFF8000, 0xFF8000}},
           {"solid", "orange", {false, 0, 0}},
           {"none", "", {false, 0x202024, 0x202024}},
           {"picture", "/p/backdrop.png", {false, 0x202024, 0x202024}},
       }) {
    EXPECT_EQ(frame_fill(c.kind, c.value, "#101014"), c.fill) << c.kind << " " << c.value;
  }
  // A background that is no colour falls back to black.
  EXPECT_EQ(frame_fill("gradient", "nowhere", "dark"), (FrameFill{false, 0, 0}));
}

TEST(KitSectionRules, TheNamePlateRunsForItsDurationThenRests) {
  // Speeds are held to 0.25 to 4, so 10 and 1e308 last equally long: 0.6 / 4 + 0.05 = 0.2 s. NaN
  // counts as 1, which gives 0.65 s.
  const std::pair<double, double> durations[] = {{1, 0.65}, {10, 0.2}, {0.1, 2.45}, {1e308, 0.2}, {kNaN, 0.65}};
  for (const auto& [speed, seconds] : durations) EXPECT_NEAR(motion_duration(speed), seconds, 1e-12) << speed;

  // A fixed point instead of the real clock, so every elapsed time below is exact.
  const auto t0 = std::chrono::steady_clock::time_point{} + 100s;
  // Never replayed: at rest, and nothing to animate.
  EXPECT_EQ(motion_frame("linear", 1, std::nullopt, t0), (MotionFrame{1, false}));
  struct Case {
    const char* ease;
    double speed;
    std::chrono::milliseconds after;
    double progress;
    bool running;
  };
  // At speed 1 the movement takes 600 ms, so 300 ms is half way: linear gives 0.5, easeIn 0.5³ =
  // 0.125 and easeOut 1 - 0.125 = 0.875. easeInOut at a quarter gives 4 × 0.25³ = 0.0625. At speed
  // 2 the movement takes 300 ms, so 150 ms is already half. Running stops at 650 ms exactly,
  // because the end is not included.
  for (const Case& c : std::vector<Case>{
           {"linear", 1, 0ms, 0, true},
           {"linear", 1, 300ms, 0.5, true},
           {"easeIn", 1, 300ms, 0.125, true},
           {"easeOut", 1, 300ms, 0.875, true},
           {"easeInOut", 1, 150ms, 0.0625, true},
           {"bounce", 1, 450ms, 0.9375, true},
           {"linear", 1, 600ms, 1, true},  // drawn once more at the end before it stops
           {"linear", 1, 650ms, 1, false},
           {"linear", 2, 150ms, 0.5, true},
           {"linear", 1, -50ms, 0, true},  // a clock read before the press counts as the press
       }) {
    const MotionFrame frame = motion_frame(c.ease, c.speed, t0, t0 + c.after);
    EXPECT_NEAR(frame.progress, c.progress, 1e-9) << c.ease << " " << c.after.count();
    EXPECT_EQ(frame.running, c.running) << c.ease << " " << c.after.count();
  }
  // A tenth of the width less what is left of 60: 30 - 60 at the start, 30 at rest, and for a
  // width of 170 half way 17 - 30 = -13.
  EXPECT_FLOAT_EQ(plate_left(300, 0), -30);
  EXPECT_FLOAT_EQ(plate_left(300, 1), 30);
  EXPECT_FLOAT_EQ(plate_left(170, 0.5), -13);
}

}  // namespace
}  // namespace corvelin::app::kit_editor
