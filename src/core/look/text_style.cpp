/*
 * Turns a partial title style into a complete one, converts the partial style to and from JSON,
 * and prints the complete one as a line of debug text. A style read from JSON keeps its absent
 * fields absent until resolved() fills them from a base, which is itself a complete style such as
 * defaults(). Sizes, weights and alignment words pass through unchecked at each of these steps.
 */
#include "core/look/text_style.h"

#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/params/debug_text.h"

namespace corvelin {

namespace {

// A colour that draws nothing; NaN is not "0 or less" and keeps the colour.
std::optional<RGBA> visible_or_none(const std::optional<RGBA>& c) {
  if (c && c->a <= 0) return std::nullopt;
  return c;
}

}  // namespace

// Compares presence as well as value, so a style that sets only uppercase to false is not empty.
bool TextStyle::is_empty() const { return *this == TextStyle{}; }

// The outline and box colours are not assigned here, so both stay absent.
TextStyleResolved TextStyle::defaults() {
  TextStyleResolved d;
  d.font = "SF Pro Display";
  d.size = 64;
  d.weight = 800;
  d.color = RGBA{1, 1, 1, 1};
  d.stroke_width = 0;
  d.alignment = "center";
  d.uppercase = false;
  d.shadow = false;
  d.line_spacing = 0;
  return d;
}

TextStyleResolved TextStyle::resolved(const TextStyleResolved& base) const {
  TextStyleResolved r;
  r.font = font.value_or(base.font);
  r.size = size.value_or(base.size);
  r.weight = weight.value_or(base.weight);
  r.color = color.value_or(base.color);
  // The colour is chosen before its alpha is tested. A style can therefore remove the base's
  // outline by setting a colour with alpha 0: over an opaque base the result is no outline colour.
  // Testing the style's colour first would let the base's show through again.
  r.stroke_color = visible_or_none(strokeColor ? strokeColor : base.stroke_color);
  r.stroke_width = strokeWidth.value_or(base.stroke_width);
  r.background_color = visible_or_none(backgroundColor ? backgroundColor : base.background_color);
  r.alignment = alignment.value_or(base.alignment);
  r.uppercase = uppercase.value_or(base.uppercase);
  r.shadow = shadow.value_or(base.shadow);
  r.line_spacing = lineSpacing.value_or(base.line_spacing);
  return r;
}

// Fields are read in this order and the first one of a wrong type ends the read with its error.
Result<TextStyle, DecodeError> JsonCodec<TextStyle>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  TextStyle s;
  s.font = TRY(o.opt<std::string>("font"));
  s.size = TRY(o.opt<double>("size"));
  s.weight = TRY(o.opt<double>("weight"));
  s.color = TRY(o.opt<RGBA>("color"));
  s.strokeColor = TRY(o.opt<RGBA>("strokeColor"));
  s.strokeWidth = TRY(o.opt<double>("strokeWidth"));
  s.backgroundColor = TRY(o.opt<RGBA>("backgroundColor"));
  s.alignment = TRY(o.opt<std::string>("alignment"));
  s.uppercase = TRY(o.opt<bool>("uppercase"));
  s.shadow = TRY(o.opt<bool>("shadow"));
  s.lineSpacing = TRY(o.opt<double>("lineSpacing"));
  return s;
}

Json JsonCodec<TextStyle>::write(const TextStyle& s) {
  return Json::from(ObjOut()
                        .put_opt("font", s.font)
                        .put_opt("size", s.size)
                        .put_opt("weight", s.weight)
                        .put_opt("color", s.color)
                        .put_opt("strokeColor", s.strokeColor)
                        .put_opt("strokeWidth", s.strokeWidth)
                        .put_opt("backgroundColor", s.backgroundColor)
                        .put_opt("alignment", s.alignment)
                        .put_opt("uppercase", s.uppercase)
                        .put_opt("shadow", s.shadow)
                        .put_opt("lineSpacing", s.lineSpacing));
}

// The field names, their order and the spacing are compared as exact text by the test, so a new
// field changes the expected strings too.
std::string debug_text(const TextStyleResolved& s) {
  std::string out = "TextStyleResolved { font: ";
  // Quotes and backslashes inside the name are escaped, so the text stays unambiguous.
  append_debug_quoted(out, s.font);
  out += ", size: ";
  append_debug_double(out, s.size);
  out += ", weight: ";
  append_debug_double(out, s.weight);
  out += ", color: ";
  append_debug_text(out, s.color);
  out += ", stroke_color: ";
  // An optional colour prints as None or wrapped in Some(...), unlike the plain colour above.
  append_debug_text(out, s.stroke_color);
  out += ", stroke_width: ";
  append_debug_double(out, s.stroke_width);
  out += ", background_color: ";
  append_debug_text(out, s.background_color);
  out += ", alignment: ";
  append_debug_quoted(out, s.alignment);
  out += ", uppercase: ";
  out += (s.uppercase ? "true" : "false");
  out += ", shadow: ";
  out += (s.shadow ? "true" : "false");
  out += ", line_spacing: ";
  append_debug_double(out, s.line_spacing);
  out += " }";
  return out;
}

}  // namespace corvelin
