/*
 * Turns an image tree into the list of passes that draws it. A View says how a pass samples an
 * image: a texture, a colour or nothing, plus steps such as map, crop and clamp. Frame::view walks
 * down the tree with the rectangle asked for, cutting or mapping it at each node so that a child
 * is drawn only where it is read, and adds steps on the way back up. What steps cannot express
 * goes through render_node into a texture. Inputs are viewed before the pass that reads them is
 * appended, so passes_ stays in drawing order.
 */
#include "media/image/frame.h"

#include <algorithm>
#include <cmath>

#include "core/numeric/saturating.h"

namespace corvelin::image {
namespace {

// Rectangles carried through transforms pick up rounding errors; without this allowance an edge a
// hair outside would cost a needless step.
constexpr double kWithinSlack = 1e-6;

bool is_fusable_kernel_op(Op op) {
  const int n = op_number(op);
  return (n >= 2 && n <= 11) || n == 18 || (n >= 30 && n <= 38) || n == 40;
}

// The smallest k ≥ 1 with scale · 2^k at or above the minification threshold, at most 16.
std::uint32_t halvings(double scale) {
  for (std::uint32_t k = 1; k < 16; ++k) {
    if (scale * std::ldexp(1.0, static_cast<int>(k)) >= kStrongMinification) return k;
  }
  return 16;
}

// The rectangle kernel inputs are asked for over d, by how far the kernel reads.
Rect input_rect(const Roi& roi, const Rect& d) {
  if (const auto* g = std::get_if<Roi::Grow>(&roi.kind)) return grow(d, g->dx, g->dy);
  const auto* samples = std::get_if<Roi::Samples>(&roi.kind);
  if (samples == nullptr) return d;
  Rect all = kNullRect;
  // Each map is two scales and then two offsets. With d from 0 to 10, scale 0.5 and no offset, the
  // mapped part 0 to 5 is asked for from −1 to 6, one unit wider on each side. The minimum and
  // absolute value allow for a negative scale, and a map without finite corners adds nothing.
  for (const Vec4d& m : samples->maps) {
    const double x0 = d.x * m[0] + m[2];
    const double y0 = d.y * m[1] + m[3];
    const double x1 = (d.x + d.width) * m[0] + m[2];
    const double y1 = (d.y + d.height) * m[1] + m[3];
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) continue;
    all = union_of(all, {std::min(x0, x1) - 1, std::min(y0, y1) - 1, std::fabs(x1 - x0) + 2, std::fabs(y1 - y0) + 2});
  }
  return all;
}

// The clamp of a Clamp node's request; when the child is narrower than one unit the bounds cross, and the
// lower one holds so that nothing outside the child is asked for.
double clamp_low(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// A NaN fails these tests and so asks for nothing; an infinite size with a finite origin passes.
bool asks_for_pixels(const Rect& r) { return std::isfinite(r.x) && std::isfinite(r.y) && r.width > 0 && r.height > 0; }

bool finite_nonempty(const Rect& r) { return asks_for_pixels(r) && !is_infinite(r); }

bool within(const Rect& a, const Rect& b) {
  if (is_infinite(b)) return true;
  if (std::isinf(a.x) || std::isinf(a.y) || std::isinf(b.x) || std::isinf(b.y)) return false;
  return a.x >= b.x - kWithinSlack && a.y >= b.y - kWithinSlack && a.x + a.width <= b.x + b.width + kWithinSlack &&
         a.y + a.height <= b.y + b.height + kWithinSlack;
}

bool fusable(const Node& node) {
  if (std::holds_alternative<Node::Over>(node.kind)) return true;
  const auto* k = std::get_if<Node::Kernel>(&node.kind);
  if (k == nullptr) return false;
  if (is_generator(k->op)) return true;
  // A kernel qualifies only when it reads its inputs at the point itself, since a fused pass does
  // point-wise work.
  return is_fusable_kernel_op(k->op) && std::holds_alternative<Roi::None>(k->roi.kind) && !k->inputs.empty();
}

bool fusable_below(const Image& image) {
  const Image* at = &image;
  while (true) {
    if (const auto* crop = at->as<Node::Crop>()) {
      at = &crop->child;
    } else if (const auto* clip = at->as<Node::Clip>()) {
      at = &clip->child;
    } else if (const auto* t = at->as<Node::Transform>()) {
      at = &t->child;
    } else {
      return fusable(at->node());
    }
  }
}

std::uint32_t texture_side(double size) {
  if (std::isnan(size)) return 1;
  return saturating_cast<std::uint32_t>(std::max(size, 1.0));
}

Frame::Frame(Context& context, Context::PoolLock& pool, bool dry_run)
    : context_(context), pool_(pool), dry_run_(dry_run) {}

View Frame::view(const Image& image, const Rect& r) {
  if (!asks_for_pixels(r)) return View::clear();
  if (const auto* c = image.as<Node::Color>()) return View::colour(c->rgba);
  if (const auto* source = image.as<Node::Source>()) {
    // A source without pixels has nothing to upload.
    if (source->width == 0 || source->height == 0) return View::clear();
    // Asked only where neither the picture nor its edge texels' bilinear reach lies, it reads transparent there:
    // nothing to upload or read.
    if (!asks_for_pixels(intersect(grow(r, 1, 1), image.extent()))) return View::clear();
    return View::texture(leaf(*source), !within(r, image.extent()));
  }
  if (const auto* crop = image.as<Node::Crop>()) {
    const Rect q = intersect(r, crop->rect);
    if (!asks_for_pixels(q)) return View::clear();
    View v = view(crop->child, q);
    // Judged on whole units: with a crop from 0 to 10, r up to 9.5 rounds out to 10 and needs no
    // step, but r up to 10.2 rounds out to 11 and does.
    if (within(integral(r), crop->rect)) return v;
    return with_step(std::move(v), q, {crop->rect, {}, StepKind::crop});
  }
  if (const auto* clip = image.as<Node::Clip>()) {
    const Affine back = inverted(clip->map);
    const Rect q = intersect(r, applying(clip->rect, back));
    if (!asks_for_pixels(q)) return View::clear();
    View v = view(clip->child, q);
    const Rect inset = inset_by(clip->rect, 0.5, 0.5);
    // Half a unit inside every edge the clip changes nothing, so its step can be dropped. Under
    // rotation or shear the rectangle's image need not be a rectangle with level sides, and lying
    // within its bounds proves nothing.
    if (clip->map.b == 0 && clip->map.c == 0 && !is_empty(inset) && within(r, applying(inset, back))) return v;
    return with_step(std::move(v), q, {clip->rect, clip->map, StepKind::clip});
  }
  if (const auto* clamp = image.as<Node::Clamp>()) {
    const Rect& e = clamp->child.extent();
    // At least one unit is asked for, so that there is an edge to repeat: over a child from 0 to
    // 10, r from 20 to 30 gives 9 to 10, and r from −5 to 3 gives 0 to 3.
    const double x0 = clamp_low(r.x, e.x, e.x + e.width - 1);
    const double y0 = clamp_low(r.y, e.y, e.y + e.height - 1);
    const double x1 = clamp_low(r.x + r.width, x0 + 1, e.x + e.width);
    const double y1 = clamp_low(r.y + r.height, y0 + 1, e.y + e.height);
    const Rect q{x0, y0, x1 - x0, y1 - y0};
    return with_step(view(clamp->child, q), q, {e, {}, StepKind::clamp});
  }
  if (const auto* t = image.as<Node::Transform>()) return transform_view(image, *t, r);
  if (image.is_empty_node()) return View::clear();
  return drawn_view(image, r);
}

View Frame::drawn_view(const Image& image, const Rect& r) {
  const Rect& e = image.extent();
  const Rect q = intersect(grow(r, 1, 1), e);
  if (!asks_for_pixels(q)) return View::clear();
  const Rect d = integral(q);
  const Tex t = render_node(image, d);
  const bool inside = within(r, e);
  View v = View::texture(t, !inside);
  const Rect covered{t.origin_x, t.origin_y, t.width() * t.units_x, t.height() * t.units_y};
  // When the texture reaches beyond d, its own border no longer marks the picture's edge. If r
  // leaves the picture as well, a crop to e has to cut off what lies outside.
  if (!inside && finite_nonempty(e) && !within(covered, d)) v = View::prepend(std::move(v), {e, {}, StepKind::crop});
  return v;
}

// The routes are tried in order: a scaled NV12 picture, pushing the transform down into the child,
// a halved copy where an axis shrinks strongly, and last the child's own view with a map step. sx
// and sy are the lengths of the mapped unit axes, so rotation does not change them.
View Frame::transform_view(const Image& image, const Node::Transform& node, const Rect& r) {
  const Affine& t = node.transform;
  const Image& child = node.child;
  const Rect& e = child.extent();
  const Affine back = inverted(t);
  const Rect s = applying(r, back);
  const double sx = std::hypot(t.a, t.b);
  const double sy = std::hypot(t.c, t.d);
  const Step map{{}, back, StepKind::map};

  if (auto scaled = nv12_scaled_view(child, t, node.halving, r)) return std::move(*scaled);
  if (node.halving != false) {
    std::uint32_t kx = 0;
    std::uint32_t ky = 0;
    bool reduced = false;
    if (sx < kStrongMinification) {
      if (auto pushed = image.pushed_transform(s, true)) return view(*pushed, r);
      if (finite_nonempty(e)) {
        kx = halvings(sx);
        ky = sy < kStrongMinification ? halvings(sy) : 0;
        reduced = true;
      }
    } else {
      if (auto pushed = image.pushed_transform(s, sy < kStrongMinification)) return view(*pushed, r);
      if (sy < kStrongMinification && finite_nonempty(e)) {
        ky = halvings(sy);
        reduced = true;
      }
    }
    if (reduced) {
      Tex level;
      if (const auto* source = child.as<Node::Source>()) {
        level = source_halved(*source, kx, ky);
      } else {
        // The child drawn at half size (a bilinear read of 2 × 2 texels), then halved the rest of the way,
        // over the part of it the output reads, widened to whole level texels.
        const double ix = std::ldexp(1.0, static_cast<int>(kx));
        const double iy = std::ldexp(1.0, static_cast<int>(ky));
        const Rect g = intersect(grow(s, ix, iy), e);
        if (!asks_for_pixels(g)) return View::clear();
        const double l = kx > 0 ? 2 : 1;
        const double m = ky > 0 ? 2 : 1;
        // Snapped to multiples of the level's texel size, so that the halving grid does not shift
        // with the rectangle asked for. With kx 3 a texel spans 8 units: a part from 13 to 30
        // widens to 8 to 32, is drawn at half size as 12 texels and is halved twice more to 3.
        const double x0 = std::floor(g.x / ix) * ix;
        const double y0 = std::floor(g.y / iy) * iy;
        const double x1 = std::ceil((g.x + g.width) / ix) * ix;
        const double y1 = std::ceil((g.y + g.height) / iy) * iy;
        const Image half = child.transform({1 / l, 0, 0, 1 / m, 0, 0}, false);
        const Tex drawn = render_node(half, {x0 / l, y0 / m, (x1 - x0) / l, (y1 - y0) / m});
        // The half-size drawing is placed back in the child's coordinates, l by m units a texel.
        // One halving is already done, hence kx − 1; testing for 0 first keeps the unsigned count
        // from wrapping round.
        level = halved(drawn.placed(x0, y0, l, m), kx > 0 ? kx - 1 : 0, ky > 0 ? ky - 1 : 0);
      }
      return View::prepend(View::texture(std::move(level), !within(s, e)), map);
    }
  } else if (auto pushed = image.pushed_transform(s, false)) {
    return view(*pushed, r);
  }

  if (auto level = nv12_half_read(child, t, node.halving)) {
    return View::prepend(View::texture(std::move(*level), !within(s, e)), map);
  }
  return with_step(view(child, s), s, map);
}

View Frame::with_step(View v, const Rect& asked, const Step& step) {
  if (v.steps.size() >= kMaxSteps && v.grows_with(step)) {
    // A pass reads at most six steps: the view as it stands is drawn over what was asked of it.
    const Rect d = integral(asked);
    const Tex flat = texture_over(d);
    pass_into(flat, TextureFormat::rgba16f, op_number(Op::read), {v});
    // Rounded out, the texture covers all that was asked for, so the flag is false, and the new
    // view starts again with no steps.
    v = View::texture(flat, false);
  }
  return View::prepend(std::move(v), step);
}

Tex Frame::pixel(const Node::Kernel& kernel, const Rect& d) {
  std::vector<View> views;
  views.reserve(kernel.inputs.size());
  // One rectangle serves all the inputs, so the Roi has to cover the widest read of any of them.
  const Rect asked = input_rect(kernel.roi, d);
  for (const Image& input : kernel.inputs) views.push_back(view(input, asked));
  std::optional<Tex> aux0;
  if (kernel.lut != nullptr) aux0 = cube_texture(kernel.lut_size, *kernel.lut);
  return pass(d, op_number(kernel.op), views, kernel.params, std::move(aux0));
}

Tex Frame::texture_over(const Rect& r, TextureFormat format) {
  return texture(texture_side(r.width), texture_side(r.height), r.x, r.y, 1, 1, format);
}

Tex Frame::pass(const Rect& r, std::uint32_t op, const std::vector<View>& views, std::span<const Vec4> params,
                std::optional<Tex> aux0) {
  const Tex target = texture_over(r);
  pass_into(target, TextureFormat::rgba16f, op, views, params, std::move(aux0));
  return target;
}

void Frame::pass_into(const Tex& target, TextureFormat format, std::uint32_t op, const std::vector<View>& views,
                      std::span<const Vec4> params, std::optional<Tex> aux0) {
  Pass& p = append(PassProgram::op, target, format);
  p.op = op;
  // Parameters past kMaxParams and views past kMaxInputs are left out, so callers must keep within
  // both.
  p.params.assign(params.begin(), params.begin() + static_cast<std::ptrdiff_t>(std::min(params.size(), kMaxParams)));
  for (std::size_t j = 0; j < std::min(views.size(), kMaxInputs); ++j) {
    p.inputs[j].sampler = sampler_of(views[j]);
    if (const Tex* t = views[j].tex()) p.inputs[j].texture = *t;
  }
  p.aux0 = std::move(aux0);
}

// Finish with the reference before the next append, which may move the elements of passes_.
Pass& Frame::append(PassProgram program, const Tex& target, TextureFormat format) {
  Pass& p = passes_.emplace_back();
  p.program = program;
  p.target = target;
  p.format = format;
  return p;
}

}  // namespace corvelin::image
