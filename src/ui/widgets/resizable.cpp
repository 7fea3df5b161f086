/*
 * Lays out panels with draggable handles between them and keeps the dragged sizes in the window.
 * In request_layout a group builds a Div from the sizes kept under its id path; prepaint then
 * records where the panels ended up. A handle's drag carries that path and the handle's index, and
 * the group's move listener turns the pointer and the recorded bounds into a new size, stores it
 * and refreshes, so the next layout picks it up. Separately, each handle shares its hover and
 * press state between its mouse listeners and its drawing.
 */
#include "ui/widgets/resizable.h"

#include <cmath>
#include <memory>
#include <unordered_map>

#include "ui/elements/canvas.h"
#include "ui/elements/paint_styled.h"
#include "ui/theme/theme.h"
#include "ui/widgets/drag_drop.h"
#include "ui/window/window.h"

namespace corvelin::ui {
namespace {

// A handle takes the pointer this far across its 1 px divider.
constexpr float kHandleReach = 8;

struct HandleLevels {
  bool hovered = false;
  bool pressed = false;
  bool dragging = false;

  // The strongest state wins: a handle both hovered and pressed is at level 2, and at 3 once the
  // drag runs.
  int level() const { return dragging ? 3 : pressed ? 2 : hovered ? 1 : 0; }
};

// What the window keeps of a group, under its id path.
struct GroupRecord {
  // One entry per panel, in order; none means the panel shares the rest.
  std::vector<std::optional<float>> sizes;
  std::vector<Bounds> panels;  // as last laid out
};

struct ResizableGroups {
  std::unordered_map<std::string, GroupRecord> groups;
};

// An infinite or NaN starting size counts as no size, so it never reaches the layout.
std::optional<float> finite_or_none(std::optional<float> v) { return v && std::isfinite(*v) ? v : std::nullopt; }

Interactivity::Registration level_listener(std::shared_ptr<HandleLevels> levels) {
  return [levels = std::move(levels)](InputFrame& frame, const Hitbox& hitbox, const InteractionKey&) {
    const auto update = [levels](Window& window, HandleLevels now) {
      // Compared before the flags are overwritten, and by level, since only the level is drawn:
      // losing the hover while pressed stays at 2 and needs no frame.
      if (now.level() != levels->level()) window.refresh();
      *levels = now;
    };
    frame.on_mouse_event<MouseMoveEvent>(
        [levels, hitbox, update](const MouseMoveEvent&, DispatchPhase phase, Window& window) {
          if (phase != DispatchPhase::bubble) return;
          // has_active_drag is true for a drag from anywhere, so `pressed` narrows it to one begun
          // on this handle. Another drag passing over gives level 1 at most.
          update(window, {hitbox.is_hovered(window), levels->pressed, levels->pressed && has_active_drag(window)});
        });
    frame.on_mouse_event<MouseDownEvent>(
        [hitbox, update](const MouseDownEvent& e, DispatchPhase phase, Window& window) {
          if (phase == DispatchPhase::bubble && e.button == MouseButton::left && hitbox.is_hovered(window)) {
            update(window, {true, true, false});
          }
        });
    // No hover check guards this, unlike the press: the button may come up far from the handle,
    // and `pressed` must be cleared there too.
    frame.on_mouse_event<MouseUpEvent>([hitbox, update](const MouseUpEvent& e, DispatchPhase phase, Window& window) {
      if (phase == DispatchPhase::capture && e.button == MouseButton::left) {
        update(window, {hitbox.is_hovered(window), false, false});
      }
    });
    frame.on_mouse_event<MouseExitEvent>([levels, update](const MouseExitEvent&, DispatchPhase phase, Window& window) {
      // Leaving the window ends only the hover. The press and the drag go on, so a handle at level
      // 3 stays there.
      if (phase == DispatchPhase::capture) update(window, {false, levels->pressed, levels->dragging});
    });
  };
}

}  // namespace

AnyElement plain_divider(const HandleContext& handle) {
  Canvas line = canvas([](const Bounds& bounds, PaintContext& cx) {
    Quad quad;
    quad.bounds = bounds;
    quad.background = solid(theme(cx.window()).border);
    cx.painter().paint_quad(quad);
  });
  // flex_none keeps the line at 1 px when the space around it shrinks or grows.
  if (handle.axis == Axis::horizontal) return AnyElement(std::move(line).w(1).h_full().flex_none());
  return AnyElement(std::move(line).w_full().h(1).flex_none());
}

ResizeHandle::ResizeHandle(ElementId id, Axis axis) : axis_(axis), drawer_(plain_divider) {
  id_ = std::move(id);
  // 8 px across, pulled in by 3.5 px on each side: it takes 1 px of the flow, its divider centred there.
  const float pull = -(kHandleReach - 1) / 2;
  style_.display = Display::flex;
  // Neither grows nor shrinks, so a narrow group takes the room from its panels and the handle
  // keeps its reach.
  style_.grow = 0;
  style_.shrink = 0;
  style_.justify_content = Justify::center;
  style_.align_items = Align::center;
  if (axis == Axis::horizontal) {
    style_.direction = FlexDirection::row;
    style_.size = {px(kHandleReach), percent(100)};
    style_.margin.left = style_.margin.right = px(pull);
  } else {
    style_.direction = FlexDirection::column;
    style_.size = {percent(100), px(kHandleReach)};
    style_.margin.top = style_.margin.bottom = px(pull);
  }
  interactivity().cursor = axis == Axis::horizontal ? CursorStyle::resize_left_right : CursorStyle::resize_up_down;
}

NodeId ResizeHandle::request_layout(ElementContext& cx, NodeId parent) {
  const InputLayoutScope input(cx, id_, group_, states_.get(), interactivity_, style_);
  const ElementContext::Scope scope(cx, id_, style_.text);
  // Kept across frames and shared by pointer, so the listeners of an earlier frame and the drawing
  // of this one see the same flags.
  auto& levels = cx.state<std::shared_ptr<HandleLevels>>();
  if (!levels) levels = std::make_shared<HandleLevels>();
  // The cursor already gives the handle its hitbox; the listeners join before it paints.
  interactivity().add(level_listener(levels));
  node_ = cx.tree().add_node(parent, style_);
  // Built anew in each layout from the current level, which is why a refresh is enough to show a
  // level change. An empty drawer falls back to the plain divider.
  shown_.emplace(drawer_ ? drawer_({axis_, levels->level()}) : plain_divider({axis_, levels->level()}));
  shown_->request_layout(cx, node_);
  return node_;
}

void ResizeHandle::prepaint(PrepaintContext& cx) {
  if (!cx.tree().shown(node_)) return;
  const InputPrepaintScope input(cx, node_, style_, interactivity_.get());
  if (shown_) shown_->prepaint(cx);
}

void ResizeHandle::paint(PaintContext& cx) {
  const InputPaintScope input(cx, node_, *this, interactivity_.get());
  paint_styled(cx, node_, style_, [&](const Bounds&) {
    if (shown_) shown_->paint(cx);
  });
}

std::optional<float> dragged_size(float pointer, float start, float end, bool before, std::optional<float> min,
                                  std::optional<float> max) {
  // The edge away from the handle stays put. For a panel from 100 to 300 and the pointer at 250,
  // that is 150 before the handle and 50 after it.
  const float raw = before ? pointer - start : end - pointer;
  if (!std::isfinite(raw)) return std::nullopt;
  // Past the fixed edge the difference is negative: the pointer at 50 gives -50, so 0. A limit
  // that is not finite is ignored.
  float size = std::max(raw, 0.0f);
  if (max && std::isfinite(*max)) size = std::min(size, *max);
  if (min && std::isfinite(*min)) size = std::max(size, *min);  // a minimum above the maximum wins
  return size;
}

// The panels' contents are moved into the built Div, so an instance is good for one layout; the
// view makes a new group for each frame.
NodeId ResizableGroup::request_layout(ElementContext& cx, NodeId parent) {
  {
    // Open just long enough to read the path; the Div built below takes the same id itself.
    const ElementContext::Scope scope(cx, id_, {});
    key_ = path_text(cx.id_path());
  }
  std::vector<std::optional<float>> sizes;
  for (const ResizablePanel& panel : panels_) sizes.push_back(finite_or_none(panel.size));
  if (Window* window = cx.window()) {
    GroupRecord& record = window->kept<ResizableGroups>().groups[key_];
    // Starting sizes apply to a new record or a changed number of panels, which also discards
    // dragged sizes. With the count unchanged the kept sizes win, and a new initial_size has no
    // effect. Without a window the starting sizes are used as they are.
    if (record.sizes.size() != panels_.size()) record.sizes = sizes;
    sizes = record.sizes;
  }

  struct Limits {
    std::optional<float> min;
    std::optional<float> max;
  };
  std::vector<Limits> limits;
  const bool row = axis_ == Axis::horizontal;
  Div group = div().id(id_).flex().size_full();
  group.style().direction = row ? FlexDirection::row : FlexDirection::column;
  // Children alternate: panel 0, handle 0, panel 1, handle 1 and so on. prepaint finds the panels
  // by this order, so an extra child here would break it.
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    ResizablePanel& panel = panels_[i];
    if (i > 0) {
      group.child(resize_handle(ElementId("handle-" + std::to_string(i - 1)), axis_)
                      .drawer(drawer_ ? drawer_ : HandleDrawer(plain_divider))
                      .with_input(on_drag(PanelResize{key_, i - 1})));
    }
    Div box = div().relative().flex().flex_col().overflow_hidden();
    Style& s = box.style();
    s.shrink = 1;
    // A sized panel starts at its size and can only shrink. The others start from 0 and grow
    // equally into what is left: 401 px with a 150 px panel and a 1 px handle leaves them 250.
    // Having no basis to give up, they lose that grown share before the sized ones shrink.
    if (sizes[i]) {
      s.grow = 0;
      s.basis = px(*sizes[i]);
    } else {
      s.grow = 1;
      s.basis = px(0);
    }
    // No minimum becomes 0, so a panel may shrink to nothing whatever it contains; no maximum
    // stays automatic, which sets no limit.
    const auto length = [](std::optional<float> v) { return v ? px(*v) : automatic(); };
    (row ? s.min_size.width : s.min_size.height) = length(panel.min ? panel.min : 0.0f);
    (row ? s.max_size.width : s.max_size.height) = length(panel.max);
    (row ? s.size.height : s.size.width) = percent(100);
    limits.push_back({panel.min, panel.max});
    if (panel.content) box.child(std::move(*panel.content));
    group.child(std::move(box));
  }
  group.with_input(on_drag_move<PanelResize>([key = key_, limits, row](const DragMoveEvent<PanelResize>& e,
                                                                       Window& window) {
    // Each group hears the handle drags of the others too; the path picks out its own.
    if (e.value.group != key) return;
    GroupRecord& record = window.kept<ResizableGroups>().groups[key];
    const std::size_t i = e.value.handle;
    // The record and these limits can come from different frames, so both neighbours of the handle
    // must exist in all three lists.
    if (i + 1 >= record.panels.size() || i + 1 >= record.sizes.size() || i + 1 >= limits.size()) return;
    // The panel before the handle, unless only the one after it has a size.
    const bool before = record.sizes[i] || !record.sizes[i + 1];
    // With sizes {none, 150}, handle 0 resizes panel 1. If neither has a size, panel i gets one
    // and stops sharing the rest.
    const std::size_t k = before ? i : i + 1;
    const Bounds& b = record.panels[k];
    const auto size = row ? dragged_size(e.position.x, b.origin.x, b.right(), before, limits[k].min, limits[k].max)
                          : dragged_size(e.position.y, b.origin.y, b.bottom(), before, limits[k].min, limits[k].max);
    // With the pointer beyond a limit the size stays the same, so those moves cost no frame.
    if (!size || record.sizes[k] == size) return;
    record.sizes[k] = size;
    window.refresh();
  }));
  built_.emplace(std::move(group));
  node_ = built_->request_layout(cx, parent);
  return node_;
}

void ResizableGroup::prepaint(PrepaintContext& cx) {
  if (!built_) return;
  built_->prepaint(cx);
  if (Window* window = cx.window()) {
    GroupRecord& record = window->kept<ResizableGroups>().groups[key_];
    // Replaced in each frame, so a drag measures against the panels as they now stand.
    record.panels.clear();
    const auto children = built_->child_elements();
    // Steps over the handles at the odd places, so panels[k] lines up with sizes[k].
    for (std::size_t k = 0; k < children.size(); k += 2) {
      record.panels.push_back(cx.tree().bounds(children[k].get().layout_node()));
    }
  }
}

void ResizableGroup::paint(PaintContext& cx) {
  if (built_) built_->paint(cx);
}

}  // namespace corvelin::ui
