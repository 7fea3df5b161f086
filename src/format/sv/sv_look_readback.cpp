/*
 * Works out the look and the pointer style that an edit document implies. look() runs the import's
 * apply_look on a copy of the project's look, then sets the pointer to what pointer() derives from
 * the sanitised style and the project's own pointer. merged() is independent of both and works on
 * JSON alone. None of them writes to its arguments.
 */
#include "format/sv/sv_look_readback.h"

#include "core/model/project.h"
#include "format/sv/sv_look_import.h"

namespace corvelin::format::sv_twin_reading {

ProjectLook look(const EditDocument& document, const Project& project) {
  std::optional<ProjectLook> out = project.look;
  sv_look_import::apply_look(out, document, std::nullopt);
  // Read from project.look rather than from out, which apply_look has been given to change. When
  // pointer() returns none, the assignment below clears any pointer that out held.
  const std::optional<PointerStyle> existing = project.look ? project.look->pointer : std::nullopt;
  out->pointer = pointer(document.style.sanitized(), existing);
  return *out;
}

std::optional<PointerStyle> pointer(const EditStyle& style, const std::optional<PointerStyle>& existing) {
  PointerStyle out;
  std::optional<RippleStyle> ripple_style;
  if (existing) {
    out.smoothing = existing->smoothing;
    out.hidden = existing->hidden;
    out.hiddenRanges = existing->hiddenRanges;
    if (existing->ripples) ripple_style = existing->ripples->style;
  }
  // An existing scale is not carried over: with an existing scale of 3 and a style at 1.5,
  // out.scale stays unset.
  if (style.pointer_scale != 1.5) out.scale = style.pointer_scale;
  if (!style.pointer_hides_when_idle) out.hidesWhenIdle = false;

  static const auto standard = EditColorHex::components("#E34611");
  const auto colour = EditColorHex::components(style.click_ripple_color_hex);
  // Parsed components are compared, not text, so "e34611" equals the standard colour. A text that
  // does not parse counts as not custom.
  const bool custom = colour && colour != standard;
  if (!style.click_ripples || ripple_style || custom) {
    ClickRipples ripples;
    if (custom) ripples.color = RGBA{colour->red, colour->green, colour->blue, 1};
    if (!style.click_ripples) ripples.enabled = false;
    ripples.style = ripple_style;
    out.ripples = ripples;
  }
  if (out.is_empty()) return std::nullopt;
  return out;
}

JSONValue merged(const JSONValue& over, const JSONValue* under) {
  const JSONObject* top = over.as_object();
  const JSONObject* below = under ? under->as_object() : nullptr;
  if (top == nullptr || below == nullptr) return over;
  // Starting from the lower object keeps the keys the upper one lacks: {"a":1} over {"c":3} gives
  // both.
  JSONObject out = *below;
  for (const JSONMember& member : *top) out.set(member.key, member.value);
  return JSONValue(std::move(out));
}

}  // namespace corvelin::format::sv_twin_reading
