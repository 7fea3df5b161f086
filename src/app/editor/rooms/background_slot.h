#pragma once
// The top bar's chip of the background work, drawn beside the export chip by the same views
// (rooms/background_chip.cpp): it shares the export chip's shape, ring and entrance.

#include <optional>

#include "ui/element_tree/element.h"

namespace corvelin::ui {
template <class T>
class Context;
}

namespace corvelin::app::editor {

class Editor;

// None while no background work runs. A click opens or closes the background list.
std::optional<ui::AnyElement> background_chip(Editor& e, ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor
