/*
 * Reads, writes and brings into range the earlier editor's look record. Reading takes numbers and
 * colour text as they stand and fails on a wrong JSON type, except that a damaged background
 * becomes none. `sanitized` is a separate step which the reader does not call, so a caller that
 * needs values in range must call it. Writing leaves out some fields that the reader would fill in
 * with the same value, so the reader's defaults and the writer's conditions have to change
 * together. Colours are checked through `EditColorHex::components`, gradient ids against a
 * catalogue built from the canvas backdrops.
 */
#include "format/edit/edit_style.h"

#include <cmath>

#include "core/colour/rgba.h"
#include "core/json/obj.h"
#include "core/json/obj_out.h"
#include "core/look/canvas_style.h"
#include "core/text/unicode_text.h"

namespace corvelin::format {

namespace {

// Each of these serves twice: for a value missing from the JSON, and in `sanitized` for one that
// cannot be used. The header's initialisers repeat some of them, so both places must agree.
constexpr std::string_view kSolidFallback = "#101014";
constexpr std::string_view kGradientFallback = "midnight";
constexpr std::string_view kCustomStartFallback = "#3A47D5";
constexpr std::string_view kCustomEndFallback = "#00C9A7";
constexpr double kCustomAngleFallback = 135;
constexpr std::string_view kInsetColorFallback = "#FFFFFF";
constexpr std::string_view kRippleColorFallback = "#E34611";

// The background, never failing: wrong kinds of values count as missing, and anything that does not
// make a background keeps none. An older form stored only the kind's word as text.
EditStyleBackground decode_background(const Obj& o) {
  using B = EditStyleBackground;
  const Json* raw = o.raw("background");
  // An absent background and one that is not an object both leave `object` null and go on to the
  // plain-word form at the end.
  if (const Object* object = raw ? raw->as_object() : nullptr) {
    const Obj b(*object);
    const std::optional<std::string> kind = b.lenient<std::string>("kind");
    // An empty initialiser makes the variant's first alternative, None; putting another kind first
    // would change the meaning of each such return.
    if (!kind) return {};
    if (*kind == "none") return {};
    // The text is kept even when it is not a colour: "zzz" stays until `sanitized` puts #101014 in
    // its place.
    if (*kind == "solid") return {B::Solid{b.lenient<std::string>("hex").value_or(std::string(kSolidFallback))}};
    if (*kind == "gradient")
      return {B::Gradient{b.lenient<std::string>("presetID").value_or(std::string(kGradientFallback))}};
    if (*kind == "gradientCustom")
      return {B::GradientCustom{b.lenient<std::string>("startHex").value_or(std::string(kCustomStartFallback)),
                                b.lenient<std::string>("endHex").value_or(std::string(kCustomEndFallback)),
                                b.lenient<double>("angle").value_or(kCustomAngleFallback)}};
    if (*kind == "image") {
      std::optional<std::string> file = b.lenient<std::string>("fileName");
      // Without a file name there is no image, so the whole background becomes none, while a
      // missing blur just reads as 0.
      if (!file || file->empty()) return {};
      return {B::Image{std::move(*file), b.lenient<double>("blur").value_or(0.0)}};
    }
    return {};
  }
  const std::optional<std::string> word = o.lenient<std::string>("background");
  // The word form carries no details, so the fallbacks fill them in. "color" means solid here,
  // while "image" and "gradientCustom" give none. A missing word equals none of these and falls
  // through.
  if (word == "solid" || word == "color") return {B::Solid{std::string(kSolidFallback)}};
  if (word == "gradient") return {B::Gradient{std::string(kGradientFallback)}};
  return {};
}

// Into [low, high]: at or below low gives low, above high gives high, NaN and the infinities give
// `not_finite` (an infinite value does not take the bound).
double clamped(double v, double low, double high, double not_finite) {
  if (!std::isfinite(v)) return not_finite;
  // With <= a -0.0 input and a low of 0 come out as plain 0.
  if (v <= low) return low;
  if (v > high) return high;
  return v;
}

// "#RRGGBB" in upper-case digits, or none when the text is not a colour.
std::optional<std::string> normalized_colour(std::string_view text) {
  const auto c = EditColorHex::components(text);
  if (!c) return std::nullopt;
  // Goes through the numbers and back, so "3a47d5" becomes "#3A47D5".
  return RGBA{c->red, c->green, c->blue, 1}.hex();
}

std::string normalized_colour_or(std::string_view text, std::string_view fallback) {
  return normalized_colour(text).value_or(std::string(fallback));
}

std::string readable_colour_or(const std::string& text, std::string_view fallback) {
  // A readable text is returned as it stands, with its white space, its case and any missing "#".
  return EditColorHex::components(text) ? text : std::string(fallback);
}

// The match is exact and case-sensitive, so "Midnight" would not pass for "midnight".
bool is_catalogue_id(std::string_view id) {
  for (const EditGradientPreset& p : EditGradientCatalog::presets())
    if (p.id == id) return true;
  return false;
}

// The angle in [0, 360): the remainder keeps the angle's sign, so a negative one is turned once round.
double sanitized_angle(double angle) {
  if (!std::isfinite(angle)) return kCustomAngleFallback;
  // For example 725 gives 5, while -90 stays -90 here and becomes 270 on the next line.
  const double r = std::fmod(angle, 360.0);
  return r < 0 ? r + 360.0 : r;
}

EditStyleBackground sanitized_background(const EditStyleBackground& b) {
  using B = EditStyleBackground;
  // std::visit needs an overload for each alternative, so a new background kind has to be handled
  // here before the code compiles.
  struct Visitor {
    B operator()(const B::None&) const { return {}; }
    B operator()(const B::Solid& s) const { return {B::Solid{normalized_colour_or(s.hex, kSolidFallback)}}; }
    B operator()(const B::Gradient& g) const {
      return {B::Gradient{is_catalogue_id(g.preset_id) ? g.preset_id : std::string(kGradientFallback)}};
    }
    B operator()(const B::GradientCustom& g) const {
      return {B::GradientCustom{normalized_colour_or(g.start_hex, kCustomStartFallback),
                                normalized_colour_or(g.end_hex, kCustomEndFallback), sanitized_angle(g.angle)}};
    }
    // An infinite blur becomes 0, not 1; the file name is carried over unchanged.
    B operator()(const B::Image& i) const { return {B::Image{i.file_name, clamped(i.blur, 0, 1, 0)}}; }
  };
  return std::visit(Visitor{}, b.value);
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Call this only after `is_hex_digit` has accepted the character: the last line takes whatever is
// left over as A to F.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

std::vector<EditGradientPreset> make_catalogue() {
  std::vector<EditGradientPreset> out;
  const auto& backdrops = BackdropGradient::presets();
  out.reserve(backdrops.size());
  // The record has only a flag for direction, so anything other than diagonal becomes false.
  for (const BackdropGradient& g : backdrops)
    out.push_back(
        EditGradientPreset{g.id, g.name, g.start.hex(), g.end.hex(), g.direction == GradientDirection::diagonal});
  return out;
}

}  // namespace

EditStyle EditStyle::sanitized() const {
  // Starting from a copy carries the bools through untouched; the shadow space flag stays as it
  // was even when the strength is clamped to 0.
  EditStyle s = *this;
  s.background = sanitized_background(background);
  s.padding = clamped(padding, 0, 0.2, 0);
  s.corner_radius = clamped(corner_radius, 0, 0.5, 0);
  s.inset = clamped(inset, 0, 0.02, 0);
  s.shadow_strength = clamped(shadow_strength, 0, 1, 0);
  s.pip_corner_radius = clamped(pip_corner_radius, 0, 0.5, 0);
  s.pip_shadow_strength = clamped(pip_shadow_strength, 0, 1, 0);
  s.pip_inset = clamped(pip_inset, 0, 0.02, 0);
  // A scale that is not finite gives 1, not the default 1.5; in the same way the motion blur below
  // gives 0, not 0.5.
  s.pointer_scale = clamped(pointer_scale, 1, 4, 1);
  s.motion_blur = clamped(motion_blur, 0, 1, 0);
  // The two inset colours are kept as written when readable; each falls back on its own.
  s.inset_color_hex = readable_colour_or(inset_color_hex, kInsetColorFallback);
  s.pip_inset_color_hex = readable_colour_or(pip_inset_color_hex, kInsetColorFallback);
  // Unlike the inset colours, this one is rewritten in the normal form, so "e34611" becomes
  // "#E34611".
  s.click_ripple_color_hex = normalized_colour_or(click_ripple_color_hex, kRippleColorFallback);
  return s;
}

EditGradientPreset EditGradientPreset::create(std::string_view id, std::string_view name, std::string_view start_hex,
                                              std::string_view end_hex, bool diagonal) {
  return EditGradientPreset{std::string(id), std::string(name), std::string(start_hex), std::string(end_hex), diagonal};
}

const std::vector<EditGradientPreset>& EditGradientCatalog::presets() {
  // Callers share this one vector, and references to it stay valid until the program exits.
  static const std::vector<EditGradientPreset> catalogue = make_catalogue();
  return catalogue;
}

std::optional<EditColorHex::Components> EditColorHex::components(std::string_view text) {
  // Trimming comes before the "#" is dropped, so white space after the "#" still counts as a
  // character and makes the text unreadable.
  std::string_view digits = trim_whitespace_and_newlines(text);
  if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  // Counts bytes after the "#". Six digits of four bits each keep `v` within 24 bits, so the loop
  // cannot overflow it.
  if (digits.size() != 6) return std::nullopt;
  unsigned v = 0;
  for (char c : digits) {
    if (!is_hex_digit(c)) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(hex_value(c));
  }
  // For 3A47D5 the shifts and masks give 58, 71 and 213, each then divided by 255.
  return Components{static_cast<double>((v >> 16) & 255) / 255.0, static_cast<double>((v >> 8) & 255) / 255.0,
                    static_cast<double>(v & 255) / 255.0};
}

}  // namespace corvelin::format

namespace corvelin {

using format::EditStyle;
using format::EditStyleBackground;

// The kind words and keys must match those in `decode_background`, which turns an unknown kind
// into none without an error.
Json JsonCodec<EditStyleBackground>::write(const EditStyleBackground& b) {
  using B = EditStyleBackground;
  struct Visitor {
    Json operator()(const B::None&) const { return Json::from(ObjOut().put("kind", "none")); }
    Json operator()(const B::Solid& s) const { return Json::from(ObjOut().put("kind", "solid").put("hex", s.hex)); }
    Json operator()(const B::Gradient& g) const {
      return Json::from(ObjOut().put("kind", "gradient").put("presetID", g.preset_id));
    }
    Json operator()(const B::GradientCustom& g) const {
      return Json::from(ObjOut()
                            .put("kind", "gradientCustom")
                            .put("startHex", g.start_hex)
                            .put("endHex", g.end_hex)
                            .put("angle", g.angle));
    }
    Json operator()(const B::Image& i) const {
      return Json::from(ObjOut().put("kind", "image").put("fileName", i.file_name).put("blur", i.blur));
    }
  };
  return std::visit(Visitor{}, b.value);
}

Result<EditStyle, DecodeError> JsonCodec<EditStyle>::read(const Json& j) {
  EditStyle s = EditStyle::defaults();
  const Obj o = TRY(Obj::of(j));
  // The one field read without TRY, since decoding a background has no failure to pass on.
  s.background = format::decode_background(o);
  s.padding = TRY(o.get_or<double>("padding", 0.0));
  s.corner_radius = TRY(o.get_or<double>("cornerRadius", 0.0));
  s.inset = TRY(o.get_or<double>("inset", 0.0));
  s.inset_color_hex = TRY(o.get_or<std::string>("insetColorHex", std::string(format::kInsetColorFallback)));
  s.shadow_strength = TRY(o.get_or<double>("shadowStrength", 0.0));
  // Needs the shadow strength read first: without the key, a strength of 0.4 gives true and 0
  // gives false.
  s.automatically_reserves_shadow_space =
      TRY(o.get_or<bool>("automaticallyReservesShadowSpace", s.shadow_strength > 0));
  s.pip_corner_radius = TRY(o.get_or<double>("pipCornerRadius", 0.0));
  s.pip_shadow_strength = TRY(o.get_or<double>("pipShadowStrength", 0.0));
  // An absent camera inset copies the screen's, so the screen's must already be read; the same
  // holds for the inset colour on the next line.
  s.pip_inset = TRY(o.get_or<double>("pipInset", s.inset));
  s.pip_inset_color_hex = TRY(o.get_or<std::string>("pipInsetColorHex", s.inset_color_hex));
  s.click_ripples = TRY(o.get_or<bool>("clickRipples", true));
  s.pointer_scale = TRY(o.get_or<double>("pointerScale", 1.5));
  s.pointer_hides_when_idle = TRY(o.get_or<bool>("pointerHidesWhenIdle", true));
  s.click_ripple_color_hex =
      TRY(o.get_or<std::string>("clickRippleColorHex", std::string(format::kRippleColorFallback)));
  s.motion_blur = TRY(o.get_or<double>("motionBlur", 0.5));
  return s;
}

Json JsonCodec<EditStyle>::write(const EditStyle& s) {
  ObjOut out;
  // These keys are written every time. The shadow space flag has to be: if it were left out, a
  // false beside a strength of 0.4 would be read back as true.
  out.put("background", s.background)
      .put("padding", s.padding)
      .put("cornerRadius", s.corner_radius)
      .put("inset", s.inset)
      .put("insetColorHex", s.inset_color_hex)
      .put("shadowStrength", s.shadow_strength)
      .put("automaticallyReservesShadowSpace", s.automatically_reserves_shadow_space)
      .put("pipCornerRadius", s.pip_corner_radius)
      .put("pipShadowStrength", s.pip_shadow_strength)
      .put("clickRipples", s.click_ripples)
      .put("clickRippleColorHex", s.click_ripple_color_hex);
  // Compared with the screen's inset, not with 0: for a screen inset of 0.01 and a camera inset of
  // 0, the 0 must be written, or reading would give 0.01.
  if (s.pip_inset != s.inset) out.put("pipInset", s.pip_inset);
  if (s.pip_inset_color_hex != s.inset_color_hex) out.put("pipInsetColorHex", s.pip_inset_color_hex);
  // The 1.5 here and the 0.5 below repeat the reader's defaults; changing one side alone would
  // alter values on a round trip.
  if (s.pointer_scale != 1.5) out.put("pointerScale", s.pointer_scale);
  // Only false needs writing, since an absent key reads as true.
  if (!s.pointer_hides_when_idle) out.put("pointerHidesWhenIdle", false);
  if (s.motion_blur != 0.5) out.put("motionBlur", s.motion_blur);
  return Json::from(std::move(out));
}

}  // namespace corvelin
