#pragma once
// The layout engine: flexible boxes in rows and columns, as the web lays them out, over a layout tree.

#include "ui/layout/layout_tree.h"

namespace corvelin::ui {

// Sizes and places every box under `root` for a window of the given size (LayoutTree::compute).
void lay_out_flex(LayoutTree& tree, NodeId root, Size<float> window);

}  // namespace corvelin::ui
