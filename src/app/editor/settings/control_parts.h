#pragma once
// What the Settings pages' control files share: the row's frame (aligned to the end), a switch whose click
// sends the opposite of what it showed, and a small button with its mark; each click redraws.

#include <string>
#include <utility>

#include "app/controls/named_mark.h"
#include "app/editor/editor.h"
#include "app/editor/on_editor.h"
#include "app/settings_view/settings_widgets.h"
#include "ui/core/context.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::control_parts {

inline ui::Div row_frame() { return ui::div().flex().flex_row().justify_end().items_center().gap(8).min_w(0); }

// `f(editor, next, cx)` with next the opposite of `on`, the value drawn.
template <class F>
ui::Div setting_switch(Editor& e, const std::string& id, bool on, ui::Context<Editor>& cx, F f) {
  ui::Div toggle = settings_view::switch_row(id, on, e.marks);
  toggle.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [f, on](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    f(ed, !on, c);
    c.notify();
  }));
  return row_frame().child(std::move(toggle));
}

// `f(editor, cx)`.
template <class F>
ui::Div small_action(Editor& e, const std::string& id, std::string label, ui::Context<Editor>& cx, F f) {
  ui::Div button = settings_view::small_button(id, std::move(label));
  button.on_click(on_editor<ui::ClickEvent>(cx.weak_entity(), [f](Editor& ed, ui::Window&, ui::Context<Editor>& c) {
    f(ed, c);
    c.notify();
  }));
  return std::move(button).child(controls::named_mark(id, e.marks));
}

}  // namespace corvelin::app::editor::control_parts
