/*
 * Checks, stores and describes a kit's graphics settings. check_graphics finds the token by name
 * in kGraphicsTokens and turns a typed value into its settled form or an error message;
 * graphics_overrides puts stored metadata through the same check, and graphics_overrides_value
 * makes the text to store. For display, graphics_shown picks the value in force, graphics_words
 * gives it a label or unit, and describe_graphics joins several into one line.
 */
#include "core/kit/graphics_tokens.h"

#include <cmath>

#include <fmt/format.h>

#include "core/json/containers.h"
#include "core/json/number_text.h"
#include "core/json/parse.h"
#include "core/json/writer.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

// The number typed for a size: a number value, or a text such as " 12px " or "8pxpx".
std::optional<double> typed_pixels(const ParamValue& value) {
  if (const double* n = value.as_number()) return *n;
  const std::string* s = value.as_string();
  if (!s) return std::nullopt;
  std::string_view text = trim_whitespace_and_newlines(*s);
  while (text.size() >= 2 && text.substr(text.size() - 2) == "px") text.remove_suffix(2);
  // Trimmed again for a space before the unit: "12 px" is "12 " by now.
  text = trim_whitespace_and_newlines(text);
  return decimal_to_double(text);
}

// Rounds to the nearest half pixel: 12.3 doubles to 24.6, rounds to 25 and gives 12.5. The range
// is tested before rounding, so the result stays inside it as long as both bounds are whole or
// half pixels.
Result<ParamValue, std::string> check_pixels(const GraphicsToken& token, const GraphicsToken::Pixels& range,
                                             const ParamValue& value) {
  const std::optional<double> n = typed_pixels(value);
  if (n && std::isfinite(*n) && *n >= range.minimum && *n <= range.maximum)
    return ParamValue::number(std::round(*n * 2) / 2);
  return unexpected(fmt::format("{} takes a number of pixels from {} to {} (on a 1080-pixel canvas).", token.name,
                                plain_number_text(range.minimum), plain_number_text(range.maximum)));
}

// Gives back the table's spelling, not the typed one, because graphics_words and describe_graphics
// compare values exactly. A value that is not text goes straight to the error, which lists the
// choices.
Result<ParamValue, std::string> check_choice(const GraphicsToken& token, const GraphicsToken::Choices& choices,
                                             const ParamValue& value) {
  if (const std::string* s = value.as_string()) {
    const std::string_view typed = trim_whitespace_and_newlines(*s);
    for (const GraphicsChoice& choice : choices.choices)
      if (equals_ignoring_ascii_case(typed, choice.value)) return ParamValue::string(std::string(choice.value));
  }
  std::string words;
  for (const GraphicsChoice& choice : choices.choices) {
    if (!words.empty()) words += ", ";
    words += choice.value;
  }
  return unexpected(fmt::format("{} is one of {}.", token.name, words));
}

}  // namespace

// The name must match exactly, case included. The result points at the table's entry, not a copy,
// and is null for an unknown name.
const GraphicsToken* graphics_token(std::string_view name) {
  for (const GraphicsToken& token : kGraphicsTokens)
    if (token.name == name) return &token;
  return nullptr;
}

// Looks at the prefix alone, so a name that passes here can still be refused by check_graphics.
bool is_graphics_name(std::string_view name) { return name.size() > 8 && name.starts_with("graphics."); }

Result<ParamValue, std::string> check_graphics(std::string_view name, const ParamValue& value) {
  const GraphicsToken* token = graphics_token(name);
  if (!token) {
    std::string names;
    for (const GraphicsToken& t : kGraphicsTokens) {
      if (!names.empty()) names += ", ";
      names += t.name;
    }
    return unexpected(fmt::format("There's no graphics token {}. The kit's graphics style is {}.", name, names));
  }
  if (const auto* pixels = std::get_if<GraphicsToken::Pixels>(&token->values))
    return check_pixels(*token, *pixels, value);
  // std::get throws if `values` holds anything but Choices, so a further kind of token needs its
  // own branch above.
  return check_choice(*token, std::get<GraphicsToken::Choices>(token->values), value);
}

