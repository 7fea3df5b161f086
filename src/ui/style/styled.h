/*
 * Gives a builder type its chain of style words through the curiously recurring template pattern:
 * `Self` derives from `Styled<Self>` and supplies the fields. Each word ends in `set`, which
 * assigns one field in place and hands the builder back; shorthands such as `padding` or `rounded`
 * call narrower words until they get there. Nothing is merged or checked along the way, so when
 * two words touch the same field, the later one wins.
 */
#pragma once
// The builder words views style elements with, written onto whatever `Self::styled_fields()` returns:
// an element's full base style or a partial style for one state. Every word returns the builder as an
// rvalue, so a chain can be moved into a parent or returned:
//
//   div().flex_row().items_center().gap(8).padding_x(12).h(30).rounded(8).child(...)
//
// Bare numbers are logical pixels.

#include <string>
#include <utility>
#include <vector>

#include "ui/style/background.h"
#include "ui/style/box_shadow.h"
#include "ui/style/colour.h"
#include "ui/style/length.h"
#include "ui/style/style_enums.h"
#include "ui/style/text_style.h"

namespace corvelin::ui {

// `Self` must derive from `Styled<Self>`, because the casts in `f` and `set` turn this base into
// `Self` unchecked. Its `styled_fields()` has to be callable from here and return a reference to
// fields that outlast the chain.
template <class Self>
class Styled {
 public:
  // Display and position.
  Self&& flex() { return set(f().display, Display::flex); }
  // Sets direction and display together, as direction alone would leave a fresh style at
  // `Display::block`. A later `block()` changes display only: `flex_row().block()` still has the
  // row direction stored.
  Self&& flex_row() {
    set(f().direction, FlexDirection::row);
    return flex();
  }
  Self&& flex_col() {
    set(f().direction, FlexDirection::column);
    return flex();
  }
  Self&& block() { return set(f().display, Display::block); }
  Self&& display_none() { return set(f().display, Display::none); }
  Self&& relative() { return set(f().position, Position::relative); }
  Self&& absolute() { return set(f().position, Position::absolute); }

  // Flexing.
  Self&& flex_wrap() { return set(f().wrap, FlexWrap::wrap); }
  Self&& flex_nowrap() { return set(f().wrap, FlexWrap::no_wrap); }
  Self&& flex_grow(float factor = 1) { return set(f().grow, factor); }
  Self&& flex_shrink(float factor = 1) { return set(f().shrink, factor); }
  Self&& flex_basis(Length basis) { return set(f().basis, basis); }
  // A bare number does not turn into a `Length` by itself, so words that take both have an
  // overload like this one that wraps it in `px`. Percentages and `automatic()` go through the
  // `Length` form.
  Self&& flex_basis(float basis) { return flex_basis(px(basis)); }
  // Neither grows nor shrinks, from an automatic basis.
  Self&& flex_none() {
    set(f().grow, 0.0f);
    set(f().shrink, 0.0f);
    // Written even though automatic is the default, so that a basis set earlier in the chain or by
    // the base style is replaced.
    return flex_basis(automatic());
  }
  // Grows and shrinks from a zero basis, sharing the room equally with its like.
  Self&& flex_1() {
    set(f().grow, 1.0f);
    set(f().shrink, 1.0f);
    // With a basis of 0 the content's own size drops out of the sharing: two such items split 200
    // pixels as 100 and 100 if no limit or gap intervenes, whereas an automatic basis would share
    // only what the contents leave over.
    return flex_basis(px(0));
  }

  // Alignment.
  Self&& items_start() { return set(f().align_items, Align::start); }
  Self&& items_end() { return set(f().align_items, Align::end); }
  Self&& items_center() { return set(f().align_items, Align::center); }
  Self&& items_stretch() { return set(f().align_items, Align::stretch); }
  Self&& self_start() { return set(f().align_self, Align::start); }
  Self&& self_end() { return set(f().align_self, Align::end); }
  Self&& self_center() { return set(f().align_self, Align::center); }
  Self&& self_stretch() { return set(f().align_self, Align::stretch); }
  Self&& justify_start() { return set(f().justify_content, Justify::start); }
  Self&& justify_end() { return set(f().justify_content, Justify::end); }
  Self&& justify_center() { return set(f().justify_content, Justify::center); }
  Self&& justify_between() { return set(f().justify_content, Justify::space_between); }
  Self&& justify_around() { return set(f().justify_content, Justify::space_around); }
  Self&& justify_evenly() { return set(f().justify_content, Justify::space_evenly); }
  Self&& content_start() { return set(f().align_content, AlignContent::start); }
  Self&& content_end() { return set(f().align_content, AlignContent::end); }
  Self&& content_center() { return set(f().align_content, AlignContent::center); }
  Self&& content_between() { return set(f().align_content, AlignContent::space_between); }
  Self&& content_around() { return set(f().align_content, AlignContent::space_around); }
  Self&& content_evenly() { return set(f().align_content, AlignContent::space_evenly); }
  Self&& content_stretch() { return set(f().align_content, AlignContent::stretch); }

