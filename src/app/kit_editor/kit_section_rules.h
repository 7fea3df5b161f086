#pragma once
// The rules of the kit sheet's section bodies and its live preview, apart from any window: the contrast
// lines and their verdicts, the colour hint, the logo rows' SVG test and status, the framing chips' corner
// and aspect ids and the framing edits, the caption and motion bars' texts, the font rows' hints and
// footnote, and the preview's geometry (frame, bubble, name plate, caption line, frame fill) and motion.
// Pure functions of what they are given, except the edits, which change only the kit editor.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/geometry/point.h"
#include "core/look/layout.h"
#include "core/look/project_look.h"

namespace corvelin::app::kit_editor {

struct KitEditor;

// Body text needs this contrast against its background (WCAG AA); the ratio is compared unrounded.
inline constexpr double kBodyContrast = 4.5;

// The Colours section's line: "Text on the background: {:.1}:1, …" passing or not; no ratio counts as 0.
std::string colours_contrast_line(std::optional<double> ratio);
// A logo proposal's line: "Text on the background {:.1}:1" and ", passes WCAG AA." or ", under AA's 4.5:1.".
std::string proposal_contrast_line(double ratio);
// The hint under the colours, naming the accent as the kit has it.
std::string colours_hint(std::string_view accent);

// The extension after the file name's last dot is exactly "svg", ignoring ASCII case.
bool is_svg(const std::filesystem::path& path);
// "main · added, not saved", "main", "added, not saved" or "".
std::string_view logo_status(bool main, bool added);

// "top-left", "top-right", "bottom-left" or "bottom-right": right from x = 0.5 on, bottom from y = 0.5 on; a
// centre that is no number sits left, and then top on the left side and bottom on the right.
std::string_view bubble_corner(const Point& centre);
// The corner chip shown selected: the bubble's corner while it is shown, none while it is hidden.
std::optional<std::string_view> selected_corner(const LayoutBubble& bubble);
// The aspect's chip id: "kit-aspect-project" for none, else the ratio with ":" made "x" ("kit-aspect-16x9").
std::string aspect_chip_id(std::optional<CanvasAspect> aspect);
// The aspects offered as chips, in order, with their labels: the project's, 16:9, 9:16, 1:1, 4:5.
struct AspectChip {
  std::optional<CanvasAspect> aspect;
  std::string_view label;
};
const std::vector<AspectChip>& aspect_chips();
// The four corners in chip order with their labels, and the shapes in chip order.
struct CornerChip {
  std::string_view corner;
  std::string_view label;
};
const std::vector<CornerChip>& corner_chips();
const std::vector<LayoutShape>& shape_chips();

// The framing edits. Each writes the whole bubble (or screen placement) into the kit editor's own edit,
// so the kit carries an explicit one from then on, and clears its error.
void set_framing_bubble(KitEditor& editor, const LayoutBubble& bubble);
// The bubble at the corner's centre and shown; a name without a centre changes nothing.
void press_corner(KitEditor& editor, std::string_view corner);
// Two decimals held to 0.08 to 1; a value that is no number changes nothing.
void press_bubble_size(KitEditor& editor, double size);
// Two decimals held to 0.25 to 2; a value that is no number changes nothing.
void press_screen_scale(KitEditor& editor, double scale);
// A preset id, or none for the scene's own layout.
void press_layout(KitEditor& editor, const std::optional<std::string>& preset);
// An aspect, or none for the project's.
void press_aspect(KitEditor& editor, std::optional<CanvasAspect> aspect);

// "{:.2f}×": the caption size, the screen scale and the motion speed.
std::string times_text(double value);
// The caption position as a whole percentage, "88%".
std::string position_text(double position);
// The motion speed the kit's text says; 1 when it is not a finite number.
double motion_speed(std::string_view text);

// The font row's hint: "The caption preset's own" for captions; "{} (the default)" with the default
// token's family for the others; "" without one.
std::string font_hint(std::string_view role);
// What the font row shows, and the family it is set in: the font, else the hint and the app's display face.
std::string font_value_text(std::string_view font, std::string_view role);
std::string font_sample_family(std::string_view font);
// The footnote under the font rows: the kit's own font files, or what fonts come from without any.
std::string font_files_note(const std::vector<std::string>& files);

// --- The preview.
struct PreviewSize {
  float width = 0;
  float height = 0;

  friend bool operator==(const PreviewSize&, const PreviewSize&) = default;
};
// 170 × 302 for 9:16 and 4:5; 300 × 169 for the project's aspect and every other one.
PreviewSize preview_frame(std::optional<CanvasAspect> aspect);

struct BubbleBox {
  float left = 0;
  float top = 0;
  float width = 0;
  float height = 0;
  float radius = 0;

  friend bool operator==(const BubbleBox&, const BubbleBox&) = default;
};
// The camera bubble in the frame: its height the frame's times the size held to 10 to the frame's height
// (a size that is no number counts as the default), as wide for a circle and 16:9 for the other shapes,
// centred on the bubble's centre (a centre that is no number counts as the default's).
BubbleBox bubble_box(const LayoutBubble& bubble, PreviewSize frame);

// The caption line's font size: the scale times 9, held to 6 to 22 (no number counts as 1).
float caption_font_size(double scale);
// The caption box is filled for "caption" and any preset holding "backdrop"; the accent word is for any
// preset holding "highlight".
bool caption_filled(std::string_view preset);
bool caption_highlighted(std::string_view preset);

// How the sample frame is filled: one colour, or a gradient from top to bottom. 0xRRGGBB.
struct FrameFill {
  bool gradient = false;
  std::uint32_t from = 0;
  std::uint32_t to = 0;

  friend bool operator==(const FrameFill&, const FrameFill&) = default;
};
// A known gradient preset, a solid colour (black when it does not read), the background colour for any
// other gradient, and #202024 for none and a picture.
FrameFill frame_fill(std::string_view kind, std::string_view value, std::string_view background);

// The name plate's animation: how long it lasts (0.6 s at speed 1 and 0.05 s more), and where it is.
double motion_duration(double speed);
struct MotionFrame {
  double progress = 1;   // 0 at the start, 1 at rest
  bool running = false;  // ask for another frame
  friend bool operator==(const MotionFrame&, const MotionFrame&) = default;
};
MotionFrame motion_frame(std::string_view ease, double speed,
                         std::optional<std::chrono::steady_clock::time_point> started,
                         std::chrono::steady_clock::time_point now);
// The plate's left edge at that progress: 60 points short of 0.1 of the frame's width at the start.
float plate_left(float frame_width, double progress);

}  // namespace corvelin::app::kit_editor
