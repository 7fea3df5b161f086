#pragma once
// One-line debug texts of parameter values: "Name { field: value, ... }". The graphics cache puts them into
// its keys and other parts store them, so they are fixed to the byte: doubles as append_debug_double
// writes them (64.0, 5e-5, -0.0, NaN), texts quoted with escapes, flags as true and false, absent values
// as None and present optionals as Some(...).

#include <optional>
#include <string>
#include <string_view>

#include "core/colour/rgba.h"
#include "core/geometry/point.h"
#include "core/params/param_value.h"

namespace corvelin {

// The text between double quotes: a backslash before '"' and '\', \t \r \n \0 for those four, \u{hex} for
// a character that does not print or that extends the one before it (combining marks); everything else,
// non-ASCII letters included, unchanged. Bytes that are not UTF-8 show as U+FFFD.
std::string debug_quoted(std::string_view text);
void append_debug_quoted(std::string& out, std::string_view text);
// "None", or "Some(" with the text quoted as above and ")".
std::string debug_optional(const std::optional<std::string>& text);

// "RGBA { r: 1.0, g: 1.0, b: 1.0, a: 1.0 }"
std::string debug_text(const RGBA& c);
// "Point { x: 0.5, y: 0.25 }"
std::string debug_text(const Point& p);
// Number(40.0), Bool(true), String("warm"), Point(Point { ... }), Color(RGBA { ... })
std::string debug_text(const ParamValue& v);
// Appends debug_text(c); for an optional colour "None" or "Some(RGBA { ... })".
void append_debug_text(std::string& out, const RGBA& c);
void append_debug_text(std::string& out, const std::optional<RGBA>& c);

}  // namespace corvelin
