/*
 * Draws the remotes' pictures and the set-up steps from nested boxes, with colours and sizes
 * written in place. device_art builds a fixed frame and centres in it the picture that the kind
 * selects, while step_view stands apart and joins a badge to two lines of text. No state is kept
 * between calls: each one builds a new tree and hands it to the caller.
 */
#include <string>

#include "app/editor/controllers_view/controllers_view.h"
#include "ui/elements/text_element.h"
#include "ui/style/background.h"
#include "ui/style/colour.h"

namespace corvelin::app::editor::controllers_view {

namespace pictures {

ui::Div stream_deck() {
  ui::Div body = ui::div().flex().flex_row().flex_wrap().gap(2).w(40).h(26).padding(3).rounded(4).bg(ui::rgb(0x1F1F1F));
  for (int key = 1; key <= 10; ++key) {
    // Keys count from 1: the second is orange-red, the fourth green and the other eight grey.
    const std::uint32_t fill = key == 2 ? 0xE34611 : key == 4 ? 0x2FD17A : 0x3A3A3A;
    body.child(ui::div().flex_none().w(5.6f).h(8).rounded(1).bg(ui::rgb(fill)));
  }
  return body;
}

ui::Div pedals() {
  ui::Div row = ui::div().flex().flex_row().items_end().gap(3);
  // Aligned at their lower ends, the pedals differ at the top, where the middle one stands 5
  // higher. Together they take 3 × 9 + 2 × 3 = 33 of the frame's 56.
  for (const float height : {18.0f, 23.0f, 18.0f}) {
    row.child(ui::div()
                  .flex_none()
                  .w(9)
                  .h(height)
                  .rounded(3)
                  .bg(ui::rgb(0x2A2A2A))
                  .border(1)
                  .border_colour(ui::rgb(0x111111)));
  }
  return row;
}

ui::Div tablet() {
  const ui::Background screen = ui::linear_gradient(160, {ui::rgb(0x37334A), 0}, {ui::rgb(0x26232F), 1});
  // The relative box is what the accent bar's top and left offsets are measured from.
  return ui::div()
      .relative()
      .w(34)
      .h(26)
      .rounded(4)
      .border(2)
      .border_colour(ui::rgb(0x5A5A5A))
      .bg(screen)
      .child(ui::div().absolute().top(10).left(6).w(14).h(2).bg(ui::rgb(0xE34611)));
}

}  // namespace pictures

ui::Div device_art(controllers::ControllerDevice kind) {
  ui::Div frame = ui::div()
                      .flex()
                      .flex_none()
                      .items_center()
                      .justify_center()
                      .w(56)
                      .h(42)
                      .rounded(9)
                      .bg(ui::rgb(0x0B0B0B))
                      .border(1)
                      .border_colour(ui::rgb(0x222222));
  switch (kind) {
    case controllers::ControllerDevice::stream_deck: return frame.child(pictures::stream_deck());
    case controllers::ControllerDevice::pedals: return frame.child(pictures::pedals());
    // The tablet is drawn after the switch, so a value outside the enum still gets a picture and
    // every path returns.
    case controllers::ControllerDevice::ipad: break;
  }
  return frame.child(pictures::tablet());
}

ui::Div step_view(std::uint64_t number, bool done, bool current, std::string_view title, std::string_view body) {
  // A radius of 11 is half of 22, which makes the badge a circle.
  ui::Div badge =
      ui::div().flex().flex_none().items_center().justify_center().w(22).h(22).rounded(11).text_size(11).font_weight(
          700);
  // Done is tested first, so a step that is both done and current shows the check and not its
  // number.
  if (done) {
    badge.bg(ui::rgb(0x16331F)).text_colour(ui::rgb(0x2FD17A)).child(ui::text("✓"));
  } else if (current) {
    badge.bg(ui::rgb(0xBE3000)).text_colour(ui::rgb(0xFFFFFF)).child(ui::text(std::to_string(number)));
  } else {
    badge.border(1)
        .border_colour(ui::rgb(0x2E2E2E))
        .text_colour(ui::rgb(0x8A8A8A))
        .child(ui::text(std::to_string(number)));
  }
  // The minimum width of 0 lets the text column shrink below its content, so long text wraps
  // beside the badge. Title and body are copied into strings, so the caller's views need not
  // outlive the call.
  return ui::div()
      .flex()
      .flex_row()
      .items_start()
      .gap(12)
      .w_full()
      .child(std::move(badge))
      .child(ui::div()
                 .flex()
                 .flex_col()
                 .flex_grow()
                 .min_w(0)
                 .gap(3)
                 .child(ui::div()
                            .text_size(12.5f)
                            .font_weight(600)
                            .text_colour(ui::rgb(0xEDEDED))
                            .child(ui::text(std::string(title))))
                 .child(ui::div().text_size(11.5f).text_colour(ui::rgb(0xA1A1A1)).child(ui::text(std::string(body)))));
}

}  // namespace corvelin::app::editor::controllers_view
