/*
 * Builds the buttons, chips and icon controls of the views. Most builders first make a bare box
 * with its size, padding, corners and label or icon, and then pass it to dressed or face with a
 * ControlKind that stands for its look. Builders that take a `pinned` state hand it on, to
 * dressed, to face_icon or to both; the others call face. Controls made around an icon also join
 * the bezel group, so that box and icon react together.
 */
#include "app/controls/buttons.h"

#include <utility>

#include "app/controls/face.h"
#include "app/controls/kit_length.h"
#include "ui/elements/text_element.h"
#include "ui/widgets/tooltip.h"

namespace corvelin::app::controls {
namespace {

// A row that neither grows nor shrinks, its children centred on both axes.
ui::Div fixed_centred(ui::ElementId id) {
  // flex_none keeps a control at its own size when the row around it gets tight, so labels and
  // icons are not squeezed.
  return ui::div().id(std::move(id)).flex_row().flex_none().items_center().justify_center();
}

// What a control made of an icon joins, so the icon follows the pointer over the whole control.
ui::Div in_bezel_group(ui::Div element) {
  element.group(std::string(kBezelGroup));
  return element;
}

// A 30 px tall button or chip around its label.
ui::Div labelled(ui::Div box, std::string label, float padding_x, float radius, float text_size) {
  box.h(30).padding_x(padding_x).rounded(radius).text_size(text_size).child(ui::text(std::move(label)));
  return box;
}

// Sets the side anew on a glyph that already has one: icon makes it 16, and marker_toggle brings
// it down to 14.
ui::Svg sized(ui::Svg glyph, float side) {
  glyph.size(side);
  return glyph;
}

}  // namespace

// The colour is fixed by the caller and does not depend on a ControlKind; an icon that should
// follow its control comes from face_icon instead.
ui::Svg icon(std::string path, ui::Hsla colour) {
  return ui::svg(std::move(path)).size(16).flex_none().text_colour(colour);
}

ui::Div primary_button(ui::ElementId id, std::string label, std::optional<ControlState> pinned) {
  // The heavier weight, the wider padding and the radius of 9 set this apart from the secondary
  // button, which has 13 and 8; the height of 30 is shared, so the two line up in a row.
  ui::Div button = labelled(fixed_centred(std::move(id)).gap(7).font_weight(600), std::move(label), 14, 9, 12.5f);
  return dressed(std::move(button), ControlKind::primary, pinned);
}

ui::Div secondary_button(ui::ElementId id, std::string label, std::optional<ControlState> pinned) {
  ui::Div button = labelled(fixed_centred(std::move(id)).gap(6), std::move(label), 13, 8, 12);
  return dressed(std::move(button), ControlKind::secondary, pinned);
}

ui::Div chip(ui::ElementId id, std::string label, bool on, std::optional<ControlState> pinned) {
  // Centred vertically only: the label keeps to the left.
  ui::Div element =
      labelled(ui::div().id(std::move(id)).flex_row().flex_none().items_center(), std::move(label), 12, 8, 12);
  // Being on changes only the kind, never the measures, so a chip keeps its place when it is
  // switched.
  return dressed(std::move(element), on ? ControlKind::chip_on : ControlKind::chip, pinned);
}

// No width or height is set, so the tile grows with what the caller puts into it; children stack
// downwards, 6 apart. It uses the chip kinds and so looks on or off just as a chip does.
ui::Div tile(ui::ElementId id, bool on, std::optional<ControlState> pinned) {
  ui::Div element = in_bezel_group(ui::div().id(std::move(id)).flex_col().padding(6).gap(6).rounded(12).text_size(12));
  return dressed(std::move(element), on ? ControlKind::chip_on : ControlKind::chip, pinned);
}

// `kind` and `pinned` reach only the icon here; the box is returned without a face.
ui::Div icon_square(ui::ElementId id, std::string icon_path, ControlKind kind, std::optional<ControlState> pinned) {
  return in_bezel_group(
      fixed_centred(std::move(id)).w(30).h(30).rounded(8).child(face_icon(std::move(icon_path), kind, pinned)));
}

ui::Div rail_button(ui::ElementId id, std::string icon_path, bool active, std::optional<ControlState> pinned) {
  // The same kind goes to the icon and to the box below, as the two would otherwise show different
  // states. The same holds for bar_icon.
  const ControlKind kind = active ? ControlKind::raised : ControlKind::ghost;
  ui::Div button = in_bezel_group(fixed_centred(std::move(id))
                                      .relative()
                                      .w(40)
                                      .h(40)
                                      .rounded(11)
                                      .child(sized(face_icon(std::move(icon_path), kind, pinned), 18)));
  return dressed(std::move(button), kind, pinned);
}

// The size comes from the caller and passes through kit_length, unlike the fixed sizes of the
// other icon controls. There is no pinned state, hence the nullopt for the icon.
ui::Div bar_icon(ui::ElementId id, std::string icon_path, bool on, std::string tip_text, float width, float height) {
  const ControlKind kind = on ? ControlKind::selected : ControlKind::ghost;
  ui::Div button = in_bezel_group(fixed_centred(std::move(id))
                                      .w(kit_length(width))
                                      .h(kit_length(height))
                                      .rounded(7)
                                      .child(sized(face_icon(std::move(icon_path), kind, std::nullopt), 14)));
  return tip(face(std::move(button), kind), std::move(tip_text));
}

ui::Div marker_toggle(ui::ElementId id, std::string icon_path, bool on, std::string tip_text) {
  // Only the glyph tells on from off: it takes a fixed colour when on and the ghost colours when
  // off, while the box keeps the ghost face in both cases.
  ui::Svg glyph = on ? icon(std::move(icon_path), ui::rgb(0xE34611))
                     : face_icon(std::move(icon_path), ControlKind::ghost, std::nullopt);
  ui::Div button =
      in_bezel_group(fixed_centred(std::move(id)).w(28).h(26).rounded(7).child(sized(std::move(glyph), 14)));
  return tip(face(std::move(button), ControlKind::ghost), std::move(tip_text));
}

ui::Div tip(ui::Div element, std::string text) { return ui::tooltip(std::move(element), std::move(text)); }

// The colours are written out here, hover included, because the circle gets no face and so no
// ControlKind. A radius of 9999 is far more than half of the 16 px side, which makes the square a
// full circle.
ui::Div info_tip(ui::ElementId id, std::string tip_text) {
  ui::Div circle = in_bezel_group(
      fixed_centred(std::move(id))
          .w(16)
          .h(16)
          .rounded(9999)
          .border(1)
          .border_colour(ui::rgb(0x2E2E2E))
          .text_colour(ui::rgb(0x8A8A8A))
          .font_weight(600)
          .text_size(10)
          .hover_style(ui::StyleRefinement().text_colour(ui::rgb(0xEDEDED)).border_colour(ui::rgb(0xA1A1A1)))
          .child(ui::text("i")));
  return tip(std::move(circle), std::move(tip_text));
}

// No height is set: it follows from the text and the 2 px above and below it, which makes this
// lower than the 30 px buttons. `strong` picks the look of a chip that is on.
ui::Div small_button(std::string id, std::string label, bool strong) {
  ui::Div button = ui::div()
                       .id(std::move(id))
                       .flex()
                       .flex_none()
                       .items_center()
                       .padding_top(2)
                       .padding_bottom(2)
                       .padding_left(7)
                       .padding_right(7)
                       .rounded(6)
                       .border(1)
                       .text_size(10.5f)
                       .child(ui::text(std::move(label)));
  return controls::face(std::move(button), strong ? controls::ControlKind::chip_on : controls::ControlKind::chip);
}

// Gives the measures without any colours, for a caller that puts its own face on; button is this
// shape with the usual face.
ui::Div button_shape(std::string id, std::string label, bool primary) {
  ui::Div shape = ui::div()
                      .id(std::move(id))
                      .flex()
                      .flex_row()
                      .items_center()
                      .h(30)
                      .padding_x(12)
                      .text_size(12.5f)
                      .rounded(primary ? 9 : 8)
                      .child(ui::text(std::move(label)));
  // The setter changes the shape in place, so its result can be dropped. A shape that isn't
  // primary keeps the weight it inherits.
  if (primary) shape.font_weight(600);
  return shape;
}

// `primary` is used twice and must agree: in the shape it sets corners and weight, in the face it
// picks the kind.
ui::Div button(std::string id, std::string label, bool primary) {
  return controls::face(button_shape(std::move(id), std::move(label), primary),
                        primary ? controls::ControlKind::primary : controls::ControlKind::secondary);
}

}  // namespace corvelin::app::controls
