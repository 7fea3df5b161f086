#pragma once
// Design tokens: the named values of a brand kit (colours, type families, motion settings, the graphics
// style) that clips and HTML graphics name instead of holding a value, written "{brand.accent}". The
// tokens in force for a project are the pinned kit version's tokens.json with the project's graphics
// overrides laid over it and the accent shades derived; they reach HTML graphics as CSS custom
// properties.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/colour/rgba.h"
#include "core/kit/kit.h"
#include "core/params/param_value.h"
#include "core/text/token_names.h"

namespace corvelin {

struct Tokens {
  std::map<std::string, ParamValue> values;  // by token name

  // The tokens in force: the pinned tokens with the project's graphics overrides laid over them, then
  // the derived shades. Empty when the project follows no kit or its pinned copy cannot be read (the
  // overrides are then not applied either).
  static Tokens for_project(const ProjectMetadata& metadata, const std::filesystem::path& folder);
  // A copy with "brand.accentBright" and "brand.accentDeep" derived from a usable "brand.accent",
  // each only when the kit does not set it itself.
  static Tokens from_kit(const Tokens& tokens);

  // The stored value, or null.
  const ParamValue* value(std::string_view name) const;
  // A colour value, or a text "#RRGGBB"/"#RRGGBBAA" (white space around allowed) as a colour.
  std::optional<RGBA> colour(std::string_view name) const;
  // A text value trimmed, when it is neither empty nor a "#" colour text: the family name.
  std::optional<std::string> font(std::string_view name) const;
  // What a use receives: with `font`, the family as a text value; otherwise the colour as "#RRGGBB".
  std::optional<ParamValue> resolve(std::string_view name, bool font) const;

  // A value as shown to people: numbers as in messages, "true"/"false", texts unchanged, points "x,y",
  // colours "#RRGGBB".
  static std::string shown(const ParamValue& value);
  // One "--name: value;\n" line per token whose name is well formed, in name order; no selector.
  std::string css_custom_properties() const;

  friend bool operator==(const Tokens&, const Tokens&) = default;
};

// The tokens a kit starts from: accent, background, surface and text colours, heading and body
// families, motion speed and ease. A new map each call.
Tokens default_tokens();

// "{" + name + "}".
std::string reference(std::string_view name);
// The same for a parameter value: only a text value can be a reference.
std::optional<std::string> param_reference(const ParamValue& value);

// Whether the project has a readable kit link.
bool follows_kit(const ProjectMetadata& metadata);

// The kit version's own tokens from {folder}/{link path}/tokens.json; none without a link, or when the
// file cannot be read or is no map of token values. A link path that is absolute, climbs with "..", or
// leads out of the folder through a symbolic link gives none as well: the metadata is open to edits, so
// the path must not reach files beyond the project's kit folder.
std::optional<Tokens> pinned_tokens(const ProjectMetadata& metadata, const std::filesystem::path& folder);
// The real path of `name` inside the kit version a link path names, under the same rule: none for a link
// path that is absolute or climbs with "..", or when the path leads out of `folder` through a link.
std::optional<std::filesystem::path> pinned_kit_path(const std::filesystem::path& folder, std::string_view link_path,
                                                     std::string_view name);

// The CSS custom-property name: "--", the name's segments joined by "-", "_" as "-", and an inner
// upper-case letter as "-" and its lower case ("brand.accentBright" gives "--brand-accent-bright").
std::string css_name(std::string_view name);

// Tokens::for_project, then Tokens::css_custom_properties.
std::string css_for_project(const ProjectMetadata& metadata, const std::filesystem::path& folder);

}  // namespace corvelin
