#pragma once
// The element tree views build every frame: containers (`div`) with children, and leaves that size
// themselves. Walking the tree once per frame adds every element's box to the layout tree, passes the
// text style down and gives elements with ids their state from the frame before. This is the base every
// element stands on; the styled elements are in ui/elements/.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/core/host_clock.h"
#include "ui/element_tree/element_id.h"
#include "ui/element_tree/element_memory.h"
#include "ui/element_tree/element_state.h"
#include "ui/element_tree/interaction_key.h"
#include "ui/layout/layout_tree.h"
#include "ui/paint/opaque_cover.h"
#include "ui/style/text_style.h"

namespace corvelin::ui {

class Element;
class Painter;
class Window;
class WindowInput;

// One frame's walk over the element tree.
class ElementContext {
 public:
  // `root_text` is the text style in force above the root element. `input` is the window's, when a
  // window draws the frame.
  ElementContext(LayoutTree& tree, ElementStates& states, TextStyle root_text = {}, WindowInput* input = nullptr);

  LayoutTree& tree() { return tree_; }
  WindowInput* input() const { return input_; }
  // The window drawing the frame (none when rendered to an image) and the frame's instant, which
  // animations read: the dispatcher's clock, so tests move it.
  Window* window() const { return window_; }
  Instant now() const { return now_; }
  void set_frame(Window* window, Instant now) {
    window_ = window;
    now_ = now;
  }

  // The text style in force for the element being visited. It stays valid for the whole frame.
  const TextStyle& text_style() const { return text_styles_[text_stack_.back()]; }

  // The ids of the elements being visited, from the outermost one that has an id inwards.
  const IdPath& id_path() const { return id_path_; }

  // The state of type T kept for the innermost element being visited that has an id.
  template <class T>
  T& state() {
    return slot().template get<T>();
  }

  // A key for an interactive element about to be entered that stays the same from frame to frame while
  // the tree around it keeps its shape: made from its id path, and for an element without an id, its
  // place among the interactive elements since its nearest ancestor with an id.
  InteractionKey interaction_key(const std::optional<ElementId>& id);

  // Enters an element: its id (if any) joins the path and its text style applies, until the scope ends.
  class Scope {
   public:
    Scope(ElementContext& cx, const std::optional<ElementId>& id, const TextStyleRefinement& text);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ElementContext& cx_;
    bool has_id_;
  };

 private:
  StateSlot& slot();

  LayoutTree& tree_;
  ElementStates& states_;
  std::deque<TextStyle> text_styles_;  // a deque keeps each style in place for the frame
  std::vector<std::size_t> text_stack_;
  IdPath id_path_;
  std::vector<StateSlot*> slots_;  // claimed on first use, one per entry of the path
  StateSlot loose_;
  WindowInput* input_;
  Window* window_ = nullptr;
  Instant now_{};
  // Per entry of the path, and one for the root: the path's hash and the interactive elements keyed so far.
  std::vector<std::size_t> path_hashes_;
  std::vector<std::uint32_t> ordinals_;
};

// The walk after layout, when every box's bounds are known.
class PrepaintContext {
 public:
  PrepaintContext(const LayoutTree& tree, Window* window, WindowInput* input = nullptr)
      : tree_(tree), window_(window), input_(input) {}

  const LayoutTree& tree() const { return tree_; }
  // The window drawing the frame; none when the tree is rendered to an image.
  Window* window() const { return window_; }
  WindowInput* input() const { return input_; }

  // Prepaints and paints the element after the whole tree (over everything painted in it and taking the
  // pointer first), by ascending priority, in tree order among equals. It must live until the frame
  // has painted.
  void defer(Element& element, int priority) { deferred_.push_back({&element, priority}); }

  struct Deferred {
    Element* element;
    int priority;
  };
  // What was deferred since the last call, in the order to draw it.
  std::vector<Deferred> take_deferred();

 private:
  const LayoutTree& tree_;
  Window* window_;
  WindowInput* input_;
  std::vector<Deferred> deferred_;
};

// The walk that paints, in tree order: later elements paint over earlier ones.
class PaintContext {
 public:
  PaintContext(const LayoutTree& tree, Painter& painter, Window* window, WindowInput* input = nullptr)
      : tree_(tree), painter_(painter), window_(window), input_(input) {}

  const LayoutTree& tree() const { return tree_; }
  Painter& painter() const { return painter_; }
  Window* window() const { return window_; }
  WindowInput* input() const { return input_; }

 private:
  const LayoutTree& tree_;
  Painter& painter_;
  Window* window_;
  WindowInput* input_;
};

// Views build a tree of these every frame and drop it the next, so their memory is recycled per thread.
class Element : public ElementMemory {
 public:
  Element() = default;
  Element(Element&&) = default;
  Element& operator=(Element&&) = default;
  Element(const Element&) = default;
  Element& operator=(const Element&) = default;
  virtual ~Element() = default;

  // Adds this element's box, and those of what it holds, to the frame's layout tree under `parent`.
  virtual NodeId request_layout(ElementContext& cx, NodeId parent) = 0;
  // Once the tree is laid out: work that needs the bounds before anything is painted.
  virtual void prepaint(PrepaintContext& cx) { (void)cx; }
  // Draws the element and what it holds.
  virtual void paint(PaintContext& cx) { (void)cx; }

  // The box added in this frame.
  NodeId layout_node() const { return node_; }
  // Once prepainted: where its paint is sure to leave opaque colour, painting at full opacity; none when
  // it cannot tell. A container leaves its own fill out beneath what its children cover.
  virtual const OpaqueCover* opaque_cover() const { return nullptr; }

 protected:
  NodeId node_ = kNoNode;
};

// An element of any kind, owned.
class AnyElement {
 public:
  template <class E>
    requires(std::derived_from<E, Element> && !std::is_reference_v<E>)
  AnyElement(E&& element) : element_(std::make_unique<E>(std::move(element))) {}

  Element& get() { return *element_; }
  const Element& get() const { return *element_; }
  NodeId request_layout(ElementContext& cx, NodeId parent) { return element_->request_layout(cx, parent); }
  void prepaint(PrepaintContext& cx) { element_->prepaint(cx); }
  void paint(PaintContext& cx) { element_->paint(cx); }
  const OpaqueCover* opaque_cover() const { return element_->opaque_cover(); }

 private:
  std::unique_ptr<Element> element_;
};

}  // namespace corvelin::ui
