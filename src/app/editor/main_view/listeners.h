#pragma once
// The main view's root listeners, attached again every frame in a fixed order: a capture-phase key-down
// handler that sees every key before the focused element, one listener per editor action but Quit (which
// the application answers), the key-up handler that ends a held Before, ModeGraphics, and a left
// mouse-down handler that commits half-finished inline edits and takes the keyboard back. Each holds only
// a weak handle to the editor and does nothing once it is gone; one whose condition does not hold returns
// without a redraw.

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

#include "ui/core/entity.h"
#include "ui/elements/styled_element.h"
#include "ui/input/action.h"
#include "ui/input/platform_input.h"

namespace corvelin::app::agent {
struct AgentUi;
}

namespace corvelin::ui {
template <class T>
class Context;
class Window;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// The actions in the order their listeners go on the root; the last one follows the key-up handler.
extern const std::array<std::string_view, 51> kListenedActions;

// The root with all its listeners.
ui::Div listen(ui::Div root, ui::WeakEntity<Editor> editor);

// Runs the listener of the action as the root would, with the window where there is one; false for an
// action the root does not answer (Quit).
bool perform_action(const ui::Action& action, Editor& editor, ui::Window* window, ui::Context<Editor>& cx);
// The key-up handler: letting go of "h" ends a Before held by the key.
void key_released(Editor& editor, const ui::KeyUpEvent& event, ui::Context<Editor>& cx);

// The width the agent panel shows at `now`: part way from the animation's start to its target while it
// runs (the target is the laid-out width when shown, 0 when hidden), else the target.
float agent_width_at(const agent::AgentUi& agent, std::chrono::steady_clock::time_point now, bool reduce_motion);

}  // namespace corvelin::app::editor
