#pragma once
// The controls of the Account, Privacy and About rows: the account card, the privacy switches and the
// updater's control as their owners draw them, and the About page's version, buttons to other pages and
// the notices file.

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

// None for a key that is not one of these pages'.
std::optional<ui::AnyElement> account_about_control(Editor& e, std::string_view key, ui::Window& window,
                                                    ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
