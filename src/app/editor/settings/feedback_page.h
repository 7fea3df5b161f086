#pragma once
// The Feedback page: its two fields, made once and kept with the dialog's state, and the controls of its
// four rows (message, e-mail, Send with its status line, this computer's facts with Copy).

#include <optional>
#include <string_view>

#include "ui/element_tree/element.h"

namespace corvelin::ui {
class Window;
template <class T>
class Context;
}  // namespace corvelin::ui

namespace corvelin::app::editor {

class Editor;

// Makes the message and e-mail fields when they are missing, filled from the form; each change of their
// text goes to the form.
void feedback_fields(Editor& e, ui::Context<Editor>& cx);

// None for a key that is not the Feedback page's.
std::optional<ui::AnyElement> feedback_control(Editor& e, std::string_view key, ui::Window& window,
                                               ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
