/*
 * Turns kit values into the texts, chip ids, colours and geometry that the sheet shows, and writes
 * framing presses back into the editor. The press functions share one path: take the editor's
 * present value, change one part, store the whole in editor.edit and clear the error. For the
 * preview, preview_frame picks the frame that bubble_box places the bubble in, and motion_frame
 * gives the progress that plate_left turns into a position. Bubble and caption numbers that are
 * not finite are replaced before clamping, because std::clamp lets NaN through.
 */
#include "app/kit_editor/kit_section_rules.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "api/kits/kit_edit_files.h"
#include "app/kit_editor/brands.h"
#include "app/kit_editor/held_number.h"
#include "app/kit_editor/kit_editor.h"
#include "app/kit_editor/kit_readouts.h"
#include "app/kit_editor/kit_rows.h"
#include "core/colour/rgba.h"
#include "core/json/enum_words.h"
#include "core/json/number_text.h"
#include "core/kit/kit_tokens.h"
#include "core/look/canvas_style.h"

namespace corvelin::app::kit_editor {
namespace {

// Packs r, g and b as 0xRRGGBB; nothing else of the colour is read.
std::uint32_t rgb_word(const RGBA& colour) {
  const auto channel = [](double v) {
    // NaN is replaced first, as clamp would return it and lround has no defined result for it. The
    // clamp keeps a channel within 8 bits, so it cannot spill into its neighbour. 0.5 gives 127.5,
    // which rounds to 128.
    return static_cast<std::uint32_t>(std::lround(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0) * 255));
  };
  return channel(colour.r) << 16 | channel(colour.g) << 8 | channel(colour.b);
}

// Infinities take the fallback too, not just NaN.
float finite_or(double value, double fallback) { return static_cast<float>(std::isfinite(value) ? value : fallback); }

}  // namespace

std::string colours_contrast_line(std::optional<double> ratio) {
  // Missing and NaN both become 0, so the line always has a number to print and ends in the
  // failing verdict.
  const double r = ratio && !std::isnan(*ratio) ? *ratio : 0.0;
  // Judged before rounding: 4.49 prints as "4.5:1" and still fails.
  if (r >= kBodyContrast) return fmt::format("Text on the background: {:.1f}:1, passes WCAG AA for body text.", r);
  return fmt::format("Text on the background: {:.1f}:1, under the 4.5:1 body text needs (WCAG AA).", r);
}

// Takes a plain number, so a caller without a ratio has to leave the line out itself.
std::string proposal_contrast_line(double ratio) {
  return fmt::format("Text on the background {:.1f}:1{}", ratio,
                     ratio >= kBodyContrast ? ", passes WCAG AA." : ", under AA's 4.5:1.");
}

std::string colours_hint(std::string_view accent) {
  return fmt::format("Graphics that follow the kit ({}…) take these: section cards, titles, HyperFrames visuals.",
                     accent);
}

bool is_svg(const std::filesystem::path& path) {
  // The name's own text, not the path's: a dot in a folder name is no extension.
  const std::string name = file_name(path);
  // The last dot counts, so "mark.svg.png" is tested as "png".
  const std::size_t dot = name.rfind('.');
  // npos is ruled out before the arithmetic, and exactly three characters must follow, which makes
  // the indexes 0 to 2 below valid.
  if (dot == std::string::npos || name.size() - dot - 1 != 3) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  // Plain ASCII arithmetic, so the result does not depend on the locale and bytes of other letters
  // pass unchanged.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(extension[0]) == 's' && lower(extension[1]) == 'v' && lower(extension[2]) == 'g';
}

// The views point at string literals, so they stay valid however long a caller keeps them.
std::string_view logo_status(bool main, bool added) {
  if (main) return added ? "main · added, not saved" : "main";
  return added ? "added, not saved" : "";
}

std::string_view bubble_corner(const Point& centre) {
  // A comparison with NaN is false, so an x that is no number lands on the left.
  const bool right = centre.x >= 0.5;
  // A y that is no number follows the side: x = 0.9 gives "bottom-right", x = 0.2 gives
  // "top-left".
  const bool bottom = std::isnan(centre.y) ? right : centre.y >= 0.5;
  if (bottom) return right ? "bottom-right" : "bottom-left";
  return right ? "top-right" : "top-left";
}

std::optional<std::string_view> selected_corner(const LayoutBubble& bubble) {
  if (!bubble.visible) return std::nullopt;
  return bubble_corner(bubble.center);
}

