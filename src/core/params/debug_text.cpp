/*
 * Turns colours, points, parameter values and strings into fixed debug texts. The append functions
 * write onto the end of a caller's string, and the ones that return a string start an empty one
 * and call them, so nested values share one buffer and one spelling. Since the texts serve as
 * cache keys, a changed space, field order or escape changes the keys.
 */
#include "core/params/debug_text.h"

#include "core/json/number_text.h"
#include "core/json/utf8.h"
#include "core/text/controls_escaped.h"
#include "core/text/unicode_text.h"

namespace corvelin {

namespace {

void append_rgba(std::string& out, const RGBA& c) {
  out += "RGBA { r: ";
  append_debug_double(out, c.r);
  out += ", g: ";
  append_debug_double(out, c.g);
  out += ", b: ";
  append_debug_double(out, c.b);
  out += ", a: ";
  append_debug_double(out, c.a);
  out += " }";
}

void append_point(std::string& out, const Point& p) {
  out += "Point { x: ";
  append_debug_double(out, p.x);
  out += ", y: ";
  append_debug_double(out, p.y);
  out += " }";
}

const char* bool_text(bool b) { return b ? "true" : "false"; }

}  // namespace

void append_debug_quoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  // decode_next moves i past the character it reads, so the loop has no step of its own.
  while (i < text.size()) {
    const char32_t c = utf8::decode_next(text, i);
    switch (c) {
      // Here continue goes on with the while loop, not the switch, which skips the printing below.
      case U'"': out += "\\\""; continue;
      case U'\\': out += "\\\\"; continue;
      default: break;
    }
    // Printable ASCII is copied directly; 0x7F (DEL) is left out of the range and goes on to the
    // tests below.
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else if (!is_printable(c) || is_grapheme_extend(c)) {
      append_escaped_character(out, c);
    } else {
      utf8::append(out, c);
    }
  }
  out += '"';
}

std::string debug_quoted(std::string_view text) {
  std::string out;
  append_debug_quoted(out, text);
  return out;
}

std::string debug_optional(const std::optional<std::string>& text) {
  if (!text) return "None";
  std::string out = "Some(";
  append_debug_quoted(out, *text);
  out += ')';
  return out;
}

// Without this overload a plain colour would convert to std::optional<RGBA> and come out wrapped
// in Some(...).
void append_debug_text(std::string& out, const RGBA& c) { append_rgba(out, c); }

void append_debug_text(std::string& out, const std::optional<RGBA>& c) {
  if (!c) {
    out += "None";
    return;
  }
  out += "Some(";
  append_rgba(out, *c);
  out += ')';
}

std::string debug_text(const RGBA& c) {
  std::string out;
  append_rgba(out, c);
  return out;
}

std::string debug_text(const Point& p) {
  std::string out;
  append_point(out, p);
  return out;
}

std::string debug_text(const ParamValue& v) {
  std::string out;
  // Each case opens its bracket and the line after the switch closes it. The kind decides which
  // accessor may be dereferenced, so the two must match. A new kind needs its own case, or its
  // text is just ")".
  switch (v.kind()) {
    case ParamValue::Kind::Number:
      out += "Number(";
      append_debug_double(out, *v.as_number());
      break;
    case ParamValue::Kind::Bool:
      out += "Bool(";
      out += bool_text(*v.as_bool());
      break;
    case ParamValue::Kind::String:
      out += "String(";
      append_debug_quoted(out, *v.as_string());
      break;
    case ParamValue::Kind::Point:
      out += "Point(";
      append_point(out, *v.as_point());
      break;
    case ParamValue::Kind::Color:
      out += "Color(";
      append_rgba(out, *v.as_color());
      break;
  }
  out += ')';
  return out;
}

}  // namespace corvelin
