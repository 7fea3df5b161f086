/*
 * Turns looks from the table into element styles. A live face paints the rest look on the base
 * style and gives hover, press and focus a whole look each; a forced one repeats a single look for
 * base, hover and press. `dressed` and `enabled` choose between the two, and `face_icon` follows
 * the same split for icons.
 */
#include "app/controls/face.h"

#include <utility>

#include "app/controls/buttons.h"

namespace corvelin::app::controls {
namespace {

ui::StyleRefinement partial(const Look& look, const std::optional<ui::Hsla>& tint) {
  ui::StyleRefinement style;
  look.paint(style);
  // Set after the look, whose own text colour would otherwise win.
  if (tint) style.text_colour(*tint);
  return style;
}

ui::Div dress(ui::Div element, ControlKind kind, const std::optional<ui::Hsla>& tint) {
  // The border width is set here and likewise in `forced`, so live and pinned faces share it.
  if (is_bordered(kind)) element.border(1);
  live(kind, ControlState::rest).paint(element.style());
  if (tint) element.text_colour(*tint);
  // A groove is the ground other controls sit in: it never reacts.
  if (kind == ControlKind::groove) return element;
  element.cursor(ui::CursorStyle::pointing_hand)
      .hover_style(partial(live(kind, ControlState::hover), tint))
      .active_style(partial(live(kind, ControlState::press), tint))
      .focus_style(partial(look(kind, ControlState::focus), tint));
  return element;
}

}  // namespace

ui::Div face(ui::Div element, ControlKind kind) { return dress(std::move(element), kind, std::nullopt); }

ui::Div face_tinted(ui::Div element, ControlKind kind, ui::Hsla tint) { return dress(std::move(element), kind, tint); }

ui::Div forced(ui::Div element, ControlKind kind, ControlState state) {
  if (is_bordered(kind)) element.border(1);
  const Look pinned = look(kind, state);
  pinned.paint(element.style());
  element.hover_style(partial(pinned, std::nullopt)).active_style(partial(pinned, std::nullopt));
  return element;
}

ui::Div dressed(ui::Div element, ControlKind kind, std::optional<ControlState> pinned) {
  if (pinned) return forced(std::move(element), kind, *pinned);
  return face(std::move(element), kind);
}

ui::Div enabled(ui::Div element, ControlKind kind, bool is_enabled) {
  if (is_enabled) return face(std::move(element), kind);
  return forced(std::move(element), kind, ControlState::disabled);
}

ui::Svg face_icon(std::string path, ControlKind kind, std::optional<ControlState> pinned) {
  const ui::Hsla colour = ui::rgb(look(kind, pinned.value_or(ControlState::rest)).text);
  ui::Svg glyph = icon(std::move(path), colour);
  // A pinned icon gets no group style, so hovering its control cannot recolour it.
  if (!pinned) {
    glyph.group_hover_style(std::string(kBezelGroup),
                            ui::StyleRefinement().text_colour(ui::rgb(live(kind, ControlState::hover).text)));
  }
  return glyph;
}

}  // namespace corvelin::app::controls
