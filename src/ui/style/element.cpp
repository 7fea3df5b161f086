/*
 * Carries shared context down the element tree while layout nodes are made. Each element opens a
 * `Scope` and adds its node under its parent's, and a `Div` then visits its children inside that
 * scope. Scopes push ids, state slots and text styles and undo this on leaving, so they have to
 * nest strictly.
 */
#include "ui/style/element.h"

namespace corvelin::ui {

ElementContext::ElementContext(LayoutTree& tree, ElementStates& states, TextStyle root_text)
    : tree_(tree), states_(states) {
  text_styles_.push_back(std::move(root_text));
  text_stack_.push_back(0);
}

StateSlot& ElementContext::slot() {
  // Only elements with an id keep state; anything asked for outside one lasts as long as this walk.
  if (id_path_.empty()) return loose_;
  StateSlot*& slot = slots_.back();
  // Claimed on first use and then remembered for the scope; an element without an id shares the
  // slot of its nearest ancestor with one.
  if (slot == nullptr) slot = &states_.claim(id_path_);
  return *slot;
}

ElementContext::Scope::Scope(ElementContext& cx, const std::optional<ElementId>& id, const TextStyleRefinement& text)
    : cx_(cx), has_id_(id.has_value()) {
  if (has_id_) {
    cx.id_path_.push_back(*id);
    cx.slots_.push_back(nullptr);
  }
  if (text.empty()) {
    cx.text_stack_.push_back(cx.text_stack_.back());
  } else {
    TextStyle style = cx.text_style();
    text.apply_to(style);
    cx.text_styles_.push_back(std::move(style));
    cx.text_stack_.push_back(cx.text_styles_.size() - 1);
  }
}

ElementContext::Scope::~Scope() {
  // Only the index is popped; the style itself stays in `text_styles_`, so earlier positions in
  // that list never shift.
  cx_.text_stack_.pop_back();
  if (has_id_) {
    cx_.id_path_.pop_back();
    cx_.slots_.pop_back();
  }
}

NodeId Div::request_layout(ElementContext& cx, NodeId parent) {
  const ElementContext::Scope scope(cx, id_, style_.text);
  node_ = cx.tree().add_node(parent, style_);
  for (AnyElement& element : children_) element.request_layout(cx, node_);
  return node_;
}

NodeId Leaf::request_layout(ElementContext& cx, NodeId parent) {
  const ElementContext::Scope scope(cx, id_, style_.text);
  node_ = cx.tree().add_node(parent, style_, this);
  return node_;
}

Size<float> Leaf::measure(KnownSize known, Size<AvailableSpace> available) {
  return measure_ ? measure_(known, available) : Size<float>{};
}

}  // namespace corvelin::ui
