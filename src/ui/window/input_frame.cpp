/*
 * Records what a frame lays out, prepaints and paints, and answers input from it until `begin`
 * empties it for the next. Each `Hitbox` carries the frame's serial, which lets `set_cursor` drop
 * one from another frame. Nodes open under the innermost open one, leaving the parent links that
 * `focus_path` climbs.
 */
#include "ui/window/input_frame.h"

#include <algorithm>
#include <cassert>

namespace corvelin::ui {
namespace {

Bounds intersection(const Bounds& a, const Bounds& b) {
  const float left = std::max(a.origin.x, b.origin.x);
  const float top = std::max(a.origin.y, b.origin.y);
  const float right = std::min(a.right(), b.right());
  const float bottom = std::min(a.bottom(), b.bottom());
  // Regions that do not meet get size 0, not a negative one: 0..10 against 20..30 gives left 20
  // and width max(0, 10 - 20) = 0, which contains no point.
  return {{left, top}, {std::max(0.0f, right - left), std::max(0.0f, bottom - top)}};
}

}  // namespace

void InputFrame::begin(std::uint64_t serial) {
  serial_ = serial;
  // `set_root` has to come after this and before the root element's `push_node`, or `root_node_`
  // stays empty.
  root_ = nullptr;
  groups_.clear();
  masks_.clear();
  hitboxes_.clear();
  std::apply([](auto&... listeners) { (listeners.clear(), ...); }, mouse_);
  nodes_.clear();
  nodes_.emplace_back();  // the window's own node, above the root element
  open_.assign(1, kWindowNode);
  root_node_.reset();
  cursors_.clear();
  text_inputs_.clear();
  focus_listeners_.clear();
}

bool InputFrame::group_hovered(std::string_view name) const {
  // Innermost first: a hovered outer group does not answer for an unhovered inner one of the same
  // name.
  for (auto group = groups_.rbegin(); group != groups_.rend(); ++group) {
    if (group->first == name) return group->second;
  }
  return false;
}

void InputFrame::push_mask(const Bounds& clip) {
  // Each mask is already cut by those below it, so the last one alone is enough for
  // `insert_hitbox`.
  masks_.push_back(masks_.empty() ? clip : intersection(masks_.back(), clip));
}

void InputFrame::pop_mask() {
  assert(!masks_.empty());
  if (!masks_.empty()) masks_.pop_back();
}

Hitbox InputFrame::insert_hitbox(const Bounds& bounds, bool occludes, std::optional<InteractionKey> key,
                                 bool hover_styled) {
  const Bounds clipped = masks_.empty() ? bounds : intersection(masks_.back(), bounds);
  const auto index = static_cast<std::uint32_t>(hitboxes_.size());
  hitboxes_.push_back({clipped, occludes, key, hover_styled});
  return Hitbox(serial_, index, clipped);
}

DispatchNode& InputFrame::push_node(const Element& element) {
  const auto index = static_cast<NodeIndex>(nodes_.size());
  // The reference holds only until the next `push_node`, which may move the nodes, so fill it in
  // before going on to children.
  DispatchNode& node = nodes_.emplace_back();
  node.parent = open_.back();
  open_.push_back(index);
  if (&element == root_) root_node_ = index;
  return node;
}

void InputFrame::pop_node() {
  assert(open_.size() > 1);
  if (open_.size() > 1) open_.pop_back();
}

void InputFrame::set_cursor(CursorStyle style, const Hitbox& hitbox) {
  if (hitbox.frame() == serial_) cursors_.push_back({hitbox.index(), style});
}

void InputFrame::handle_text_input(FocusId focus, std::shared_ptr<TextInputHandler> handler) {
  if (handler) text_inputs_.emplace_back(focus, std::move(handler));
}

void InputFrame::on_focus_change(FocusId focus, FocusListener listener) {
  if (listener) focus_listeners_.emplace_back(focus, std::move(listener));
}

std::vector<FocusListener> InputFrame::focus_listeners(FocusId focus) const {
  std::vector<FocusListener> found;
  for (const auto& [target, listener] : focus_listeners_) {
    if (target == focus) found.push_back(listener);
  }
  return found;
}

std::vector<InputFrame::NodeIndex> InputFrame::focus_path(std::optional<FocusId> focused) const {
  std::vector<NodeIndex> path;
  if (nodes_.empty()) return path;
  std::optional<NodeIndex> target;
  if (focused) {
    for (NodeIndex i = 0; i < nodes_.size(); ++i) {
      // Compared only when a target is given: an empty one would equal the first node that tracks
      // nothing.
      if (nodes_[i].focus == focused) {
        target = i;
        break;
      }
    }
  }
  if (!target) target = root_node_;
  // With window 0, root 1 and focused child 2 this collects 2, 1; adding 0 and reversing gives 0,
  // 1, 2.
  for (NodeIndex at = target.value_or(kWindowNode); at != kWindowNode; at = nodes_[at].parent) path.push_back(at);
  path.push_back(kWindowNode);
  std::reverse(path.begin(), path.end());
  return path;
}

CursorStyle InputFrame::cursor(std::span<const std::uint32_t> hit) const {
  // The latest request over a hit hitbox wins, whatever the order of `hit`.
  for (auto request = cursors_.rbegin(); request != cursors_.rend(); ++request) {
    if (std::find(hit.begin(), hit.end(), request->hitbox) != hit.end()) return request->style;
  }
  return CursorStyle::arrow;
}

std::shared_ptr<TextInputHandler> InputFrame::text_input_handler(FocusId focus) const {
  for (const auto& [target, handler] : text_inputs_) {
    if (target == focus) return handler;
  }
  return nullptr;
}

}  // namespace corvelin::ui