// For example, 9:16 becomes "kit-aspect-9x16".
std::string aspect_chip_id(std::optional<CanvasAspect> aspect) {
  if (!aspect) return "kit-aspect-project";
  std::string ratio(word_of(*aspect));
  std::replace(ratio.begin(), ratio.end(), ':', 'x');
  return fmt::format("kit-aspect-{}", ratio);
}

// Built on the first call and kept for the rest of the program, so the returned reference may be
// held. The order here is the order of the chips.
const std::vector<AspectChip>& aspect_chips() {
  static const std::vector<AspectChip> chips = {{std::nullopt, "Project's"},
                                                {CanvasAspect::ratio16x9, "16:9"},
                                                {CanvasAspect::ratio9x16, "9:16"},
                                                {CanvasAspect::ratio1x1, "1:1"},
                                                {CanvasAspect::ratio4x5, "4:5"}};
  return chips;
}

const std::vector<CornerChip>& corner_chips() {
  static const std::vector<CornerChip> chips = {{"top-left", "Top left"},
                                                {"top-right", "Top right"},
                                                {"bottom-left", "Bottom left"},
                                                {"bottom-right", "Bottom right"}};
  return chips;
}

const std::vector<LayoutShape>& shape_chips() {
  static const std::vector<LayoutShape> shapes = {LayoutShape::circle, LayoutShape::rounded, LayoutShape::rect,
                                                  LayoutShape::pill};
  return shapes;
}

void set_framing_bubble(KitEditor& editor, const LayoutBubble& bubble) {
  editor.edit.bubble = bubble;
  editor.error.reset();
}

// Starts from the present bubble, so shape, size and mirroring survive the move.
void press_corner(KitEditor& editor, std::string_view corner) {
  const std::optional<Point> centre = kits::corner_centre(corner);
  // Returns before anything is written, so an unknown name leaves the old error standing as well.
  if (!centre) return;
  LayoutBubble bubble = editor.bubble();
  bubble.center = *centre;
  bubble.visible = true;
  set_framing_bubble(editor, bubble);
}

void press_bubble_size(KitEditor& editor, double size) {
  // The 100 keeps two decimals: 0.333 is stored as 0.33, and 0.01 is raised to 0.08.
  const std::optional<double> held = held_number(size, 100, 0.08, 1);
  if (!held) return;
  LayoutBubble bubble = editor.bubble();
  bubble.relativeHeight = *held;
  set_framing_bubble(editor, bubble);
}

void press_screen_scale(KitEditor& editor, double scale) {
  // Likewise 1.234 becomes 1.23, and 3 is held to 2.
  const std::optional<double> held = held_number(scale, 100, 0.25, 2);
  if (!held) return;
  ScreenPlacement screen = editor.screen();
  screen.scale = *held;
  editor.edit.screen = screen;
  editor.error.reset();
}

void press_layout(KitEditor& editor, const std::optional<std::string>& preset) {
  if (preset) {
    editor.edit.layout = *preset;
  } else {
    // Clearing is stored as a choice of its own, so the edit records that the preset was taken
    // away.
    editor.edit.layout = ClearChoice{};
  }
  editor.error.reset();
}

void press_aspect(KitEditor& editor, std::optional<CanvasAspect> aspect) {
  if (aspect) {
    editor.edit.aspect = *aspect;
  } else {
    editor.edit.aspect = ClearChoice{};
  }
  editor.error.reset();
}

std::string times_text(double value) { return fmt::format("{:.2f}×", value); }

std::string position_text(double position) { return fmt::format("{:.0f}%", position * 100); }

// Empty text, words and "inf" all give 1. A huge finite speed such as 1e308 passes through;
// motion_duration limits it.
double motion_speed(std::string_view text) {
  const std::optional<double> speed = typed_decimal_to_double(text);
  return speed && std::isfinite(*speed) ? *speed : 1.0;
}

std::string font_hint(std::string_view role) {
  if (role == "captions") return "The caption preset's own";
  const std::optional<std::string_view> token = font_role_token(role);
  if (!token) return {};
  // A local copy that the two pointers below reach into, so the text is formatted before this
  // function returns. An unset or non-text token ends in an empty hint.
  const Tokens defaults = default_tokens();
  const ParamValue* value = defaults.value(*token);
  const std::string* family = value ? value->as_string() : nullptr;
  return family ? fmt::format("{} (the default)", *family) : std::string();
}

std::string font_value_text(std::string_view font, std::string_view role) {
  return font.empty() ? font_hint(role) : std::string(font);
}

std::string font_sample_family(std::string_view font) { return font.empty() ? "Funnel Display" : std::string(font); }

