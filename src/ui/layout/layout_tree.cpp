/*
 * Holds the boxes of a frame in one flat vector, linked by index, and turns their laid-out places
 * into window coordinates. Boxes are added first, then given scroll offsets or anchors by id;
 * `compute` runs the flex layout, which works in parent-relative places, and then a single pass
 * that fills in visibility, window bounds and clamped scrolling. Window bounds and clamped offsets
 * are therefore current only after `compute`. Clearing the tree drops scroll and anchor requests
 * along with the nodes, so they must be set again on the new ids.
 */
#include "ui/layout/layout_tree.h"

#include <algorithm>
#include <cmath>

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
    // Taken only after the append above, which may move the whole vector. `parent` isn't
    // range-checked: it must be kNoNode or an id already returned.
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
  // Cached answers and resolved sizes belong to one pass, so they are dropped here; scroll offsets
  // and anchors stay, being input to this pass.
  for (Node& node : nodes_) {
    node.layout = NodeLayout{};
    node.cached = 0;
    node.next_entry = 0;
    node.sizes_state = Node::Sizes::unknown;
  }
  lay_out_flex(*this, root, window);
  place_in_window(root, window);
}

bool LayoutTree::placed_absolutely(NodeId node) const { return nodes_[node].style->position == Position::absolute; }

Bounds LayoutTree::content_bounds(NodeId id) const {
  const Node& node = nodes_[id];
  // Without resolved sizes there are no edges to subtract, so the whole border box is the answer.
  if (node.sizes_state == Node::Sizes::unknown) return node.bounds;
  const BoxSizes& box = node.sizes;
  const float left = box.padding.left + box.border.left;
  const float top = box.padding.top + box.border.top;
  const float width = node.bounds.size.width - left - box.padding.right - box.border.right;
  const float height = node.bounds.size.height - top - box.padding.bottom - box.border.bottom;
  return Bounds{{node.bounds.origin.x + left, node.bounds.origin.y + top},
                {width > 0 ? width : 0.0f, height > 0 ? height : 0.0f}};
}

void LayoutTree::set_scroll(NodeId node, Point offset) {
  // Also turns away kNoNode, the largest id value.
  if (node >= nodes_.size()) return;
  nodes_[node].scrolls = true;
  nodes_[node].scroll = offset;
}

Size<float> LayoutTree::max_scroll(NodeId id) const {
  const Node& node = nodes_[id];
  const Edges<float> border = node.sizes_state == Node::Sizes::unknown ? Edges<float>{} : node.sizes.border;
  // Only the border comes off, because the content extent already includes padding. A box 300 high
  // with 1px borders shows 298, so content of 500 can scroll by 202.
  const float width = node.layout.size.width - border.left - border.right;
  const float height = node.layout.size.height - border.top - border.bottom;
  return {std::max(node.layout.content_size.width - width, 0.0f),
          std::max(node.layout.content_size.height - height, 0.0f)};
}

void LayoutTree::set_anchor(NodeId node, const Anchor& anchor) {
  if (node >= nodes_.size()) return;
  nodes_[node].anchored = true;
  nodes_[node].anchor = anchor;
}

namespace {

float clamp_offset(float offset, float largest) {
  // Clamping would let NaN through, since its comparisons are all false.
  if (std::isnan(offset)) return 0;
  return std::clamp(offset, -largest, 0.0f);
}

// One axis of an anchored box: its start, kept `margin` inside the window while it fits, else at the margin.
float anchored_start(float wanted, float size, float window, float margin) {
  const float margin_ok = std::isfinite(margin) ? std::max(margin, 0.0f) : 0.0f;
  const float start = std::isfinite(wanted) ? wanted : 0.0f;
  // The outer max wins when the box doesn't fit. With a window of 1000 and margin 8, a 200 wide
  // box wanted at 950 starts at 792; a 1200 wide one starts at 8.
  return std::max(std::min(start, window - margin_ok - size), margin_ok);
}

}  // namespace

// Parents come before their children, so one pass in order turns parent-relative places into window ones.
void LayoutTree::place_in_window(NodeId root, Size<float> window) {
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
    Point base = parent == nullptr ? Point{} : parent->bounds.origin;
    if (parent != nullptr) {
      // The parent's offset was clamped on its own earlier turn, so children never move by an
      // out-of-range request.
      base.x += parent->scroll.x;
      base.y += parent->scroll.y;
    }
    node.bounds = Bounds{{base.x + node.layout.location.x, base.y + node.layout.location.y}, node.layout.size};
    if (node.anchored) {
      const Anchor& a = node.anchor;
      const Size<float> size = node.layout.size;
      const bool right = a.corner == Anchor::Corner::top_right || a.corner == Anchor::Corner::bottom_right;
      const bool bottom = a.corner == Anchor::Corner::bottom_left || a.corner == Anchor::Corner::bottom_right;
      // Replaces the parent-based origin, scroll included; descendants follow because they start
      // from these bounds.
      node.bounds.origin = {
          anchored_start(a.point.x - (right ? size.width : 0), size.width, window.width, a.margin),
          anchored_start(a.point.y - (bottom ? size.height : 0), size.height, window.height, a.margin)};
    }
    if (node.scrolls) {
      const Size<float> largest = max_scroll(id);
      node.scroll = {clamp_offset(node.scroll.x, largest.width), clamp_offset(node.scroll.y, largest.height)};
    }
  }
}

}  // namespace corvelin::ui