// A value set in `tokens` wins, then the token's default. Numbers come without a unit, which
// graphics_words adds.
std::string graphics_shown(const Tokens& tokens, std::string_view name) {
  if (const ParamValue* v = tokens.value(name)) {
    if (const std::string* s = v->as_string()) return *s;
    if (const double* n = v->as_number()) return plain_number_text(*n);
    return Tokens::shown(*v);
  }
  if (const GraphicsToken* token = graphics_token(name); token && token->defaults) return std::string(*token->defaults);
  // Covers both an unknown name and a token without a default. graphics_words compares with this
  // exact text, so the two must change together.
  return "as designed";
}

// Expects `value` as graphics_shown gives it: "12" for a pixel token becomes "12 px". An unknown
// name or choice comes back unchanged.
std::string graphics_words(std::string_view name, std::string_view value) {
  const GraphicsToken* token = graphics_token(name);
  if (!token) return std::string(value);
  if (std::holds_alternative<GraphicsToken::Pixels>(token->values)) {
    if (value == "as designed") return "As designed";
    return fmt::format("{} px", value);
  }
  for (const GraphicsChoice& choice : std::get<GraphicsToken::Choices>(token->values).choices)
    if (choice.value == value) return std::string(choice.label);
  return std::string(value);
}

std::string describe_graphics(const Tokens& tokens) {
  std::string surface = graphics_shown(tokens, "graphics.surface");
  // The blur is mentioned only for a glass surface, as in "surface glass blur 12".
  if (surface == "glass") surface = fmt::format("glass blur {}", graphics_shown(tokens, "graphics.glassBlur"));
  return fmt::format("surface {}, corners {}, stroke {} {}, shadow {}, lower third {}, motion {}", surface,
                     graphics_shown(tokens, "graphics.radius"), graphics_shown(tokens, "graphics.strokeWidth"),
                     graphics_shown(tokens, "graphics.strokeColor"), graphics_shown(tokens, "graphics.shadow"),
                     graphics_shown(tokens, "graphics.lowerThird"), graphics_shown(tokens, "graphics.motion"));
}

std::string pixels_text(double pixels) { return plain_number_text(pixels); }

// Never reports an error: a missing key, text that doesn't parse or JSON of another shape gives
// empty Tokens. A single entry that check_graphics refuses is dropped and the others are kept, in
// their checked form, so a stored size may come back rounded.
Tokens graphics_overrides(const ProjectMetadata& metadata) {
  auto it = metadata.find(std::string(kKitGraphicsMetadataKey));
  if (it == metadata.end()) return Tokens{};
  auto json = parse(it->second);
  if (!json) return Tokens{};
  auto values = from_json<std::map<std::string, ParamValue>>(*json);
  if (!values) return Tokens{};
  Tokens out;
  for (const auto& [name, value] : *values)
    if (auto checked = check_graphics(name, value)) out.values.emplace(name, std::move(checked).value());
  return out;
}

std::optional<std::string> graphics_overrides_value(const Tokens& overrides) {
  // No overrides give no value, rather than the text of an empty object.
  if (overrides.values.empty()) return std::nullopt;
  return to_compact(to_json(overrides.values));
}

// Without a kit link there is no key, even when graphics overrides are stored. The key is made of
// the stored texts as they are, unparsed, so a change of spelling alone changes it. The compact
// JSON from graphics_overrides_value holds no raw newline, which keeps the separator distinct from
// it.
std::optional<std::string> kit_state_key(const ProjectMetadata& metadata) {
  auto link = metadata.find(std::string(kKitMetadataKey));
  if (link == metadata.end()) return std::nullopt;
  auto graphics = metadata.find(std::string(kKitGraphicsMetadataKey));
  if (graphics == metadata.end()) return link->second;
  return fmt::format("{}\n{}", link->second, graphics->second);
}

}  // namespace corvelin
