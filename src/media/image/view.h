#pragma once
// How a pass reads one of its inputs, as the frame compiler builds it: up to six coordinate steps applied
// to the consumer's point, first to last, then a source that reads transparent, one colour or a placed
// texture. Geometry stays in f64 while views are built and merged; it is narrowed to the f32 sampler
// description only when a pass is recorded.

#include <variant>
#include <vector>

#include "media/image/geometry.h"
#include "media/image/kernels/sampler.h"
#include "media/image/texture_pool.h"

namespace corvelin::image {

struct Step {
  Rect rect;   // the crop, clamp or clip rectangle; a map step ignores it
  Affine map;  // applied to the point as the kind says
  StepKind kind = StepKind::map;
};

struct View {
  struct Clear {};
  struct Colour {
    Vec4 rgba{};  // premultiplied
  };
  struct Texture {
    Tex tex;
    bool clear_edge = false;  // outside the texture reads transparent rather than the edge repeated
  };

  std::vector<Step> steps;
  std::variant<Clear, Colour, Texture> source;

  static View clear() { return {}; }
  static View colour(const Vec4& rgba) { return {{}, Colour{rgba}}; }
  static View texture(Tex tex, bool clear_edge) { return {{}, Texture{std::move(tex), clear_edge}}; }

  bool is_clear() const { return std::holds_alternative<Clear>(source); }
  const Tex* tex() const;

  // The view with `step` applied before its own steps. A clear view stays clear; a map in front of a map
  // merges into one step; a map in front of a plain colour changes nothing and is dropped.
  static View prepend(View view, const Step& step);
  // Whether prepend() would make the view one step longer.
  bool grows_with(const Step& step) const;
};

// The view as a pass's sampler description: kind, at most kMaxSteps steps, colour or texture placement,
// all narrowed to f32.
SamplerDesc sampler_of(const View& view);

}  // namespace corvelin::image
