/*
 * Turns a filter's parameters into image nodes without drawing a pixel. Image::filter visits the
 * filter's case with Build, which holds the input by reference for that one call, and the matching
 * overload returns the image with its op, inputs, parameters and extent. The extent says where the
 * result may show and the Roi how far around a point the op reads, so both must change together
 * with the op. Doubles are narrowed to float only when parameters are packed.
 */
#include "media/image/filter.h"

#include <algorithm>
#include <cmath>

namespace corvelin::image {
namespace {

Vec4 f32(double x, double y, double z, double w) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)};
}
Vec4 f32(const Vec4d& v) { return f32(v[0], v[1], v[2], v[3]); }
Vec4 straight(const RGBA& c) { return f32(c.r, c.g, c.b, c.a); }
// The rounded rectangle takes its colour premultiplied, the gradients take theirs straight: white
// at alpha 0.5 is packed as 0.5, 0.5, 0.5, 0.5 here and as 1, 1, 1, 0.5 by straight.
Vec4 premultiplied(const RGBA& c) { return f32(c.r * c.a, c.g * c.a, c.b * c.a, c.a); }

// max(x, floor) where NaN counts as the floor.
double at_least(double x, double floor) { return std::isnan(x) ? floor : std::max(x, floor); }

bool has_area(const Rect& r) { return !is_empty(r) && !std::isnan(r.width) && !std::isnan(r.height); }

Image generator(Op op, std::vector<Vec4> params, const Rect& extent) {
  return Image::pixel(op, {}, std::move(params), Roi{}, extent);
}

// Beyond the larger radius the plane has that radius's colour, or colour 1 when the two are equal;
// unless its alpha is 0 the picture has no bounds. Otherwise the disc's square bounds it: radii 0
// and 50 about (10, 20) give x −40, y −30 and sides of 100. std::fmax passes over a NaN radius if
// the other is a number.
Rect radial_extent(const Filter::RadialGradient& g) {
  const RGBA& outside = g.radius0 > g.radius1 ? g.color0 : g.color1;
  if (outside.a != 0) return kInfiniteRect;
  const double r = std::fmax(g.radius0, g.radius1);
  const double x = g.center.x - r;
  const double y = g.center.y - r;
  if (std::isinf(x) || std::isinf(y)) return kNullRect;
  return integral(standardized({x, y, 2 * r, 2 * r}));
}

// An output point p reads as far as c + s(p − c), so content at e shows up out to c + (e − c)/s.
// The union keeps all of e when s is above 1 and z shrinks. With e from 0 to 10, c at 0 and s
// about 0.668, the far edge is 14.98, rounded out to 15.
Rect zoom_extent(const Rect& e, double s, const Point& c) {
  if (is_null(e) || !(s > 0) || is_infinite(e)) return e;
  Rect z = standardized({c.x + (e.x - c.x) / s, c.y + (e.y - c.y) / s, e.width / s, e.height / s});
  if (std::isinf(z.x) || std::isinf(z.y)) z = kNullRect;
  return integral(union_of(e, z));
}

// Works in 128 bits because n³ can come close to 2^96. The division drops a partial last entry:
// 107 floats hold 26 entries, one short of the 27 that dimension 3 needs.
bool cube_fits(const Filter::ColorCube& cube) {
  const unsigned __int128 n = cube.dimension;
  return n >= 2 && cube.data != nullptr && cube.data->size() / 4 >= n * n * n;
}

struct Build {
  const Image& input;

