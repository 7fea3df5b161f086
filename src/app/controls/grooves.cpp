/*
 * Gives the kit's recessed boxes and separator lines their shape, while the colours and shadows of
 * the boxes come from the table of looks. The groove, the well and the tick box set a border width
 * and paint a rest look straight onto the base style, so they do not react to the pointer;
 * segments go through `dressed` with their kind and pinned state instead. The dividers end in one
 * private builder, and those that take a handle context only turn its axis and level into flags.
 */
#include "app/controls/grooves.h"

#include <utility>

#include "app/controls/face.h"
#include "ui/elements/text_element.h"

namespace corvelin::app::controls {
namespace {

constexpr std::uint32_t kDividerLine = 0x181818;
constexpr std::uint32_t kGripGrey = 0xA1A1A1;

// An empty `grip` means a bare line; otherwise the pair holds the pill's colour and its opacity,
// which applies to the pill and not to the line.
ui::AnyElement divider(bool horizontal_axis, ui::Hsla line, std::optional<std::pair<ui::Hsla, float>> grip) {
  ui::Div bar = ui::div().flex_row().flex_none().bg(line);
  if (horizontal_axis) {
    bar.w(1).h(ui::percent(100)).items_center();
  } else {
    // The pill is centred along the line and starts at its top edge, so the -1 top margin below is
    // measured from there.
    bar.w_full().h(1).justify_center().items_start();
  }
  // The pill must not shrink: as a 3 px child of a 1 px line it would otherwise be squeezed to
  // fit.
  if (grip) {
    // 3 px across a 1 px line: pulled back by 1 so it sticks out by 1 on either side.
    ui::Div pill = ui::div().flex_none().rounded(9999).bg(grip->first).opacity(grip->second);
    if (horizontal_axis) {
      pill.w(3).h(44).margin_left(-1);
    } else {
      pill.w(44).h(3).margin_top(-1);
    }
    bar.child(std::move(pill));
  }
  return bar;
}

}  // namespace

// The look supplies the border's colour but no width, so the width is set here.
ui::Div track(ui::Div container) {
  container.border(1);
  live(ControlKind::groove, ControlState::rest).paint(container.style());
  return container;
}

ui::Div track_of(bool compact) {
  return track(ui::div().flex_row().flex_none().padding(compact ? 2 : 3).gap(2).rounded(compact ? 9 : 10));
}

ui::Div track_item(ui::ElementId id, bool compact, std::string label, bool selected,
                   std::optional<ControlState> pinned) {
  ui::Div segment = ui::div()
                        .id(std::move(id))
                        .flex()
                        .items_center()
                        .justify_center()
                        .padding_x(10)
                        .rounded(7)
                        .h(compact ? 20 : 26)
                        .text_size(compact ? 11.5f : 12)
                        .child(ui::text(std::move(label)));
  return dressed(std::move(segment), selected ? ControlKind::selected : ControlKind::segment, pinned);
}

ui::Div field_well(ui::Div container) {
  container.border(1);
  live(ControlKind::sunken, ControlState::rest).paint(container.style());
  container.rounded(7);
  return container;
}

// Both branches replace the whole shadow list: ticking empties it, unticking puts the inner shadow
// of the sunken look there.
ui::Div tick_paint(ui::Div container, bool ticked) {
  container.border(1);
  if (ticked) {
    // The selected look has no border colour, so the transparent one stays.
    container.border_colour(ui::hsla(0, 0, 0, 0));
    live(ControlKind::selected, ControlState::rest).paint(container.style());
  } else {
    live(ControlKind::sunken, ControlState::rest).paint(container.style());
  }
  return container;
}

ui::AnyElement panel_divider(bool horizontal_axis, bool grip) {
  return divider(horizontal_axis, ui::rgb(kDividerLine),
                 grip ? std::optional(std::pair(ui::rgb(kGripGrey), 0.6f)) : std::nullopt);
}

// The grip's 0.9 multiplies with the tint's own alpha: a tint of alpha 0.8 shows at about 0.72.
ui::AnyElement tinted_divider(bool horizontal_axis, bool tinted, bool grip, ui::Hsla tint) {
  return divider(horizontal_axis, tinted ? tint : ui::rgb(kDividerLine),
                 grip ? std::optional(std::pair(tint, 0.9f)) : std::nullopt);
}

ui::AnyElement flush_divider(const ui::HandleContext& handle) {
  return panel_divider(handle.axis == ui::Axis::horizontal, handle.level >= 2);
}

// Level 2 also passes the test for level 1, so a grip drawn from here sits on a tinted line and
// not on the grey one.
ui::AnyElement flush_tinted_divider(const ui::HandleContext& handle, ui::Hsla tint) {
  return tinted_divider(handle.axis == ui::Axis::horizontal, handle.level >= 1, handle.level >= 2, tint);
}

ui::ResizableGroup flush_group(ui::ResizableGroup group) { return std::move(group).handle_drawer(flush_divider); }

}  // namespace corvelin::app::controls
