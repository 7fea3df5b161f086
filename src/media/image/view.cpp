/*
 * Edits a view's list of steps and flattens the finished view into the sampler description. New
 * steps go in at the front because they run before those already there. The conditions in
 * grows_with mirror the cases in prepend, so the two must change together.
 */
#include "media/image/view.h"

#include <algorithm>

namespace corvelin::image {
namespace {

float f32(double v) { return static_cast<float>(v); }

}  // namespace

const Tex* View::tex() const {
  const auto* t = std::get_if<Texture>(&source);
  return t != nullptr ? &t->tex : nullptr;
}

bool View::grows_with(const Step& step) const {
  if (is_clear() || step.kind != StepKind::map) return !is_clear();
  if (!steps.empty() && steps.front().kind == StepKind::map) return false;
  return !(std::holds_alternative<Colour>(source) && steps.empty());
}

View View::prepend(View view, const Step& step) {
  if (view.is_clear()) return view;
  if (step.kind == StepKind::map && !view.steps.empty() && view.steps.front().kind == StepKind::map) {
    // The new map runs first, then the one already there.
    view.steps.front().map = concatenated(step.map, view.steps.front().map);
    return view;
  }
  // Only a colour without steps ignores the map; with a crop or clip in front of it, the map still
  // moves where that rectangle falls.
  if (step.kind == StepKind::map && view.steps.empty() && std::holds_alternative<Colour>(view.source)) return view;
  view.steps.insert(view.steps.begin(), step);
  return view;
}

SamplerDesc sampler_of(const View& view) {
  SamplerDesc d;
  if (view.is_clear()) return d;
  // Prepend sets no limit on length, so views should arrive with at most kMaxSteps steps: beyond
  // that the last ones, nearest the source, are left out.
  d.step_count = static_cast<std::uint8_t>(std::min<std::size_t>(view.steps.size(), kMaxSteps));
  for (std::size_t k = 0; k < d.step_count; ++k) {
    const Step& s = view.steps[k];
    d.steps[k] = {f32(s.map.a), f32(s.map.b),  f32(s.map.c),  f32(s.map.d),      f32(s.map.tx),     f32(s.map.ty),
                  s.kind,       f32(s.rect.x), f32(s.rect.y), f32(s.rect.width), f32(s.rect.height)};
  }
  if (const auto* c = std::get_if<View::Colour>(&view.source)) {
    d.kind = SamplerKind::colour;
    d.colour = c->rgba;
  } else if (const auto* t = std::get_if<View::Texture>(&view.source)) {
    d.kind = SamplerKind::texture;
    d.clear_edge = t->clear_edge;
    d.placement = {f32(t->tex.origin_x), f32(t->tex.origin_y), f32(t->tex.units_x), f32(t->tex.units_y)};
  }
  return d;
}

}  // namespace corvelin::image
