#pragma once
// An inspector card drawn in its shape: the ordinary titled frame of rows, a colour grade section with its
// own head (switch, fold area and Reset), the sound panel's plain cards, and the special cards, each drawn
// by a view of its own.

#include <vector>

#include "app/editor/editor.h"
#include "app/inspector/panel.h"
#include "ui/core/context.h"
#include "ui/element_tree/element.h"
#include "ui/elements/styled_element.h"
#include "ui/window/window.h"

namespace corvelin::app::editor::inspector_view {

// From none to a few elements for the column; `locked` when the panel has a lock notice.
std::vector<ui::AnyElement> card_view(Editor& e, const inspector::Card& card, const inspector::Panel& panel,
                                      bool locked, ui::Window& window, ui::Context<Editor>& cx);

// The head of a grade section's card.
ui::Div section_head_view(Editor& e, const inspector::Card& card, const inspector::Panel& panel,
                          ui::Context<Editor>& cx);

}  // namespace corvelin::app::editor::inspector_view
