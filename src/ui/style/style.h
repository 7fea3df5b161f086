#pragma once
// An element's style: how its box is laid out and painted, and the text style it passes on.
// `Style` holds every property; `StyleRefinement` holds the ones a state (hover, press, keyboard focus,
// group hover) changes, applied over the base style with `refine`. Both share one list of fields, so
// the builder words of `Styled` write to either.

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/style/background.h"
#include "ui/style/box_shadow.h"
#include "ui/style/colour.h"
#include "ui/style/geometry.h"
#include "ui/style/length.h"
#include "ui/style/style_enums.h"
#include "ui/style/styled.h"
#include "ui/style/text_style.h"

namespace corvelin::ui {

template <class T>
using Plain = T;

template <template <class> class Slot>
struct StyleFields {
  // Layout.
  Slot<Display> display{};
  Slot<Position> position{};
  Slot<FlexDirection> direction{};
  Slot<FlexWrap> wrap{};
  Slot<Align> align_items{};
  Slot<Align> align_self{};
  Slot<AlignContent> align_content{};
  Slot<Justify> justify_content{};
  Slot<float> grow{};
  Slot<float> shrink{};
  Slot<Length> basis{};
  Size<Slot<Length>> size{};  // of the border box, as are the limits
  Size<Slot<Length>> min_size{};
  Size<Slot<Length>> max_size{};
  Edges<Slot<Length>> margin{};
  Edges<Slot<Length>> padding{};
  Edges<Slot<Length>> inset{};
  Size<Slot<Length>> gap{};  // width: between columns, height: between rows
  Slot<Overflow> overflow_x{};
  Slot<Overflow> overflow_y{};

  // Paint.
  Slot<Background> background{};
  Edges<Slot<float>> border_widths{};
  Slot<Hsla> border_colour{};
  Slot<BorderStyle> border_style{};
  Corners<Slot<float>> corner_radii{};
  Slot<std::vector<BoxShadow>> box_shadows{};
  Slot<float> opacity{};

  // Passed on to descendants, so partial in both forms.
  TextStyleRefinement text{};

  friend bool operator==(const StyleFields&, const StyleFields&) = default;
};

struct Style : StyleFields<Plain> {
  Style() {
    shrink = 1;
    opacity = 1;
  }
};

class StyleRefinement : public Styled<StyleRefinement> {
 public:
  StyleFields<std::optional> values;

  StyleFields<std::optional>& styled_fields() { return values; }

  friend bool operator==(const StyleRefinement& a, const StyleRefinement& b) { return a.values == b.values; }
};

// Applies every property that `refinement` sets.
void refine(Style& style, const StyleRefinement& refinement);

}  // namespace corvelin::ui
