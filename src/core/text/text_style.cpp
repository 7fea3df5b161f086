/*
 * Reads a TextStyle from a JSON object and writes it back, each field under a key spelled like the
 * field itself. The two functions list the same eleven keys, and must go on doing so for a style
 * to survive a round trip.
 */
#include "core/text/text_style.h"

#include "core/json/obj.h"
#include "core/json/obj_out.h"

namespace corvelin {

// Empty means equal to a default-made style, so no list of fields needs keeping here.
bool TextStyle::is_empty() const { return *this == TextStyle{}; }

// A field missing from this list would keep its default whatever the JSON holds; one missing from
// write would be lost on saving.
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

}  // namespace corvelin
