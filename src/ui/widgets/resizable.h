#pragma once
// Resizable panel groups: panels in a row (horizontal axis) or a column (vertical axis) with a resize
// handle between neighbours. A panel with a size keeps it as the window changes; panels without one
// share what is left. A smaller window takes room from the panels without a size first, then shrinks the
// others down to their minimums. Dragging a handle sets the size of the panel before it, or of the one
// after it when only that one has a size; limits hold, and a minimum above the maximum wins. The sizes
// live under the group's id for the window's life, also while the group is not shown, and are never
// saved.
//
// A handle is a 1 px divider that takes the pointer 8 px across. What it draws comes from the drawer,
// given the axis and its level: 0 idle, 1 hovered, 2 pressed, 3 dragging. A handle on its own starts a
// drag of whatever value the view gives it (drag_drop.h).

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/elements/styled_element.h"

namespace corvelin::ui {

// Horizontal: panels side by side, so dividers are vertical lines.
enum class Axis { horizontal, vertical };

struct HandleContext {
  Axis axis = Axis::horizontal;
  int level = 0;  // 0 idle, 1 hovered, 2 pressed, 3 dragging
};

using HandleDrawer = std::function<AnyElement(const HandleContext& handle)>;

// A 1 px line in the theme's border colour.
AnyElement plain_divider(const HandleContext& handle);

class ResizeHandle final : public StyledElement<ResizeHandle> {
 public:
  ResizeHandle(ElementId id, Axis axis);

  // Replaces how the handle is drawn.
  ResizeHandle&& drawer(HandleDrawer draw) && {
    drawer_ = std::move(draw);
    return std::move(*this);
  }

  NodeId request_layout(ElementContext& cx, NodeId parent) override;
  void prepaint(PrepaintContext& cx) override;
  void paint(PaintContext& cx) override;

 private:
  Axis axis_;
  HandleDrawer drawer_;
  std::optional<AnyElement> shown_;
};

inline ResizeHandle resize_handle(ElementId id, Axis axis) { return ResizeHandle(std::move(id), axis); }

struct ResizablePanel {
  std::optional<float> size;  // the starting size along the group's axis; none: shares the rest
  std::optional<float> min;
  std::optional<float> max;
  std::optional<AnyElement> content;

  ResizablePanel&& initial_size(float px) && {
    size = px;
    return std::move(*this);
  }
  ResizablePanel&& min_size(float px) && {
    min = px;
    return std::move(*this);
  }
  ResizablePanel&& max_size(float px) && {
    max = px;
    return std::move(*this);
  }
  ResizablePanel&& child(AnyElement element) && {
    content.emplace(std::move(element));
    return std::move(*this);
  }
};

inline ResizablePanel resizable_panel() { return ResizablePanel{}; }

// What a group handle's drag carries.
struct PanelResize {
  std::string group;  // the group's id path
  std::size_t handle = 0;
};

class ResizableGroup final : public Element {
 public:
  ResizableGroup(ElementId id, Axis axis) : id_(std::move(id)), axis_(axis) {}

  ResizableGroup&& panel(ResizablePanel panel) && {
    panels_.push_back(std::move(panel));
    return std::move(*this);
  }
  // How every handle of the group is drawn.
  ResizableGroup&& handle_drawer(HandleDrawer draw) && {
    drawer_ = std::move(draw);
    return std::move(*this);
  }
  Axis axis() const { return axis_; }

  NodeId request_layout(ElementContext& cx, NodeId parent) override;
  void prepaint(PrepaintContext& cx) override;
  void paint(PaintContext& cx) override;
  const OpaqueCover* opaque_cover() const override { return built_ ? built_->opaque_cover() : nullptr; }

 private:
  ElementId id_;
  Axis axis_;
  std::vector<ResizablePanel> panels_;
  HandleDrawer drawer_;
  std::string key_;
  std::optional<Div> built_;
};

inline ResizableGroup resizable_group(ElementId id, Axis axis) { return ResizableGroup(std::move(id), axis); }

// The size along the axis that a drag of the divider to `pointer` gives a panel spanning `start` to `end`
// (`before`: the panel lies before the handle), within the limits; none when it is not a number.
std::optional<float> dragged_size(float pointer, float start, float end, bool before, std::optional<float> min,
                                  std::optional<float> max);

}  // namespace corvelin::ui
