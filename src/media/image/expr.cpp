/*
 * Sizes up and reshapes the expression trees that fused passes draw. Counts are summed from the
 * leaves up, and a clip wraps one child, which it owns.
 */
#include "media/image/expr.h"

namespace corvelin::image {

ExprCounts counts(const Expr& e) {
  if (std::holds_alternative<Expr::Read>(e.kind)) return {1, 0, 0};
  if (const auto* k = std::get_if<Expr::Kernel>(&e.kind)) {
    ExprCounts c{0, k->params.size(), k->lut != nullptr ? 1u : 0u};
    for (const Expr& child : k->children) {
      const ExprCounts b = counts(child);
      c.samplers += b.samplers;
      c.params += b.params;
      c.luts += b.luts;
    }
    return c;
  }
  // Three vectors of parameters, and two more for a map, whose six numbers do not fit in one. A
  // clip likewise costs one for its rectangle, or three with a map.
  if (const auto* g = std::get_if<Expr::Generator>(&e.kind)) return {0, g->map ? 5u : 3u, 0};
  if (const auto* clip = std::get_if<Expr::Clip>(&e.kind)) {
    ExprCounts c = counts(*clip->child);
    c.params += clip->map ? 3 : 1;
    return c;
  }
  return {};
}

Expr* kernels_mut(Expr& e) {
  Expr* at = &e;
  while (auto* clip = std::get_if<Expr::Clip>(&at->kind)) at = clip->child.get();
  if (std::holds_alternative<Expr::Kernel>(at->kind) || std::holds_alternative<Expr::Generator>(at->kind)) return at;
  return nullptr;
}

Expr clip_of(Expr child, const Rect& rect, std::optional<Affine> map) {
  return {Expr::Clip{std::make_unique<Expr>(std::move(child)), rect, map}};
}

}  // namespace corvelin::image
