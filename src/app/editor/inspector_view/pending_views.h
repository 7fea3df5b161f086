#pragma once
// The views of the inspector column that later work draws, each for now a muted stand-in with its element
// id and named mark, and the inline typing it will open, which does nothing yet. The slider's bar shows the
// value's place between min and max; the drag that moves it comes with its own view.

#include <optional>
#include <string>

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"
#include "ui/elements/styled_element.h"
#include "ui/input/platform_input.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::inspector_view {

// The element with the id, a muted one-line label, and the id's named mark.
ui::Div pending(std::string id, std::string label, const Editor& e);

// The slider's bar: the share of min..max up to the shown value, none while mixed or without a range.
ui::Div slider_bar(const Editor& e, const inspector::Slider& slider, bool has_value, bool locked, double shown);

// Opens typing for the field; nothing yet.
inline void start_field_edit(Editor&, const inspector::Field&, const std::optional<inspector::Slider>&,
                             const std::string&, ui::Context<Editor>&) {}

// A held slider following the pointer anywhere in the window, and its release; nothing yet.
inline void inspector_mouse_move(Editor&, const ui::MouseMoveEvent&, ui::Window&, ui::Context<Editor>&) {}
inline void slider_release(Editor&, ui::Window&, ui::Context<Editor>&) {}

// The colour panel's background work on each frame of the column in Colour mode; nothing yet.
inline void colour_tick(Editor&, const inspector::Panel&, ui::Context<Editor>&) {}

}  // namespace corvelin::app::editor::inspector_view
