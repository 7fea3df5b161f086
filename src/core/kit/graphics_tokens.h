#pragma once
// The eight graphics.* tokens that set the style of HTML graphics (surface, corners, stroke, shadow,
// lower third, text motion, glass blur), each a choice among fixed words or a pixel size in a range;
// the check that turns a typed value into a valid one or a message; the texts that describe the
// style; and the project's own overrides of them, kept in the project metadata.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "core/kit/kit.h"
#include "core/kit/kit_tokens.h"
#include "core/params/param_value.h"
#include "core/result.h"

namespace corvelin {

struct GraphicsChoice {
  std::string_view value;
  std::string_view label;
};

struct GraphicsToken {
  struct Choices {
    std::span<const GraphicsChoice> choices;
  };
  // Sizes in pixels on a 1080-pixel canvas, both ends allowed.
  struct Pixels {
    double minimum;
    double maximum;
  };

  std::variant<Choices, Pixels> values;
  std::string_view name;
  std::string_view label;
  std::optional<std::string_view> defaults;  // shown when neither kit nor project sets it
};

namespace graphics_choices {
inline constexpr std::array<GraphicsChoice, 3> kSurface = {{{"solid", "Solid"}, {"glass", "Glass"}, {"bold", "Bold"}}};
inline constexpr std::array<GraphicsChoice, 3> kStrokeColor = {
    {{"accent", "Accent"}, {"text", "Text"}, {"background", "Background"}}};
inline constexpr std::array<GraphicsChoice, 3> kShadow = {{{"none", "None"}, {"soft", "Soft"}, {"lifted", "Lifted"}}};
inline constexpr std::array<GraphicsChoice, 4> kLowerThird = {
    {{"bar", "Bar"}, {"card", "Card"}, {"underline", "Underline"}, {"minimal", "Minimal"}}};
inline constexpr std::array<GraphicsChoice, 4> kMotion = {
    {{"own", "Own"}, {"fade", "Fade"}, {"slide", "Slide"}, {"wipe", "Wipe"}}};
}  // namespace graphics_choices

inline constexpr std::array<GraphicsToken, 8> kGraphicsTokens = {{
    {GraphicsToken::Choices{graphics_choices::kSurface}, "graphics.surface", "Surface", "solid"},
    {GraphicsToken::Pixels{0, 64}, "graphics.radius", "Corners", std::nullopt},
    {GraphicsToken::Pixels{0, 8}, "graphics.strokeWidth", "Stroke", "0"},
    {GraphicsToken::Choices{graphics_choices::kStrokeColor}, "graphics.strokeColor", "Stroke colour", "accent"},
    {GraphicsToken::Choices{graphics_choices::kShadow}, "graphics.shadow", "Shadow", "soft"},
    {GraphicsToken::Choices{graphics_choices::kLowerThird}, "graphics.lowerThird", "Lower third", "bar"},
    {GraphicsToken::Choices{graphics_choices::kMotion}, "graphics.motion", "Text motion", "own"},
    {GraphicsToken::Pixels{0, 64}, "graphics.glassBlur", "Glass blur", "24"},
}};

// The definition of that exact name, or null.
const GraphicsToken* graphics_token(std::string_view name);
// Whether the name is longer than "graphics" and starts with "graphics.".
bool is_graphics_name(std::string_view name);

// The value as the token takes it, or the message to show (the caller keeps the previous value):
// a size as a number rounded to the nearest half ("12px" and " 12 " read as 12), a choice as its
// word whatever the case of the typed one.
Result<ParamValue, std::string> check_graphics(std::string_view name, const ParamValue& value);

// The token's value as a short word: a stored text as it is, a number in plain number text, else the
// token's default, else "as designed".
std::string graphics_shown(const Tokens& tokens, std::string_view name);
// A value in the words people see: "12 px", the choice's label ("Soft"), "As designed".
std::string graphics_words(std::string_view name, std::string_view value);
// The whole graphics style in one line: "surface solid, corners as designed, stroke 0 accent, ...".
std::string describe_graphics(const Tokens& tokens);
// A pixel value as the kit sheet shows it.
std::string pixels_text(double pixels);

// The project's checked overrides; entries that fail the check are dropped, and damaged text gives none.
Tokens graphics_overrides(const ProjectMetadata& metadata);
// The compact JSON text to keep under "nimbrello.kitGraphics"; none for no overrides (clear the key).
std::optional<std::string> graphics_overrides_value(const Tokens& overrides);
// A text that changes whenever the kit link or the graphics overrides change; none without a kit link.
std::optional<std::string> kit_state_key(const ProjectMetadata& metadata);

}  // namespace corvelin
