/*
 * Converts a colour to and from hex text and JSON. Hex keeps 256 levels a channel and is written
 * without alpha, so it can lose detail, while the JSON side passes numbers on unclamped.
 */
#include "core/colour/rgba.h"

#include <algorithm>
#include <cmath>

#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/numeric/saturating.h"
#include "core/text/ascii_text.h"
#include "core/text/unicode_text.h"

namespace corvelin {

std::optional<RGBA> RGBA::from_hex(std::string_view text) {
  std::string_view s = trim_whitespace_and_newlines(text);
  if (!s.empty() && s.front() == '#') s.remove_prefix(1);
  if (s.size() != 6 && s.size() != 8) return std::nullopt;
  double channels[4] = {0, 0, 0, 1};
  // Six digits give three rounds, leaving alpha at its initial 1; eight overwrite it. E3 becomes
  // 14 * 16 + 3 = 227.
  for (std::size_t k = 0; k < s.size() / 2; ++k) {
    const int high = ascii_hex_value(s[2 * k]);
    const int low = ascii_hex_value(s[2 * k + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    channels[k] = static_cast<double>(high * 16 + low) / 255.0;
  }
  return RGBA{channels[0], channels[1], channels[2], channels[3]};
}

std::string RGBA::hex() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "#";
  for (double channel : {r, g, b}) {
    // Clamping alone would let NaN through and turn infinity into 1.
    const double unit = std::isfinite(channel) ? std::clamp(channel, 0.0, 1.0) : 0.0;
    // For 0.5 this rounds 127.5 to 128, written as "80".
    const int byte = round_half_away<int>(unit * 255.0);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

Result<RGBA, DecodeError> JsonCodec<RGBA>::read(const Json& j) {
  const Obj o = TRY(Obj::of(j));
  RGBA c;
  c.r = TRY(o.req<double>("r"));
  c.g = TRY(o.req<double>("g"));
  c.b = TRY(o.req<double>("b"));
  c.a = TRY(o.get_or<double>("a", 1.0));
  return c;
}

Json JsonCodec<RGBA>::write(const RGBA& c) {
  return Json::from(ObjOut().put("r", c.r).put("g", c.g).put("b", c.b).put("a", c.a));
}

}  // namespace corvelin
