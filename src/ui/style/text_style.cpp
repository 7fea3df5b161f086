#include "ui/style/text_style.h"

namespace corvelin::ui {
namespace {

// Calls f(field of a, field of b) for every property, so the three operations below cannot drift apart.
template <class A, class B, class F>
void each_property(A& a, B& b, F&& f) {
  f(a.family, b.family);
  f(a.size, b.size);
  f(a.weight, b.weight);
  f(a.italic, b.italic);
  f(a.colour, b.colour);
  f(a.line_height, b.line_height);
  f(a.align, b.align);
  f(a.no_wrap, b.no_wrap);
  f(a.ellipsis, b.ellipsis);
  f(a.underline, b.underline);
}

}  // namespace

bool TextStyleRefinement::empty() const {
  bool any = false;
  each_property(*this, *this, [&](const auto& set, const auto&) { any = any || set.has_value(); });
  return !any;
}

void TextStyleRefinement::refine(const TextStyleRefinement& later) {
  each_property(*this, later, [](auto& mine, const auto& theirs) {
    if (theirs) mine = theirs;
  });
}

void TextStyleRefinement::apply_to(TextStyle& style) const {
  each_property(style, *this, [](auto& value, const auto& set) {
    if (set) value = *set;
  });
}

}  // namespace corvelin::ui
