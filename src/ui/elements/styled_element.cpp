#include "ui/elements/styled_element.h"

#include <algorithm>
#include <memory>

#include "ui/elements/paint_styled.h"
#include "ui/elements/scroll_internals.h"
#include "ui/paint/fill.h"
#include "ui/window/window.h"

namespace corvelin::ui {
namespace {

bool overlaps(const Bounds& a, const Bounds& b) {
  return a.origin.x < b.right() && b.origin.x < a.right() && a.origin.y < b.bottom() && b.origin.y < a.bottom();
}

// The box and what overflows it to the right and below.
Bounds extent(const LayoutTree& tree, NodeId node) {
  Bounds b = tree.bounds(node);
  const NodeLayout& layout = tree.layout(node);
  b.size.width = std::max(b.size.width, layout.content_size.width);
  b.size.height = std::max(b.size.height, layout.content_size.height);
  return b;
}

// Whether the box may draw a background or a border at all.
bool shows_box(const Style& style) {
  const Background& b = style.background;
  return !(b.kind == Background::Kind::solid && !(b.colour.a > 0)) || style.border_colour.a > 0;
}

}  // namespace

NodeId Div::request_layout(ElementContext& cx, NodeId parent) {
  // The wheel listener goes in before the input is laid out, so the element gets a hitbox; the handle
  // it moves is settled once the element's id is entered.
  const bool scroll_x = style_.overflow_x == Overflow::scroll;
  const bool scroll_y = style_.overflow_y == Overflow::scroll;
  scrolling_ = scroll_x || scroll_y;
  std::shared_ptr<ScrollHandle> cell;
  if (scrolling_) {
    cell = std::make_shared<ScrollHandle>(scroll_ ? *scroll_ : ScrollHandle());
    interactivity().add(ScrollInternals::wheel(cell, scroll_x, scroll_y));
  }
  const InputLayoutScope input(cx, id_, group_, states_.get(), interactivity_, style_);
  const ElementContext::Scope scope(cx, id_, style_.text);
  node_ = cx.tree().add_node(parent, style_);
  if (scrolling_) {
    if (!scroll_ && id_) *cell = cx.state<ScrollHandle>();
    scroll_ = *cell;
    ScrollInternals::lay_out(cx.tree(), node_, *scroll_);
  }
  for (AnyElement& element : children_) element.request_layout(cx, node_);
  return node_;
}

OpaqueCover Div::children_cover(const LayoutTree& tree) const {
  OpaqueCover cover;
  for (const AnyElement& element : children_) {
    if (const OpaqueCover* child = element.opaque_cover()) cover.add(*child);
  }
  const bool clips = style_.overflow_x != Overflow::visible || style_.overflow_y != Overflow::visible;
  if (clips && !cover.empty()) {
    cover.clip(CoverRect::of(overflow_clip(style_, tree.bounds(node_))), overflow_clip_radii(style_));
  }
  return cover;
}

void Div::prepaint(PrepaintContext& cx) {
  cover_.clear();
  children_cover_.clear();
  if (!cx.tree().shown(node_)) return;
  if (scrolling_) {
    Window* window = cx.window();
    const float window_height = window != nullptr ? window->size().height : 0;
    if (ScrollInternals::read_back(cx.tree(), node_, *scroll_, window_height) && window != nullptr) {
      window->request_animation_frame();
    }
  }
  const InputPrepaintScope input(cx, node_, style_, interactivity_.get());
  for (AnyElement& element : children_) element.prepaint(cx);
  // Kept whatever the opacity: the box's own fill still need not go beneath its children's.
  children_cover_ = children_cover(cx.tree());
  // Below full opacity nothing it paints is opaque.
  if (!(style_.opacity >= 1)) return;
  cover_ = children_cover_;
  // An opaque background leaves its box opaque but for rounded corners (a border is laid over it, and
  // stays opaque).
  if (FillShader::opaque(style_.background))
    cover_.add_box(CoverRect::of(cx.tree().bounds(node_)), style_.corner_radii);
}

void Div::paint(PaintContext& cx) {
  const InputPaintScope input(cx, node_, *this, interactivity_.get());
  const bool clips = style_.overflow_x != Overflow::visible || style_.overflow_y != Overflow::visible;
  // The children paint after the box: where they cover it with opaque colour it need not be filled.
  const OpaqueCover* above = shows_box(style_) && !children_cover_.empty() ? &children_cover_ : nullptr;
  paint_styled(
      cx, node_, style_,
      [&](const Bounds&) {
        Painter& painter = cx.painter();
        const Bounds clip = painter.content_mask();
        const auto culled = [&](std::size_t i) {
          const NodeId child = children_[i].get().layout_node();
          return clips && child != kNoNode && !overlaps(extent(cx.tree(), child), clip);
        };
        // A child placed over those before it hides them where it paints opaque colour: each of those draws
        // nothing there. Pushed from the last, so the one on top is the next to be reached.
        const auto hider = [&](std::size_t i) { return i > 0 && !culled(i) ? laid_over(cx.tree(), i) : nullptr; };
        std::size_t hiding = 0;
        if (!children_cover_.empty() && painter.opacity() >= 1) {
          for (std::size_t i = children_.size(); i-- > 1;) {
            if (const OpaqueCover* over = hider(i)) {
              painter.push_hidden(*over);
              ++hiding;
            }
          }
        }
        for (std::size_t i = 0; i < children_.size(); ++i) {
          if (hiding > 0 && hider(i) != nullptr) {
            painter.pop_hidden();
            --hiding;
          }
          if (!culled(i)) children_[i].paint(cx);
        }
        if (scrolling_) ScrollInternals::paint_thumbs(cx, style_, node_, *scroll_);
      },
      above);
}

const OpaqueCover* Div::laid_over(const LayoutTree& tree, std::size_t child) const {
  const AnyElement& element = children_[child];
  const NodeId node = element.get().layout_node();
  if (node == kNoNode || !tree.placed_absolutely(node)) return nullptr;
  return element.opaque_cover();
}

NodeId Leaf::request_layout(ElementContext& cx, NodeId parent) {
  const InputLayoutScope input(cx, id_, group_, states_.get(), interactivity_, style_);
  const ElementContext::Scope scope(cx, id_, style_.text);
  node_ = cx.tree().add_node(parent, style_, this);
  return node_;
}

void Leaf::prepaint(PrepaintContext& cx) {
  if (!cx.tree().shown(node_)) return;
  const InputPrepaintScope input(cx, node_, style_, interactivity_.get());
}

void Leaf::paint(PaintContext& cx) {
  const InputPaintScope input(cx, node_, *this, interactivity_.get());
  paint_styled(cx, node_, style_, [](const Bounds&) {});
}

Size<float> Leaf::measure(KnownSize known, Size<AvailableSpace> available) {
  return measure_ ? measure_(known, available) : Size<float>{};
}

}  // namespace corvelin::ui
