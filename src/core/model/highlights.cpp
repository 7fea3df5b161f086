/*
 * Checks glow and spotlight settings and converts them to and from JSON. Reading fills missing or
 * null keys from a default-built struct and fails on a wrong type but not on a wrong range, so a
 * glow size of 300 reaches the struct and shows up only when problem() is called. Both problem()
 * methods use in_range and return at the first failing field, so the order of the checks decides
 * which sentence the user sees.
 */
#include "core/model/highlights.h"

#include <cmath>

#include <fmt/format.h>

#include "core/colour/rgba.h"
#include "core/json/number_text.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/text/token_names.h"

namespace corvelin {

namespace {

// Both ends count as inside, and NaN or an infinity fails: 100 passes for 0 to 100, 100.5 does
// not.
bool in_range(double v, double low, double high) { return std::isfinite(v) && v >= low && v <= high; }

}  // namespace

std::optional<std::string> Glow::token() const { return text_reference(color); }

std::optional<std::string> Glow::problem() const {
  if (!in_range(strength, 0, 100))
    return fmt::format("glow strength takes 0 to 100, not {}", display_double_text(strength));
  if (!in_range(size, 1, 120))
    return fmt::format("glow size takes 1 to 120 (px on a 1080-pixel canvas), not {}", display_double_text(size));
  // The doubled braces are fmt's escape, so the user sees {brand.accent}; the single {} takes the
  // colour. "{Brand}" is neither a token nor a hex colour and ends up here.
  if (!token() && !RGBA::from_hex(color))
    return fmt::format("glow color is #RRGGBB or a kit reference like {{brand.accent}}, not \"{}\"", color);
  return std::nullopt;
}

std::optional<std::string> Spotlight::problem() const {
  struct Limit {
    const char* name;
    double value;
    double low;
    double high;
  };
  const Limit limits[] = {{"amount", amount, 0, 100}, {"softness", softness, 0, 100}, {"blur", blur, 0, 40}};
  for (const Limit& l : limits) {
    if (!in_range(l.value, l.low, l.high))
      return fmt::format("spotlight {} takes {} to {}, not {}", l.name, display_double_text(l.low),
                         display_double_text(l.high), display_double_text(l.value));
  }
  return std::nullopt;
}

Result<Glow, DecodeError> JsonCodec<Glow>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  const Glow d = Glow::defaults();
  Glow g;
  g.color = TRY(o.get_or<std::string>("color", d.color));
  g.strength = TRY(o.get_or<double>("strength", d.strength));
  g.size = TRY(o.get_or<double>("size", d.size));
  return g;
}

Json JsonCodec<Glow>::write(const Glow& g) {
  return Json::from(ObjOut().put("color", g.color).put("strength", g.strength).put("size", g.size));
}

Result<Spotlight, DecodeError> JsonCodec<Spotlight>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  const Spotlight d;
  Spotlight s;
  s.amount = TRY(o.get_or<double>("amount", d.amount));
  s.softness = TRY(o.get_or<double>("softness", d.softness));
  s.blur = TRY(o.get_or<double>("blur", d.blur));
  return s;
}

Json JsonCodec<Spotlight>::write(const Spotlight& s) {
  return Json::from(ObjOut().put("amount", s.amount).put("softness", s.softness).put("blur", s.blur));
}

}  // namespace corvelin