  Image operator()(const Filter::RoundedRectangle& f) const {
    const Rect r = standardized(f.rect);
    if (is_null(r)) return Image();
    return generator(Op::rounded_rectangle,
                     {f32(r.x, r.y, r.width, r.height), f32(f.radius, 0, 0, 0), premultiplied(f.color)}, integral(r));
  }
  Image operator()(const Filter::RadialGradient& f) const {
    return generator(Op::radial_gradient,
                     {f32(f.center.x, f.center.y, f.radius0, f.radius1), straight(f.color0), straight(f.color1)},
                     radial_extent(f));
  }
  Image operator()(const Filter::LinearGradient& f) const {
    return generator(Op::linear_gradient,
                     {f32(f.point0.x, f.point0.y, f.point1.x, f.point1.y), straight(f.color0), straight(f.color1)},
                     kInfiniteRect);
  }
  Image operator()(const Filter::GaussianBlur& f) const { return input.applying_gaussian_blur(f.radius); }
  Image operator()(const Filter::SourceIn& f) const {
    return two(Op::source_in, f.background, intersect(input.extent(), f.background.extent()));
  }
  Image operator()(const Filter::SourceOut& f) const { return two(Op::source_out, f.background, input.extent()); }
  Image operator()(const Filter::BlendWithMask& f) const { return masked(Op::blend_with_mask, f.background, f.mask); }
  Image operator()(const Filter::BlendWithAlphaMask& f) const {
    return masked(Op::blend_with_alpha_mask, f.background, f.mask);
  }
  Image operator()(const Filter::Dissolve& f) const {
    // A time that is not a number dissolves nothing rather than drawing NaN pixels.
    const double t = std::isnan(f.time) ? 0.0 : std::clamp(f.time, 0.0, 1.0);
    return Image::pixel(Op::dissolve, {input, f.target}, {f32(t, 0, 0, 0)}, Roi{},
                        unite(input.extent(), f.target.extent()));
  }
  Image operator()(const Filter::Multiply& f) const {
    return two(Op::multiply, f.background, intersect(input.extent(), f.background.extent()));
  }
  Image operator()(const Filter::Maximum& f) const {
    return two(Op::maximum, f.background, unite(input.extent(), f.background.extent()));
  }
  Image operator()(const Filter::MorphologyMaximum& f) const { return morphology(Op::morphology_maximum, f.radius); }
  Image operator()(const Filter::MorphologyMinimum& f) const { return morphology(Op::morphology_minimum, f.radius); }
  Image operator()(const Filter::ColorMatrix& f) const {
    return input.kernel(Op::color_matrix, {f32(f.red), f32(f.green), f32(f.blue), f32(f.alpha), f32(f.offset)});
  }
  Image operator()(const Filter::ColorInvert&) const { return input.kernel(Op::color_invert, {}); }
  Image operator()(const Filter::ColorCube& f) const {
    const Rect& e = input.extent();
    if (!cube_fits(f) || !has_area(e)) return Image();
    const float n = static_cast<float>(f.dimension);
    return Image(Node{Node::Kernel{{input}, {Vec4{n, 0, 0, 0}}, Roi{}, f.dimension, f.data, Op::color_cube}}, e);
  }
  Image operator()(const Filter::ZoomBlur& f) const {
    const double s = std::pow(0.98, f.amount);
    const Point& c = f.center;
    Roi roi{Roi::Samples{{Vec4d{1, 1, 0, 0}, Vec4d{s, s, c.x * (1 - s), c.y * (1 - s)}}}};
    return Image::pixel(Op::zoom_blur, {input}, {f32(c.x, c.y, 1 - s, 0)}, std::move(roi),
                        zoom_extent(input.extent(), s, c));
  }
  Image operator()(const Filter::MotionBlur& f) const {
    const double cos_a = std::cos(f.angle);
    const double sin_a = std::sin(f.angle);
    Image result = input;
    for (const MotionBlurPass& pass : motion_blur_cascade(f.radius)) {
      const double s = pass.step;
      // A pass reaches two steps either way and reads the result of the pass before, so the
      // growths add up: radius 3 at angle 0 has steps 1, 2 and 4 and widens the extent by 2 + 4 +
      // 8 = 14 on each side in x.
      const double gx = std::ceil(std::fabs(2 * s * cos_a));
      const double gy = std::ceil(std::fabs(2 * s * sin_a));
      result =
          Image::pixel(Op::motion_blur_pass, {result}, {f32(s * cos_a, s * sin_a, 1 - 2.5 * pass.weight, pass.weight)},
                       Roi{Roi::Grow{gx + 1, gy + 1}}, grow(result.extent(), gx, gy));
    }
    return result;
  }
  Image operator()(const Filter::Sharpen& f) const {
    const Image blurred = input.applying_gaussian_blur(at_least(f.radius, 0));
    return Image::pixel(Op::sharpen, {input, blurred}, {f32(f.amount, f.radius, 0, 0)}, Roi{}, input.extent());
  }
  Image operator()(const Filter::Pixellate& f) const {
    const double w = at_least(f.scale, 1);
    return Image::pixel(Op::pixellate, {input}, {f32(w, f.center.x, f.center.y, 0)}, Roi{Roi::Grow{w, w}},
                        grow(input.extent(), std::floor(w / 2), std::floor(w / 2)));
  }

  Image two(Op op, const Image& other, const Rect& extent) const {
    return Image::pixel(op, {input, other}, {}, Roi{}, extent);
  }
  Image masked(Op op, const Image& background, const Image& mask) const {
    return Image::pixel(op, {input, background, mask}, {}, Roi{},
                        unite(intersect(input.extent(), mask.extent()), background.extent()));
  }
  // The fractional radius goes to the kernel, but only whole units widen the extent: 2.7 grows it
  // by 2 and lets the kernel read 3 units around.
  Image morphology(Op op, double radius) const {
    const double r = at_least(radius, 0);
    const double m = std::floor(r);
    return Image::pixel(op, {input}, {f32(r, 0, 0, 0)}, Roi{Roi::Grow{m + 1, m + 1}}, grow(input.extent(), m, m));
  }
};

}  // namespace

std::vector<MotionBlurPass> motion_blur_cascade(double radius) {
  // A radius that is not a number blurs by nothing, as in the other filters with a radius.
  if (std::isnan(radius)) radius = 0;
  const double v = radius * radius - 1.0 / 12;
  // At this limit radius² is 13/12, so the single weight 3 · radius² / 13 comes to 1/4, the weight
  // of a full pass, and the cascade takes over without a jump.
  if (v <= 1) return {{1, 3 * radius * radius / 13}};
  std::vector<MotionBlurPass> passes{{1, 0.25}};
  double variance = 1;
  double step = 2;
  // A pass of step s and weight w adds a variance of 4ws², which is s² at weight 1/4. For a finite
  // radius the strict test leaves the last pass more than 0 and at most step², which keeps its
  // weight within 1/4.
  while (variance + step * step < v) {
    variance += step * step;
    passes.push_back({step, 0.25});
    step *= 2;
  }
  passes.push_back({step, (v - variance) / (4 * step * step)});
  return passes;
}

Image Image::filter(const Filter& f) const { return std::visit(Build{*this}, f.kind); }

Image Image::generate(const Filter& f) { return Image().filter(f); }

}  // namespace corvelin::image
