/*
 * Loads the design tokens in force for a project and turns them into colours, family names and
 * CSS. for_project reads the pinned tokens.json through pinned_tokens, lays the graphics overrides
 * over it and lets from_kit add the accent shades; css_custom_properties then writes the result.
 * Loading reports no errors: a missing link, a refused path or an unreadable file all end in an
 * empty set. Colours given as text pass through colour_text everywhere, so the lookups and the CSS
 * agree on what a colour is.
 */
#include "core/kit/kit_tokens.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

#include "core/files/read_whole_file.h"
#include "core/json/containers.h"
#include "core/json/number_text.h"
#include "core/json/parse.h"
#include "core/kit/css_text.h"
#include "core/kit/graphics_tokens.h"
#include "core/numeric/saturating.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace fs = std::filesystem;

namespace {

// A colour text: trimmed, non-empty, starting with "#" and parsing as hex.
std::optional<RGBA> colour_text(std::string_view text) {
  const std::string_view trimmed = trim_whitespace_and_newlines(text);
  // The leading "#" separates colours from family names: "Anton" is never tried as hex.
  if (trimmed.empty() || trimmed.front() != '#') return std::nullopt;
  return RGBA::from_hex(trimmed);
}

// A channel as colour text counts it: 0 to 255, halves away from zero, NaN as 0.
int channel_byte(double c) {
  // Infinities become 0 as well, so a positive one gives 0 and not 255. A channel of 0.5 is 127.5
  // and rounds to 128.
  if (!std::isfinite(c)) c = 0;
  return round_half_away<int>(std::clamp(c, 0.0, 1.0) * 255.0);
}

std::string byte_colour_text(int r, int g, int b) {
  // Shifted shades can leave the byte range: 250 + 13 is 263 and is held at 255, written "FF".
  return fmt::format("#{:02X}{:02X}{:02X}", std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

}  // namespace

Tokens default_tokens() {
  // The two derived accent shades are not set here; from_kit adds them.
  Tokens t;
  t.values.emplace("brand.accent", ParamValue::string("#E34611"));
  t.values.emplace("brand.background", ParamValue::string("#101014"));
  t.values.emplace("brand.surface", ParamValue::string("#1C1C22"));
  t.values.emplace("brand.text", ParamValue::string("#FFFFFF"));
  t.values.emplace("type.heading", ParamValue::string("Anton"));
  t.values.emplace("type.body", ParamValue::string("Instrument Sans"));
  t.values.emplace("motion.speed", ParamValue::number(1.0));
  t.values.emplace("motion.ease", ParamValue::string("easeInOut"));
  return t;
}

std::string reference(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out.append("{").append(name).append("}");
  return out;
}

std::optional<std::string> param_reference(const ParamValue& value) {
  if (const std::string* s = value.as_string()) return text_reference(*s);
  return std::nullopt;
}

bool follows_kit(const ProjectMetadata& metadata) { return KitRef::of(metadata).has_value(); }

std::optional<fs::path> pinned_kit_path(const fs::path& folder, std::string_view link_path, std::string_view name) {
  const fs::path relative(link_path);
  // Joining a rooted path to the folder would discard all or part of the folder. The root name is
  // tested separately because on Windows "C:x" has one without being absolute.
  if (relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
  // Compares whole components, so "a..b" is accepted, while "a/../b" is refused even though it
  // would stay inside.
  for (const fs::path& part : relative)
    if (part == "..") return std::nullopt;
  std::error_code ec;
  // The folder is resolved as well, so that both paths are comparable when the folder itself is
  // reached through a link. weakly_canonical accepts a tail that does not exist, so a missing file
  // is noticed only when it is read. The error code keeps failures from throwing.
  const fs::path root = fs::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  const fs::path file = fs::weakly_canonical(folder / relative / name, ec);
  if (ec) return std::nullopt;
  // Symbolic links inside the folder may still lead elsewhere: the real path must stay below the root.
  const fs::path inside = file.lexically_relative(root);
  // For root /p and file /p/.kit/acme/3/tokens.json the relative path starts with ".kit" and
  // passes. A leading ".." is outside the root, "." is the root itself, and an empty path means
  // the two have no relation.
  if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".") return std::nullopt;
  return file;
}

std::optional<Tokens> pinned_tokens(const ProjectMetadata& metadata, const fs::path& folder) {
  const std::optional<KitRef> link = KitRef::of(metadata);
  if (!link) return std::nullopt;
  const std::optional<fs::path> file = pinned_kit_path(folder, link->path, "tokens.json");
  if (!file) return std::nullopt;
  // Reads the resolved path that was checked, not the joined one.
  auto bytes = read_whole_file(*file);
  if (!bytes) return std::nullopt;
  auto json = parse_bytes(*bytes);
  if (!json) return std::nullopt;
  auto values = from_json<std::map<std::string, ParamValue>>(*json);
  if (!values) return std::nullopt;
  return Tokens{std::move(values).value()};
}

Tokens Tokens::for_project(const ProjectMetadata& metadata, const fs::path& folder) {
  std::optional<Tokens> pinned = pinned_tokens(metadata, folder);
  if (!pinned) return Tokens{};
  // Overrides go in before from_kit runs, so the shades are derived from the accent that is
  // finally in force. An override replaces a pinned token of the same name.
  for (auto& [name, value] : graphics_overrides(metadata).values) pinned->values.insert_or_assign(name, value);
  return from_kit(*pinned);
}

Tokens Tokens::from_kit(const Tokens& tokens) {
  Tokens out = tokens;
  const ParamValue* accent_value = tokens.value("brand.accent");
  // Without an accent, or with one that is not a colour, the copy is returned unchanged.
  if (!accent_value) return out;
  std::optional<RGBA> accent;
  if (const RGBA* c = accent_value->as_color())
    accent = *c;
  else if (const std::string* s = accent_value->as_string())
    accent = colour_text(*s);
  if (!accent) return out;
  const int r = channel_byte(accent->r);
  const int g = channel_byte(accent->g);
  const int b = channel_byte(accent->b);
  // try_emplace leaves a shade the kit has set. For "#E34611", which is 227, 70, 17, the bright
  // shade is 240, 86, 42 or "#F0562A", and the deep one is 190, 48, 0 or "#BE3000".
  out.values.try_emplace("brand.accentBright", ParamValue::string(byte_colour_text(r + 13, g + 16, b + 25)));
  out.values.try_emplace("brand.accentDeep", ParamValue::string(byte_colour_text(r - 37, g - 22, b - 17)));
  return out;
}

const ParamValue* Tokens::value(std::string_view name) const {
  auto it = values.find(std::string(name));
  // Points into the map, so it is valid only while that entry exists.
  return it == values.end() ? nullptr : &it->second;
}

std::optional<RGBA> Tokens::colour(std::string_view name) const {
  const ParamValue* v = value(name);
  if (!v) return std::nullopt;
  if (const RGBA* c = v->as_color()) return *c;
  if (const std::string* s = v->as_string()) return colour_text(*s);
  return std::nullopt;
}

std::optional<std::string> Tokens::font(std::string_view name) const {
  const ParamValue* v = value(name);
  if (!v) return std::nullopt;
  const std::string* s = v->as_string();
  if (!s) return std::nullopt;
  const std::string_view trimmed = trim_whitespace_and_newlines(*s);
  // Uses the same colour test as colour(), so no token is both a colour and a family.
  if (trimmed.empty() || colour_text(trimmed)) return std::nullopt;
  return std::string(trimmed);
}

std::optional<ParamValue> Tokens::resolve(std::string_view name, bool font_use) const {
  // There is no falling back between the two uses: a colour token asked for as a font gives none,
  // and so does a family asked for as a colour.
  if (font_use) {
    if (auto family = font(name)) return ParamValue::string(std::move(*family));
    return std::nullopt;
  }
  if (auto c = colour(name)) return ParamValue::string(c->hex());
  return std::nullopt;
}

std::string Tokens::shown(const ParamValue& value) {
  switch (value.kind()) {
    case ParamValue::Kind::Number: return message_number_text(*value.as_number());
    case ParamValue::Kind::Bool: return *value.as_bool() ? "true" : "false";
    case ParamValue::Kind::String: return *value.as_string();
    case ParamValue::Kind::Point:
      // A comma here, for people; the CSS form of a point uses a space.
      return fmt::format("{},{}", shortest_double_text(value.as_point()->x), shortest_double_text(value.as_point()->y));
    case ParamValue::Kind::Color: return value.as_color()->hex();
  }
  return {};
}

std::string Tokens::css_custom_properties() const {
  std::string out;
  for (const auto& [name, v] : values) {
    // Names go into the CSS unquoted, so one that is not well formed is skipped, not escaped.
    if (!is_token_name(name)) continue;
    out += css_name(name);
    out += ": ";
    switch (v.kind()) {
      case ParamValue::Kind::Number: out += plain_number_text(*v.as_number()); break;
      case ParamValue::Kind::Bool: out += *v.as_bool() ? "true" : "false"; break;
      case ParamValue::Kind::String:
        // Colour texts are written bare in the form hex() gives, without surrounding white space.
        // Other texts, such as "easeInOut", go through append_css_string.
        if (auto c = colour_text(*v.as_string()))
          out += c->hex();
        else
          append_css_string(out, *v.as_string());
        break;
      case ParamValue::Kind::Point:
        out += plain_number_text(v.as_point()->x);
        out += ' ';
        out += plain_number_text(v.as_point()->y);
        break;
      case ParamValue::Kind::Color: out += v.as_color()->hex(); break;
    }
    out += ";\n";
  }
  return out;
}

// Only an upper-case letter inside a segment gets a hyphen before it: "brand.accentBright" gives
// "--brand-accent-bright", and "brand.Accent" gives "--brand-accent" with no doubled hyphen.
std::string css_name(std::string_view name) {
  std::string out = "--";
  bool first = true;  // the next character starts a segment
  for (char c : name) {
    if (c == '.') {
      out += '-';
      first = true;
      continue;
    }
    if (c == '_') {
      out += '-';
    } else if (c >= 'A' && c <= 'Z') {
      if (!first) out += '-';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
    first = false;
  }
  return out;
}

std::string css_for_project(const ProjectMetadata& metadata, const fs::path& folder) {
  // Gives an empty text when the project follows no kit.
  return Tokens::for_project(metadata, folder).css_custom_properties();
}

}  // namespace corvelin