  // Sizes of the border box.
  Self&& w(Length width) { return set(f().size.width, width); }
  Self&& w(float width) { return w(px(width)); }
  Self&& h(Length height) { return set(f().size.height, height); }
  Self&& h(float height) { return h(px(height)); }
  // The reference returned by `w` can be dropped, since `set` has already written into the
  // builder; the other shorthands rely on the same.
  Self&& size(Length side) {
    w(side);
    return h(side);
  }
  Self&& size(float side) { return size(px(side)); }
  Self&& w_full() { return w(percent(100)); }
  Self&& h_full() { return h(percent(100)); }
  Self&& size_full() { return size(percent(100)); }
  Self&& min_w(Length width) { return set(f().min_size.width, width); }
  Self&& min_w(float width) { return min_w(px(width)); }
  Self&& min_h(Length height) { return set(f().min_size.height, height); }
  Self&& min_h(float height) { return min_h(px(height)); }
  Self&& max_w(Length width) { return set(f().max_size.width, width); }
  Self&& max_w(float width) { return max_w(px(width)); }
  Self&& max_h(Length height) { return set(f().max_size.height, height); }
  Self&& max_h(float height) { return max_h(px(height)); }

  // Margins (may be negative), padding and gaps.
  Self&& margin(float all) {
    margin_x(all);
    return margin_y(all);
  }
  // The margin shorthands take bare pixels only; for a percentage or an automatic margin call the
  // single sides, as in `margin_left(automatic())`.
  Self&& margin_x(float side) {
    margin_left(side);
    return margin_right(side);
  }
  Self&& margin_y(float side) {
    margin_top(side);
    return margin_bottom(side);
  }
  Self&& margin_top(Length side) { return set(f().margin.top, side); }
  Self&& margin_top(float side) { return margin_top(px(side)); }
  Self&& margin_right(Length side) { return set(f().margin.right, side); }
  Self&& margin_right(float side) { return margin_right(px(side)); }
  Self&& margin_bottom(Length side) { return set(f().margin.bottom, side); }
  Self&& margin_bottom(float side) { return margin_bottom(px(side)); }
  Self&& margin_left(Length side) { return set(f().margin.left, side); }
  Self&& margin_left(float side) { return margin_left(px(side)); }
  Self&& padding(float all) {
    padding_x(all);
    return padding_y(all);
  }
  // Order matters between a shorthand and a side: `padding_x(12).padding_left(4)` ends with 4 on
  // the left and 12 on the right, while the reverse order ends with 12 on both.
  Self&& padding_x(float side) {
    padding_left(side);
    return padding_right(side);
  }
  Self&& padding_y(float side) {
    padding_top(side);
    return padding_bottom(side);
  }
  Self&& padding_top(Length side) { return set(f().padding.top, side); }
  Self&& padding_top(float side) { return padding_top(px(side)); }
  Self&& padding_right(Length side) { return set(f().padding.right, side); }
  Self&& padding_right(float side) { return padding_right(px(side)); }
  Self&& padding_bottom(Length side) { return set(f().padding.bottom, side); }
  Self&& padding_bottom(float side) { return padding_bottom(px(side)); }
  Self&& padding_left(Length side) { return set(f().padding.left, side); }
  Self&& padding_left(float side) { return padding_left(px(side)); }
  // Between items in both directions.
  Self&& gap(float both) {
    gap_x(both);
    return gap_y(both);
  }
  // Between columns, and between rows.
  Self&& gap_x(Length between) { return set(f().gap.width, between); }
  Self&& gap_x(float between) { return gap_x(px(between)); }
  // Row spacing lands in `height` and column spacing in `width`, so `gap_x(8).gap_y(4)` stores a
  // size of 8 by 4.
  Self&& gap_y(Length between) { return set(f().gap.height, between); }
  Self&& gap_y(float between) { return gap_y(px(between)); }

  // Insets of absolute and relative elements.
  Self&& top(Length inset) { return set(f().inset.top, inset); }
  Self&& top(float inset) { return top(px(inset)); }
  Self&& right(Length inset) { return set(f().inset.right, inset); }
  Self&& right(float inset) { return right(px(inset)); }
  Self&& bottom(Length inset) { return set(f().inset.bottom, inset); }
  Self&& bottom(float inset) { return bottom(px(inset)); }
  Self&& left(Length inset) { return set(f().inset.left, inset); }
  Self&& left(float inset) { return left(px(inset)); }
  // Position is not touched: an overlay also needs `absolute()`, since in a fresh style the insets
  // would merely shift a relative element.
  Self&& inset(float all) {
    top(all);
    right(all);
    bottom(all);
    return left(all);
  }

