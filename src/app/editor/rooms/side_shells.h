#pragma once
// The Editing room's sides: the clipping shell that holds the library panel, and the one that holds the
// agent panel on the side the user chose. The shells slide their widths when a panel folds or shows, and
// carry the edge handles that resize the panels.

#include <optional>

#include "app/editor/editor.h"
#include "ui/element_tree/element.h"

namespace corvelin::app::editor {

// What the edge handles' drags carry.
struct LibraryEdge {};
struct AgentEdge {};

// The shell and its edge handle; none while the library is folded and its fold animation has ended.
std::optional<ui::AnyElement> library_shell(Editor& e, ui::Window& window, ui::Context<Editor>& cx);

// The shell and its edge handle, on the side facing the centre; none while the agent panel is hidden and its
// width animation has ended. `inspector` is the inspector column's last recorded width.
std::optional<ui::AnyElement> agent_shell(Editor& e, ui::Window& window, ui::Context<Editor>& cx, float inspector);

}  // namespace corvelin::app::editor
