#pragma once
// The Before overlay: while the review bar is on Before for one of its changes, the frame as the project
// looked before that change covers the picture and every layer on it, with a chip saying what is shown,
// that it is still rendering, or why it cannot be had.

#include <optional>

#include "ui/element_tree/element.h"

namespace corvelin::app::editor {

class Editor;
struct OpenProject;

// None unless the review bar asks for the overlay; marked "viewer-before" for the driver.
std::optional<ui::AnyElement> before_layer(const Editor& e, const OpenProject& open);

}  // namespace corvelin::app::editor
