/*
 * Turns a control kind and state into a `Look` and writes it into the toolkit's styles. The rest
 * table is the base: hover and press start from a fresh copy of it and override what differs, and
 * `look` adds the focus ring or the disabled opacity to it. Both forms of `paint` go through one
 * template, which gets its shadows from `shadows`. A look carries a border colour but no width, so
 * `is_bordered` has to agree with the kinds that have a border in the rest table.
 */
#include "app/controls/look.h"

#include "ui/style/style.h"

namespace corvelin::app::controls {
namespace {

using Shades = std::vector<Shade>;

// Lies inside the edge: a positive y shows along the top, a negative one along the bottom. The
// values are those of a look without a border; `shadows` makes the correction for bordered ones.
constexpr Shade inset(std::uint32_t colour, std::int8_t y, std::uint8_t blur = 0) {
  return Shade{.colour = colour, .y = y, .blur = blur, .inset = true};
}
constexpr Shade drop(std::uint32_t colour, std::int8_t y, std::uint8_t blur, std::uint8_t spread = 0) {
  return Shade{.colour = colour, .y = y, .blur = blur, .spread = spread};
}

// A light line inside the top edge, a dark one inside the bottom edge, then a tight dark shadow
// and a wide faint glow below the button.
Shades primary_rest() {
  return {inset(0xFFFFFF47, 1), inset(0x00000033, -1), drop(0x000000CC, 1, 2), drop(0xBE300030, 6, 16)};
}
Shades primary_press() { return {inset(0x00000055, 1, 2), drop(0x000000CC, 1, 1)}; }
Shades secondary_rest() { return {inset(0xFFFFFF14, 1), drop(0x00000066, 1, 1)}; }
// A press sinks every raised surface the same way.
Shades sunk_press() { return {inset(0x00000080, 1, 2)}; }
// The 1 px dark outline of the borderless raised look is a spread shadow.
Shade raised_outline() { return drop(0x0E0E0EFF, 0, 0, 1); }
Shades raised_rest() { return {inset(0xFFFFFF1A, 1), raised_outline(), drop(0x00000066, 1, 1)}; }
Shades raised_press() { return {inset(0x00000080, 1, 2), raised_outline()}; }
Shades knob_rest() { return {inset(0xFFFFFF14, 1), drop(0x00000080, 1, 3)}; }

// The cases without `.border` leave it empty, which also decides how `shadows` places their inner
// shades. Adding or removing a border here calls for the same change in `is_bordered`.
Look rest_look(ControlKind kind) {
  switch (kind) {
    case ControlKind::primary:
      return {.shades = primary_rest(), .border = 0x7A1F00, .fill = Gradient{0xE34611, 0xBE3000}, .text = 0xFFFFFF};
    case ControlKind::secondary:
      return {.shades = secondary_rest(), .border = 0x0E0E0E, .fill = Gradient{0x242424, 0x1A1A1A}, .text = 0xEDEDED};
    case ControlKind::raised: return {.shades = raised_rest(), .fill = Gradient{0x2B2B2B, 0x1F1F1F}, .text = 0xFFFFFF};
    case ControlKind::selected: return {.fill = Solid{0x1C1C1C}, .text = 0xFFFFFF};
    case ControlKind::chip: return {.border = 0x1C1C1C, .fill = Solid{0x121212}, .text = 0xEDEDED};
    case ControlKind::chip_on: return {.border = 0x343434, .fill = Solid{0x181818}, .text = 0xFFFFFF};
    case ControlKind::flat:
    case ControlKind::segment:
    case ControlKind::ghost: return {.fill = Clear{}, .text = 0xA1A1A1};
    case ControlKind::groove:
      return {.shades = {inset(0x000000B3, 1, 2)}, .border = 0x1C1C1C, .fill = Solid{0x0B0B0B}, .text = 0xA1A1A1};
    case ControlKind::sunken:
      return {.shades = {inset(0x00000088, 1, 2)}, .border = 0x222222, .fill = Solid{0x0B0B0B}, .text = 0xD4D4D4};
    case ControlKind::knob:
      return {.shades = knob_rest(), .border = 0x0E0E0E, .fill = Gradient{0x262626, 0x1A1A1A}, .text = 0xEDEDED};
  }
  // Reached only by a value outside the enumerators; the result is a clear fill with black text.
  // Without a default case, a compiler that warns about switches can point out a kind missing
  // above.
  return {};
}

Look hover_look(ControlKind kind) {
  Look l = rest_look(kind);
  switch (kind) {
    case ControlKind::primary: l.fill = Gradient{0xF0562A, 0xC93A08}; break;
    case ControlKind::secondary:
    case ControlKind::knob: l.fill = Gradient{0x2A2A2A, 0x1F1F1F}; break;
    case ControlKind::chip:
      l.border = 0x262626;
      l.fill = Solid{0x171717};
      break;
    case ControlKind::flat:
    case ControlKind::segment:
      l.fill = Solid{0x161616};
      l.text = 0xEDEDED;
      break;
    case ControlKind::ghost:
      l.fill = Solid{0x171717};
      l.text = 0xEDEDED;
      break;
    case ControlKind::sunken: l.border = 0x2E2E2E; break;
    // These kinds look the same hovered as at rest; they are listed so that the switch stays
    // complete.
    case ControlKind::raised:
    case ControlKind::selected:
    case ControlKind::chip_on:
    case ControlKind::groove: break;
  }
  return l;
}

Look press_look(ControlKind kind) {
  // Starts from rest, not from hover, so whatever should outlast the hover is set again below. The
  // chip repeats its 0x262626 border for this reason, while a pressed sunken field has the rest
  // border 0x222222 and not the hovered 0x2E2E2E.
  Look l = rest_look(kind);
  switch (kind) {
    case ControlKind::primary:
      l.shades = primary_press();
      l.fill = Gradient{0xBE3000, 0xD23F0D};
      // Moves the contents down by 1 px through the top inset; no other kind sets a nudge.
      l.nudge = 1;
      break;
    case ControlKind::secondary:
    case ControlKind::knob:
      l.shades = sunk_press();
      l.fill = Gradient{0x191919, 0x1F1F1F};
      break;
    case ControlKind::raised:
      l.shades = raised_press();
      l.fill = Gradient{0x191919, 0x1F1F1F};
      break;
    case ControlKind::selected:
    case ControlKind::segment:
      l.fill = Solid{0x181818};
      // A selected segment shares the pressed fill but keeps its white text from rest.
      if (kind == ControlKind::segment) l.text = 0xEDEDED;
      break;
    case ControlKind::chip:
      l.border = 0x262626;
      l.fill = Solid{0x181818};
      break;
    case ControlKind::flat:
      l.fill = Solid{0x1A1A1A};
      l.text = 0xEDEDED;
      break;
    case ControlKind::ghost:
      l.fill = Solid{0x1F1F1F};
      l.text = 0xEDEDED;
      break;
    case ControlKind::chip_on:
    case ControlKind::groove:
    case ControlKind::sunken: break;
  }
  return l;
}

// One routine for both forms of style: their fields have the same names, plain in one and optional in
// the other.
template <template <class> class Slot>
void paint_fields(const Look& look, ui::StyleFields<Slot>& f) {
  std::visit(
      [&](const auto& tone) {
        using T = std::decay_t<decltype(tone)>;
        if constexpr (std::is_same_v<T, Clear>) {
          // Written out, not skipped, so that a clear look removes a fill the element already had.
          f.background = ui::solid(ui::hsla(0, 0, 0, 0));
        } else if constexpr (std::is_same_v<T, Solid>) {
          f.background = ui::solid(ui::rgb(tone.colour));
        } else {
          // At 180 degrees the gradient runs downwards, so stop 0 is the top colour and stop 1 the
          // bottom one.
          f.background = ui::linear_gradient(180, {ui::rgb(tone.top), 0}, {ui::rgb(tone.bottom), 1});
        }
      },
      look.fill);
  // Without a border the colour already on the style stays; `tick_paint` relies on this to keep
  // its transparent one.
  if (look.border) f.border_colour = ui::rgb(*look.border);
  // Assigned even when the list is empty: in a partial style an empty list is still a value, and
  // it clears the shadows of the style beneath.
  f.box_shadows = look.shadows();
  f.text.colour = ui::rgb(look.text);
  if (look.opacity != 1.0f) f.opacity = look.opacity;
  if (look.nudge != 0.0f) f.inset.top = ui::px(look.nudge);
}

}  // namespace

// Must name the same kinds as those given a border in `rest_look`. If they differ, `shadows` moves
// inner shades for a border that has no width, or a border is drawn without a colour from the
// look. A new kind counts as borderless until it is added here.
bool is_bordered(ControlKind kind) {
  switch (kind) {
    case ControlKind::primary:
    case ControlKind::secondary:
    case ControlKind::chip:
    case ControlKind::chip_on:
    case ControlKind::groove:
    case ControlKind::sunken:
    case ControlKind::knob: return true;
    default: return false;
  }
}

std::vector<ui::BoxShadow> Look::shadows() const {
  std::vector<ui::BoxShadow> out;
  out.reserve(shades.size());
  for (const Shade& s : shades) {
    float y = s.y;
    // The sign of y tells which edge the shade belongs to, so it moves further in the same
    // direction: on the primary look, 1 becomes 2 and -1 becomes -2, while the outer shades at 1
    // and 6 stay. A shade with y 0 belongs to neither edge and is left alone.
    if (s.inset && border && s.y != 0) y += s.y > 0 ? 1 : -1;
    out.push_back(ui::BoxShadow{.colour = ui::rgba(s.colour),
                                .offset = {static_cast<float>(s.x), y},
                                .blur = static_cast<float>(s.blur),
                                .spread = static_cast<float>(s.spread),
                                .inset = s.inset});
  }
  return out;
}

void Look::paint(ui::Style& style) const { paint_fields(*this, style); }

void Look::paint(ui::StyleRefinement& style) const { paint_fields(*this, style.values); }

// The look is returned by value, so a caller can alter its copy without touching the table.
Look live(ControlKind kind, ControlState state) {
  switch (state) {
    case ControlState::hover: return hover_look(kind);
    case ControlState::press: return press_look(kind);
    default: return rest_look(kind);
  }
}

Look look(ControlKind kind, ControlState state) {
  Look l = rest_look(kind);
  switch (state) {
    case ControlState::focus:
      // Order matters: the orange shade reaches 4 px out and the dark one, drawn over it, covers
      // the inner 2, which leaves orange from 2 to 4. Swapped, the orange would hide the gap. Both
      // go in front of the kind's own shades, which are therefore drawn over the ring.
      l.shades.insert(l.shades.begin(),
                      {Shade{.colour = 0xF0562AFF, .spread = 4}, Shade{.colour = 0x111111FF, .spread = 2}});
      return l;
    case ControlState::disabled: l.opacity = 0.38f; return l;
    default: return live(kind, state);
  }
}

}  // namespace corvelin::app::controls
