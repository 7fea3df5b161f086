/*
 * Lays a partial style over a full one in place. `refine` goes through the shared fields and hands
 * each pair to a `take` overload; those for sizes, edges and corners split into single values, so
 * each side is decided by itself.
 */
#include "ui/style/style.h"

namespace corvelin::ui {
namespace {

template <class T>
void take(T& value, const std::optional<T>& set) {
  // Tests presence, not the value: an opacity set to 0 is still applied.
  if (set) value = *set;
}

template <class T>
void take(Size<T>& value, const Size<std::optional<T>>& set) {
  take(value.width, set.width);
  take(value.height, set.height);
}

template <class T>
void take(Edges<T>& value, const Edges<std::optional<T>>& set) {
  take(value.top, set.top);
  take(value.right, set.right);
  take(value.bottom, set.bottom);
  take(value.left, set.left);
}

template <class T>
void take(Corners<T>& value, const Corners<std::optional<T>>& set) {
  take(value.top_left, set.top_left);
  take(value.top_right, set.top_right);
  take(value.bottom_right, set.bottom_right);
  take(value.bottom_left, set.bottom_left);
}

}  // namespace

// The list is written out by hand: a property added to `StyleFields` has no effect in a refinement
// until it gets a line here.
void refine(Style& s, const StyleRefinement& refinement) {
  const StyleFields<std::optional>& r = refinement.values;
  take(s.display, r.display);
  take(s.position, r.position);
  take(s.direction, r.direction);
  take(s.wrap, r.wrap);
  take(s.align_items, r.align_items);
  take(s.align_self, r.align_self);
  take(s.align_content, r.align_content);
  take(s.justify_content, r.justify_content);
  take(s.grow, r.grow);
  take(s.shrink, r.shrink);
  take(s.basis, r.basis);
  take(s.size, r.size);
  take(s.min_size, r.min_size);
  take(s.max_size, r.max_size);
  take(s.margin, r.margin);
  take(s.padding, r.padding);
  take(s.inset, r.inset);
  take(s.gap, r.gap);
  take(s.overflow_x, r.overflow_x);
  take(s.overflow_y, r.overflow_y);
  take(s.background, r.background);
  take(s.border_widths, r.border_widths);
  take(s.border_colour, r.border_colour);
  take(s.border_style, r.border_style);
  take(s.corner_radii, r.corner_radii);
  take(s.box_shadows, r.box_shadows);
  take(s.opacity, r.opacity);
  // Text is partial on both sides, so it is merged; properties that neither sets stay inherited.
  s.text.refine(r.text);
}

}  // namespace corvelin::ui
