#include "app/agent/chat_text.h"

#include <utility>

#include "app/controls/face.h"
#include "ui/elements/text_element.h"

namespace corvelin::app::agent_view {

namespace {
constexpr std::uint32_t kViolet = 0xA78BFA;
constexpr std::uint32_t kGrey = 0x8A8A8A;
}  // namespace

ui::Hsla activity_dot_colour(agent::RowState state) {
  switch (state) {
    case agent::RowState::running:
    case agent::RowState::done: return ui::rgb(kViolet);
    case agent::RowState::failed: return ui::rgb(0xF87171);
    case agent::RowState::denied:
    case agent::RowState::interrupted: return ui::rgb(kGrey);
  }
  return ui::rgb(kGrey);
}

ui::Div code_block(std::string text) {
  return ui::div()
      .w_full()
      .padding(8)
      .rounded(7)
      .bg(ui::rgb(0x0B0B0B))
      .border(1)
      .border_colour(ui::rgb(0x181818))
      .font_family("Sometype Mono")
      .text_size(11)
      .text_colour(ui::rgb(0xD4D4D4))
      .child(ui::text(std::move(text)));
}

ui::Div row_view(std::string text, agent::RowState state) {
  return ui::div()
      .w_full()
      .flex()
      .flex_row()
      .gap(8)
      .text_size(11.5f)
      .line_height(17)
      .text_colour(ui::rgb(0xA1A1A1))
      .child(ui::div().size(6).rounded(3).margin_top(6).flex_none().bg(activity_dot_colour(state)))
      .child(ui::div().flex_1().min_w(0).child(ui::text(std::move(text))));
}

ui::Div agent_button(std::string id, std::string label, bool tinted) {
  ui::Div button = ui::div()
                       .id(id)
                       .flex()
                       .flex_row()
                       .items_center()
                       .flex_none()
                       .padding_y(4)
                       .padding_x(9)
                       .rounded(7)
                       .text_size(11.5f)
                       .child(ui::text(std::move(label)));
  if (tinted) return controls::face_tinted(std::move(button), controls::ControlKind::secondary, ui::rgb(kViolet));
  return controls::face(std::move(button).border(1), controls::ControlKind::chip);
}

}  // namespace corvelin::app::agent_view
