#pragma once
// How the widget kit draws one kind of control in one state: the `Look` record and the fixed table of
// looks every control of the application is drawn from. The kit is dark only: every colour here is a
// constant of the kit, written 0xRRGGBB (drawn opaque) or, in shades, 0xRRGGBBAA; nothing is read from
// the theme, from settings or from the desktop's appearance.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "ui/style/box_shadow.h"

namespace corvelin::ui {
struct Style;
class StyleRefinement;
}  // namespace corvelin::ui

namespace corvelin::app::controls {

// What a control is; the bordered kinds (primary, secondary, chip, chip_on, groove, sunken, knob) get a
// 1 px border on all four sides from their face.
enum class ControlKind : std::uint8_t {
  primary,    // primary (accent) buttons
  secondary,  // secondary buttons, the small buttons of sheets and settings
  raised,     // the selected button of the library rail; the track of a switch that is on
  selected,   // the selected segment; an active top-bar icon button; a ticked tick box
  chip,       // chips and tiles that are off
  chip_on,    // chips and tiles that are on
  flat,       // quiet buttons with an icon and a label
  segment,    // the unselected segments of a segmented control
  groove,     // segmented-control and stepper tracks; the track of a switch that is off
  sunken,     // text fields, key fields, the box of an unticked tick box
  knob,       // the knob of a switch that is off
  ghost,      // icon buttons, inactive rail and bar buttons
};

inline constexpr std::array kControlKinds{
    ControlKind::primary, ControlKind::secondary, ControlKind::raised, ControlKind::selected,
    ControlKind::chip,    ControlKind::chip_on,   ControlKind::flat,   ControlKind::segment,
    ControlKind::groove,  ControlKind::sunken,    ControlKind::knob,   ControlKind::ghost,
};

// Focus is keyboard focus only; a pointer press never shows it.
enum class ControlState : std::uint8_t { rest, hover, press, focus, disabled };

bool is_bordered(ControlKind kind);

// One shadow: `colour` is 0xRRGGBBAA (alpha in the low byte), y grows downwards.
struct Shade {
  std::uint32_t colour = 0;
  std::int8_t x = 0;
  std::int8_t y = 0;
  std::uint8_t blur = 0;
  std::uint8_t spread = 0;
  bool inset = false;

  friend bool operator==(const Shade&, const Shade&) = default;
};

// The background of a look. Clear is an explicit transparent background that replaces any the element
// had; a gradient runs from top to bottom, interpolated in sRGB.
struct Clear {
  friend bool operator==(const Clear&, const Clear&) = default;
};
struct Solid {
  std::uint32_t colour = 0;
  friend bool operator==(const Solid&, const Solid&) = default;
};
struct Gradient {
  std::uint32_t top = 0;
  std::uint32_t bottom = 0;
  friend bool operator==(const Gradient&, const Gradient&) = default;
};
using Tone = std::variant<Clear, Solid, Gradient>;

struct Look {
  // Drawn in order beneath the background, later ones over earlier ones.
  std::vector<Shade> shades{};
  // The border's colour; a look never sets border widths (faces of bordered kinds do).
  std::optional<std::uint32_t> border{};
  Tone fill{};
  // Of the text and icons that take the element's text colour.
  std::uint32_t text = 0;
  // Of the element and all it holds.
  float opacity = 1;
  // How far the contents move down while the look shows, as the element's top inset.
  float nudge = 0;

  // The toolkit's shadows for the shades. An inset shade with a vertical offset moves one more pixel
  // away from the edge on a look with a border, which would otherwise cover its first pixel: so the
  // 1 px highlight of a secondary button is drawn 2 px down, that of the borderless raised look 1 px.
  std::vector<ui::BoxShadow> shadows() const;

  // Writes the look onto a base style or onto a partial style one state applies: the fill, the border
  // colour when there is one, the whole shadow list, the text colour, then the opacity only when it is
  // not exactly 1 and the top inset only when the nudge is not exactly 0 (so a plain look keeps what
  // the element had for both).
  void paint(ui::Style& style) const;
  void paint(ui::StyleRefinement& style) const;
  // Onto an element's base style.
  template <class E>
    requires requires(E& e) { e.style(); }
  E paint(E element) const {
    paint(element.style());
    return element;
  }

  friend bool operator==(const Look&, const Look&) = default;
};

// The table: the look of a kind at rest, hovered or pressed. The two other states come from `look`
// (asked here, they give the rest look).
Look live(ControlKind kind, ControlState state);

// `live` for rest, hover and press; focus is the rest look behind a 2 px ring 0xF0562A outside a 2 px
// gap 0x111111; disabled is the rest look at opacity 0.38.
Look look(ControlKind kind, ControlState state);

}  // namespace corvelin::app::controls
