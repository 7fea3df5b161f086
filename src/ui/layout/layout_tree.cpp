#include "ui/layout/layout_tree.h"

#include "ui/layout/flex.h"
#include "ui/style/style.h"

namespace corvelin::ui {

void LayoutTree::clear() { nodes_.clear(); }

NodeId LayoutTree::add_node(NodeId parent, const Style& style, Measure* measure) {
  const auto id = static_cast<NodeId>(nodes_.size());
  Node& node = nodes_.emplace_back();
  node.style = &style;
  node.measure = measure;
  node.parent = parent;
  if (parent != kNoNode) {
    Node& p = nodes_[parent];
    if (p.last_child == kNoNode) {
      p.first_child = id;
    } else {
      nodes_[p.last_child].next_sibling = id;
    }
    p.last_child = id;
  }
  return id;
}

void LayoutTree::compute(NodeId root, Size<float> window) {
  for (Node& node : nodes_) {
    node.layout = NodeLayout{};
    node.cached = 0;
    node.next_entry = 0;
    node.sizes_state = Node::Sizes::unknown;
  }
  lay_out_flex(*this, root, window);
  place_in_window(root);
}

Bounds LayoutTree::content_bounds(NodeId id) const {
  const Node& node = nodes_[id];
  if (node.sizes_state == Node::Sizes::unknown) return node.bounds;
  const BoxSizes& box = node.sizes;
  const float left = box.padding.left + box.border.left;
  const float top = box.padding.top + box.border.top;
  const float width = node.bounds.size.width - left - box.padding.right - box.border.right;
  const float height = node.bounds.size.height - top - box.padding.bottom - box.border.bottom;
  return Bounds{{node.bounds.origin.x + left, node.bounds.origin.y + top},
                {width > 0 ? width : 0.0f, height > 0 ? height : 0.0f}};
}

// Parents come before their children, so one pass in order turns parent-relative places into window ones.
void LayoutTree::place_in_window(NodeId root) {
  for (NodeId id = root; id < nodes_.size(); ++id) {
    Node& node = nodes_[id];
    const bool is_root = id == root || node.parent == kNoNode;
    const Node* parent = is_root ? nullptr : &nodes_[node.parent];
    node.shown = node.style->display != Display::none && (parent == nullptr || parent->shown);
    if (!node.shown) {
      node.layout = NodeLayout{};
      node.bounds = Bounds{};
      continue;
    }
    const Point base = parent == nullptr ? Point{} : parent->bounds.origin;
    node.bounds = Bounds{{base.x + node.layout.location.x, base.y + node.layout.location.y}, node.layout.size};
  }
}

}  // namespace corvelin::ui
