/*
 * Keeps the stacks behind one walk over the element tree. Building a Scope pushes an element's id,
 * path hash and text style, and its end pops them, so state, text and interaction keys are read
 * from the tops of the stacks. Scopes must therefore nest as the elements do.
 */
#include "ui/element_tree/element.h"

#include <algorithm>
#include <utility>

#include "ui/core/hash.h"

namespace corvelin::ui {
namespace {

std::size_t joined_hash(std::size_t path, const ElementId& id) { return hash_combine(path, id.hash()); }

}  // namespace

std::vector<PrepaintContext::Deferred> PrepaintContext::take_deferred() {
  std::vector<Deferred> taken = std::exchange(deferred_, {});
  std::stable_sort(taken.begin(), taken.end(),
                   [](const Deferred& a, const Deferred& b) { return a.priority < b.priority; });
  return taken;
}

ElementContext::ElementContext(LayoutTree& tree, ElementStates& states, TextStyle root_text, WindowInput* input)
    : tree_(tree), states_(states), input_(input) {
  text_styles_.push_back(std::move(root_text));
  text_stack_.push_back(0);
  path_hashes_.push_back(0);
  ordinals_.push_back(0);
}

InteractionKey ElementContext::interaction_key(const std::optional<ElementId>& id) {
  if (id) return {joined_hash(path_hashes_.back(), *id), 0};
  // Ordinals start at 1, which leaves 0 to elements with an id: inside "a", those without one get
  // 1, 2, 3.
  return {path_hashes_.back(), ++ordinals_.back()};
}

StateSlot& ElementContext::slot() {
  // Only elements with an id keep state; anything asked for outside one lasts as long as this walk.
  if (id_path_.empty()) return loose_;
  StateSlot*& slot = slots_.back();
  // Claimed once and remembered, since a second claim of the same path in this frame would count
  // as a duplicate.
  if (slot == nullptr) slot = &states_.claim(id_path_);
  return *slot;
}

ElementContext::Scope::Scope(ElementContext& cx, const std::optional<ElementId>& id, const TextStyleRefinement& text)
    : cx_(cx), has_id_(id.has_value()) {
  if (has_id_) {
    cx.id_path_.push_back(*id);
    cx.slots_.push_back(nullptr);
    cx.path_hashes_.push_back(joined_hash(cx.path_hashes_.back(), *id));
    cx.ordinals_.push_back(0);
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
  // Only the index goes; the style itself stays in text_styles_, so references to it outlive the
  // scope.
  cx_.text_stack_.pop_back();
  if (has_id_) {
    cx_.id_path_.pop_back();
    cx_.slots_.pop_back();
    cx_.path_hashes_.pop_back();
    cx_.ordinals_.pop_back();
  }
}

}  // namespace corvelin::ui
