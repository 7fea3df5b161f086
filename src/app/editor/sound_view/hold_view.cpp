// The Before button and the hold it makes. While a hold by the button is on, the button reads "Hearing it
// before…", is drawn pressed and keeps a window-wide listener for the left button's release, so letting go
// anywhere ends it. A hold made with the H key leaves the button as it is.

#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/controls/face.h"
#include "app/editor/editor.h"
#include "app/editor/open_project.h"
#include "app/editor/rooms/pointer_capture.h"
#include "app/editor/rooms/view_parts.h"
#include "app/editor/sound_view/before_hold.h"
#include "app/editor/widgets/wide_button.h"
#include "app/inspector/field.h"
#include "core/log/log.h"

namespace corvelin::app::editor {

using controls::ControlKind;
using controls::ControlState;

void Editor::set_before_hold(BeforeHold next, ui::Context<Editor>& cx) {
  if (next == before_hold) return;
  before_hold = next;
  if (OpenProject* open = state.open_project(); open && open->player) {
    open->player->transport().set_before(next != BeforeHold::released);
  }
  log::diagnostic(fmt::format("Before {}", sound_view::before_words(next)));
  cx.notify();
}

ui::AnyElement Editor::hold_view(const inspector::Field& field, std::string label, bool disabled,
                                 ui::Context<Editor>& cx) {
  const std::string id = field.id();
  const bool by_button = before_hold == BeforeHold::by_button;
  ui::Div button = wide_button_shape(id, by_button && !disabled ? std::string("Hearing it before…") : std::move(label))
                       .margin_top(4);
  if (disabled) {
    button = controls::forced(std::move(button), ControlKind::secondary, ControlState::rest).opacity(0.45f);
    return ui::AnyElement(marked(std::move(button), id, *this));
  }
  button = by_button ? controls::forced(std::move(button), ControlKind::selected, ControlState::rest)
                     : controls::face(std::move(button), ControlKind::secondary);
  const ui::WeakEntity<Editor> weak = cx.weak_entity();
  button.on_mouse_down(ui::MouseButton::left, [weak](const ui::MouseDownEvent&, ui::Window& window) {
    window.stop_propagation();
    (void)weak.update([](Editor& e, ui::Context<Editor>& c) {
      if (const std::optional<BeforeHold> next = sound_view::before_press(e.mode, e.before_hold)) {
        e.set_before_hold(*next, c);
      }
    });
  });
  auto release = [](Editor& e, ui::Context<Editor>& c) {
    if (const std::optional<BeforeHold> next = sound_view::before_release(e.before_hold)) e.set_before_hold(*next, c);
  };
  button.on_mouse_up(ui::MouseButton::left, [weak, release](const ui::MouseUpEvent&, ui::Window&) {
    (void)weak.update([&](Editor& e, ui::Context<Editor>& c) { release(e, c); });
  });
  // A release outside the button: the press keeps the pointer while the hold is on.
  if (by_button) button.child(pointer_capture(weak, nullptr, release));
  return ui::AnyElement(marked(std::move(button), id, *this));
}

}  // namespace corvelin::app::editor
