#include "app/render_view/render_pieces.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/controls/face.h"
#include "ui/elements/text_element.h"
#include "ui/style/colour.h"

namespace corvelin::app::render_view {

ui::Div progress_bar(double fraction) {
  const double held = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  return ui::div()
      .relative()
      .w(ui::percent(100))
      .h(4)
      .rounded(2)
      .bg(ui::rgb(0x262626))
      .child(ui::div().absolute().left(0).top(0).h(4).rounded(2).w(ui::percent(static_cast<float>(held * 100))).bg(
          ui::rgb(0xA1A1A1)));
}

ui::Div swatch(std::uint32_t rgb) { return ui::div().flex_none().w(10).h(10).rounded(3).bg(ui::rgb(rgb & 0xFFFFFF)); }

ui::Div small_button(std::string id, std::string label, bool primary) {
  ui::Div button = ui::div()
                       .id(ui::ElementId(std::move(id)))
                       .relative()
                       .flex()
                       .items_center()
                       .justify_center()
                       .h(26)
                       .padding_x(10)
                       .rounded(7)
                       .text_size(11.5f)
                       .child(ui::text(std::move(label)).no_wrap());
  return controls::face(std::move(button), primary ? controls::ControlKind::primary : controls::ControlKind::secondary);
}

std::string_view state_word(RowState state) {
  switch (state) {
    case RowState::ready: return "READY";
    case RowState::queued: return "QUEUED";
    case RowState::rendering: return "RENDERING";
    case RowState::rendered: return "DONE";
    case RowState::failed: return "FAILED";
    case RowState::stopped: return "STOPPED";
  }
  return "READY";
}

std::uint32_t state_colour(RowState state) {
  switch (state) {
    case RowState::ready:
    case RowState::rendered: return 0x2FD17A;
    case RowState::rendering: return 0xEDEDED;
    case RowState::failed: return 0xFF8A73;
    case RowState::queued:
    case RowState::stopped: return 0xBDBDBD;
  }
  return 0xBDBDBD;
}

ActionButton action_button(timeline::RenderAction action) {
  std::string name;
  ActionButton button;
  switch (action) {
    case timeline::RenderAction::Stop: name = "Stop", button.label = "Stop rendering"; break;
    case timeline::RenderAction::Retry: name = "Retry", button.label = "Retry", button.accent = true; break;
    case timeline::RenderAction::Render: name = "Render", button.label = "Render now"; break;
    case timeline::RenderAction::Download: name = "Download", button.label = "Download", button.accent = true; break;
    case timeline::RenderAction::NotNow: name = "Not now", button.label = "Not now"; break;
  }
  for (char& c : name) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  button.id = "card-" + name;
  return button;
}

}  // namespace corvelin::app::render_view