  // Overflow.
  Self&& overflow_hidden() {
    overflow_x_hidden();
    return overflow_y_hidden();
  }
  // Each axis has its own field, so `overflow_hidden().overflow_y_scroll()` hides sideways and
  // scrolls downwards.
  Self&& overflow_x_hidden() { return set(f().overflow_x, Overflow::hidden); }
  Self&& overflow_y_hidden() { return set(f().overflow_y, Overflow::hidden); }
  Self&& overflow_scroll() {
    overflow_x_scroll();
    return overflow_y_scroll();
  }
  Self&& overflow_x_scroll() { return set(f().overflow_x, Overflow::scroll); }
  Self&& overflow_y_scroll() { return set(f().overflow_y, Overflow::scroll); }

  // Background, border, corners, shadows and opacity.
  Self&& bg(Background background) { return set(f().background, background); }
  Self&& bg(Hsla colour) { return bg(solid(colour)); }
  // Sets widths only. The border colour of a fresh `Style` has alpha 0, so a border also needs
  // `border_colour`.
  Self&& border(float width) {
    border_top(width);
    border_right(width);
    border_bottom(width);
    return border_left(width);
  }
  Self&& border_top(float width) { return set(f().border_widths.top, width); }
  Self&& border_right(float width) { return set(f().border_widths.right, width); }
  Self&& border_bottom(float width) { return set(f().border_widths.bottom, width); }
  Self&& border_left(float width) { return set(f().border_widths.left, width); }
  Self&& border_colour(Hsla colour) { return set(f().border_colour, colour); }
  Self&& border_dashed() { return set(f().border_style, BorderStyle::dashed); }
  Self&& rounded(float radius) {
    rounded_top(radius);
    return rounded_bottom(radius);
  }
  Self&& rounded_top(float radius) {
    rounded_top_left(radius);
    return rounded_top_right(radius);
  }
  Self&& rounded_bottom(float radius) {
    rounded_bottom_left(radius);
    return rounded_bottom_right(radius);
  }
  // Shares corners with the top and bottom words: `rounded_left(8).rounded_top(0)` leaves 8 only
  // at the bottom left, as the later call overwrites the top left.
  Self&& rounded_left(float radius) {
    rounded_top_left(radius);
    return rounded_bottom_left(radius);
  }
  Self&& rounded_right(float radius) {
    rounded_top_right(radius);
    return rounded_bottom_right(radius);
  }
  Self&& rounded_top_left(float radius) { return set(f().corner_radii.top_left, radius); }
  Self&& rounded_top_right(float radius) { return set(f().corner_radii.top_right, radius); }
  Self&& rounded_bottom_right(float radius) { return set(f().corner_radii.bottom_right, radius); }
  Self&& rounded_bottom_left(float radius) { return set(f().corner_radii.bottom_left, radius); }
  // Replaces the whole list; earlier shadows are drawn first.
  Self&& shadow(std::vector<BoxShadow> shadows) { return set(f().box_shadows, std::move(shadows)); }
  Self&& opacity(float alpha) { return set(f().opacity, alpha); }

  // Text, passed on to descendants.
  Self&& text_colour(Hsla colour) { return set(f().text.colour, colour); }
  // `text` is a refinement in `Style` and in `StyleRefinement` alike, so the text words mark
  // single properties as set rather than fill in a whole text style; what is not written comes
  // from the parent.
  Self&& text_size(float size) { return set(f().text.size, size); }
  Self&& font_family(std::string family) { return set(f().text.family, std::move(family)); }
  Self&& font_weight(float weight) { return set(f().text.weight, weight); }
  Self&& italic() { return set(f().text.italic, true); }
  Self&& line_height(Length height) { return set(f().text.line_height, height); }
  Self&& line_height(float height) { return line_height(px(height)); }
  Self&& text_left() { return set(f().text.align, TextAlign::left); }
  Self&& text_center() { return set(f().text.align, TextAlign::center); }
  Self&& text_right() { return set(f().text.align, TextAlign::right); }
  Self&& no_wrap() { return set(f().text.no_wrap, true); }
  Self&& text_ellipsis() { return set(f().text.ellipsis, true); }
  // One line, cut with "…" when it does not fit.
  Self&& truncate() {
    no_wrap();
    return text_ellipsis();
  }
  Self&& underline() { return set(f().text.underline, true); }

 private:
  // Returns by reference so that assignments reach the builder's own fields; `auto&` also refuses
  // to compile with a `styled_fields()` that returns a temporary.
  auto& f() { return static_cast<Self&>(*this).styled_fields(); }

  // `Field` is `float` on a plain style and `std::optional<float>` on a refinement. Both accept
  // the value by assignment, and on the optional one that also marks the property as set, so
  // passing 0 or `false` still counts as a change.
  template <class Field, class Value>
  Self&& set(Field& field, Value&& value) {
    field = std::forward<Value>(value);
    // The cast moves nothing: it only lets the caller's next step move from the builder. The
    // reference is to this same object, so a chain begun on a temporary must be stored by value,
    // as in `auto row = div().flex_row()`, before the statement ends.
    return static_cast<Self&&>(*this);
  }
};

}  // namespace corvelin::ui
