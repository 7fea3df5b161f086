/*
 * Builds the chips, menu rows, panel rows, section boxes and rising popover of a room as plain
 * elements. The row builders share a tick ring and a detail text, take their state as arguments
 * and keep nothing between calls, so a changed tick or switch means building the row again.
 * Builder calls on a named element change it in place, which is why many results here are dropped.
 * The popover also reads the reduced-motion setting and hands its box to an animation that asks
 * popover_offset for each position.
 */
#include "app/editor/rec_room_view/widgets.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/face.h"
#include "app/controls/menu_rows.h"
#include "app/controls/switches.h"
#include "app/shell/fonts.h"
#include "app/shell/model/motion.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"
#include "ui/widgets/animation.h"

namespace corvelin::app::editor::rec_room_view {
namespace {

ui::Div detail_of(std::string_view detail) {
  return ui::div()
      .flex_none()
      .min_w(0)
      .text_size(10.5f)
      .text_colour(ui::rgb(0x8A8A8A))
      .child(ui::text(std::string(detail)).no_wrap().truncate());
}

// The outline is drawn in both states at the same size, so ticking a row changes colours and adds
// the dot without moving the label.
ui::Div ring(float size, float dot, bool ticked) {
  ui::Div out = ui::div()
                    .w(size)
                    .h(size)
                    .rounded(9999)
                    .flex_none()
                    .border(1)
                    .border_colour(ui::rgb(ticked ? 0xEDEDED : 0x4A4A4A))
                    .flex()
                    .items_center()
                    .justify_center();
  if (ticked) out.child(ui::div().w(dot).h(dot).rounded(9999).bg(ui::rgb(0xEDEDED)));
  return out;
}

// Works byte by byte, so it suits ASCII titles; the unsigned char parameter matters because
// std::toupper is undefined for negative values, which a plain char can hold.
std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

ui::Div section_box() {
  return ui::div()
      .flex()
      .flex_col()
      .padding(12)
      .gap(10)
      .rounded(12)
      .bg(ui::rgb(0x121212))
      .border(1)
      .border_colour(ui::rgb(0x1C1C1C));
}

}  // namespace

// The clear border already takes its 1 px, so a face that colours it later doesn't shift the
// chip's contents.
ui::Div room_chip(std::string id) {
  return ui::div()
      .id(std::move(id))
      .group(std::string(controls::kBezelGroup))
      .relative()
      .flex()
      .flex_row()
      .items_center()
      .h(30)
      .padding_x(10)
      .gap(7)
      .rounded(8)
      .text_size(12)
      .border(1)
      .border_colour(ui::rgba(0x00000000));
}

ui::Div menu_title(std::string_view title) {
  return ui::div()
      .font_family(std::string(fonts::kMonospaceFamily))
      .text_size(10)
      .text_colour(ui::rgb(0x8A8A8A))
      .padding_top(6)
      .padding_right(10)
      .padding_bottom(4)
      .padding_left(10)
      .child(ui::text(upper(title)));
}

ui::Div menu_row(std::string_view id, std::string_view label, std::string_view detail, bool ticked, bool enabled) {
  ui::Div row = controls::menu_row_frame(fmt::format("menu-{}", id), enabled)
                    .child(ring(14, 6, ticked))
                    .child(controls::menu_label(label));
  if (!detail.empty()) row.child(detail_of(detail).max_w(130));
  return row;
}

ui::Div menu_switch(std::string_view id, std::string_view label, std::string_view detail, bool on, bool enabled) {
  ui::Div row = controls::menu_row_frame(fmt::format("menu-{}", id), enabled).child(controls::menu_label(label));
  if (!detail.empty()) row.child(detail_of(detail));
  ui::Div track = ui::div().w(28).h(16).rounded(8).flex_none().flex().flex_row().items_center().padding_x(2);
  // The knob sits at the start of the track unless pushed to its end: with 28 px of track, 2 px of
  // padding and a 12 px knob, its left edge goes from 2 to 14.
  if (on) track.justify_end();
  track = controls::switch_track(std::move(track), on);
  track.child(controls::switch_knob(ui::div().w(12).h(12).rounded(9999), on));
  return row.child(std::move(track));
}

ui::Div panel_row(std::string_view id, std::string_view label, std::string_view detail, bool ticked, bool enabled) {
  // Being disabled outranks being ticked for the text colour, yet a disabled row that is ticked
  // keeps its fill and dot, so the choice stays visible.
  const std::uint32_t text = !enabled ? 0x8A8A8A : ticked ? 0xEDEDED : 0xD4D4D4;
  ui::Div row = ui::div()
                    .id(std::string(id))
                    .flex()
                    .flex_row()
                    .items_center()
                    .gap(10)
                    .min_h(28)
                    .padding_x(6)
                    .rounded(8)
                    .text_size(12.5f)
                    .text_colour(ui::rgb(text));
  if (ticked) row.bg(ui::rgb(0x1F1F1F));
  if (enabled) row.cursor(ui::CursorStyle::pointing_hand).hover_style(ui::StyleRefinement().bg(ui::rgb(0x171717)));
  row.child(ring(12, 5, ticked)).child(controls::menu_label(label));
  if (!detail.empty()) row.child(detail_of(detail).max_w(110));
  return row;
}

// Expects `p` from 0 to 1: below the anchor 0 gives 32, 0.5 gives 35 and 1 gives 38, while above
// it the range is 60 to 66.
float popover_offset(bool below, float p, bool reduced) {
  const float settled = below ? 38.0f : 66.0f;
  return reduced ? settled : settled - 6 * (1 - p);
}

ui::AnyElement popover(std::string_view id, bool below, bool align_right, ui::AnyElement content, float width) {
  ui::Div box = controls::popover_box(id, align_right, std::move(content), width);
  const bool reduced = motion::reduce_motion();
  // Reduced motion still runs an animation, since the fade needs one; it takes its own duration,
  // gets no easing here and holds the offset still.
  ui::Animation rise(std::chrono::duration<double>(reduced ? motion::kReducedEntrance : motion::kEntrance).count());
  if (!reduced) rise = std::move(rise).with_easing(motion::ease_out_quad);
  // The animation's id derives from the popover's, so two popovers need different ids to keep
  // their progress apart. The callback captures by value because it runs after this function has
  // returned.
  auto risen = ui::with_animation(ui::ElementId(fmt::format("{}-rise", id)), std::move(box), std::move(rise),
                                  [below, reduced](ui::Div&& d, float p) {
                                    const float at = popover_offset(below, p, reduced);
                                    return below ? std::move(d).opacity(p).top(at) : std::move(d).opacity(p).bottom(at);
                                  });
  return ui::AnyElement(std::move(risen));
}

ui::Div rec_section(std::string_view title, std::optional<ui::AnyElement> trailing) {
  ui::Div header = ui::div().flex().flex_row().items_center().justify_between().min_h(24).child(
      ui::div().text_size(13).font_weight(600).text_colour(ui::rgb(0xEDEDED)).child(ui::text(std::string(title))));
  if (trailing) header.child(std::move(*trailing));
  return section_box().margin_bottom(12).child(std::move(header));
}

ui::Div rec_section_plain() { return section_box(); }

}  // namespace corvelin::app::editor::rec_room_view