std::string font_files_note(const std::vector<std::string>& files) {
  if (files.empty()) {
    return "No font files in the kit: these come from the machine and the library. A file added is copied into "
           "the kit, so it travels with it.";
  }
  return fmt::format("Files in the kit: {}", fmt::join(files, ", "));
}

// Only two frames exist, so 4:5 borrows the portrait one and 1:1 the landscape one. An empty
// aspect equals neither ratio and falls through.
PreviewSize preview_frame(std::optional<CanvasAspect> aspect) {
  if (aspect == CanvasAspect::ratio9x16 || aspect == CanvasAspect::ratio4x5) return {170, 302};
  return {300, 169};
}

BubbleBox bubble_box(const LayoutBubble& bubble, PreviewSize frame) {
  const LayoutBubble fallback = LayoutBubble::defaults();
  const float size = finite_or(bubble.relativeHeight, fallback.relativeHeight);
  BubbleBox box;
  // The inner max keeps the upper limit at 10 or more: clamp needs low ≤ high, which a frame
  // shorter than 10 would break.
  box.height = std::clamp(frame.height * size, 10.0f, std::max(frame.height, 10.0f));
  // The height is a float and comes first, so 16 / 9 is not an integer division: 100 gives about
  // 177.8.
  box.width = bubble.shape == LayoutShape::circle ? box.height : box.height * 16 / 9;
  // The position itself is not held to the frame: a bubble centred on an edge hangs half outside.
  box.left = frame.width * finite_or(bubble.center.x, fallback.center.x) - box.width / 2;
  box.top = frame.height * finite_or(bubble.center.y, fallback.center.y) - box.height / 2;
  switch (bubble.shape) {
    case LayoutShape::rect: box.radius = 0; break;
    case LayoutShape::rounded: box.radius = 0.18f * box.height; break;
    case LayoutShape::circle:
    case LayoutShape::pill: box.radius = box.height / 2; break;
  }
  return box;
}

// Scale 1 gives 9; 0.5 gives 4.5, raised to 6; 3 gives 27, cut to 22.
float caption_font_size(double scale) { return std::clamp(finite_or(scale, 1.0) * 9, 6.0f, 22.0f); }

// "caption" must match as a whole, so "captions" is not filled, whereas "backdrop" may stand
// anywhere in the id.
bool caption_filled(std::string_view preset) {
  return preset == "caption" || preset.find("backdrop") != std::string_view::npos;
}

bool caption_highlighted(std::string_view preset) { return preset.find("highlight") != std::string_view::npos; }

FrameFill frame_fill(std::string_view kind, std::string_view value, std::string_view background) {
  if (kind == "gradient") {
    // An unknown name gives null and falls to the background colour below, with both ends equal.
    if (const BackdropGradient* preset = BackdropGradient::preset(value))
      return {true, rgb_word(preset->start), rgb_word(preset->end)};
    const std::uint32_t fill = swatch_rgb(background);
    return {false, fill, fill};
  }
  if (kind == "solid") {
    const std::uint32_t fill = swatch_rgb(value);
    return {false, fill, fill};
  }
  return {false, 0x202024, 0x202024};
}

double motion_duration(double speed) {
  // NaN is tested first because clamp would pass it on. Speed 10 counts as 4 and lasts 0.15 + 0.05
  // = 0.2 s; 0.1 counts as 0.25 and lasts 2.45 s.
  const double s = std::isnan(speed) ? 1.0 : std::clamp(speed, 0.25, 4.0);
  return 0.6 / s + 0.05;
}

MotionFrame motion_frame(std::string_view ease, double speed,
                         std::optional<std::chrono::steady_clock::time_point> started,
                         std::chrono::steady_clock::time_point now) {
  // The default frame is the resting one: progress 1 and not running.
  if (!started) return {};
  // A start on a clock that later reads earlier (another dispatcher's) counts as just pressed.
  const double elapsed = std::max(0.0, std::chrono::duration<double>(now - *started).count());
  // The duration outlasts the movement by 0.05 s, so a frame at full progress is still asked for
  // before it stops.
  return {motion_progress(ease, speed, elapsed), elapsed < motion_duration(speed)};
}

// With a width of 300 the edge goes from 30 - 60 = -30 to 30. The clamp stops a progress above 1
// from carrying the plate past its resting place.
float plate_left(float frame_width, double progress) {
  return 0.1f * frame_width - static_cast<float>(1 - std::clamp(progress, 0.0, 1.0)) * 60;
}

}  // namespace corvelin::app::kit_editor
