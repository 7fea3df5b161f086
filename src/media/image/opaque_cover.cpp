#include "media/image/opaque_cover.h"

#include <cmath>
#include <variant>

#include "media/image/frame.h"
#include "media/image/image.h"

namespace corvelin::image {
namespace {

// Kernels whose output alpha is their first input's alpha wherever that is 1.
bool keeps_alpha(Op op) {
  switch (op) {
    case Op::scale_rgb:
    case Op::color_adjust:
    case Op::hsl:
    case Op::color_wheels:
    case Op::vignette:
    case Op::srgb_to_working:
    case Op::srgb_to_linear:
    case Op::linear_to_working: return true;
    default: return false;
  }
}

bool opaque_pixels(const SourcePixels& pixels) {
  const auto* decoded = std::get_if<SourcePixels::Decoded>(&pixels.kind);
  // Four-two-zero video carries no alpha; packed BGRA may.
  return decoded != nullptr && decoded->frame.layout != PixelLayout::bgra;
}

}  // namespace

bool opaque_within(const Image& image, const Rect& region) {
  if (!finite_nonempty(region)) return false;
  const Node& node = image.node();
  if (const auto* colour = std::get_if<Node::Color>(&node.kind)) return colour->rgba[3] >= 1;
  if (const auto* source = std::get_if<Node::Source>(&node.kind)) {
    return source->width > 0 && source->height > 0 && opaque_pixels(source->pixels) && within(region, image.extent());
  }
  if (const auto* crop = std::get_if<Node::Crop>(&node.kind)) {
    return within(region, crop->rect) && opaque_within(crop->child, region);
  }
  if (const auto* over = std::get_if<Node::Over>(&node.kind)) {
    return opaque_within(over->top, region) || opaque_within(over->bottom, region);
  }
  if (const auto* intermediate = std::get_if<Node::Intermediate>(&node.kind)) {
    return opaque_within(intermediate->child, region);
  }
  if (const auto* kernel = std::get_if<Node::Kernel>(&node.kind)) {
    return keeps_alpha(kernel->op) && std::holds_alternative<Roi::None>(kernel->roi.kind) && !kernel->inputs.empty() &&
           opaque_within(kernel->inputs.front(), region);
  }
  if (const auto* t = std::get_if<Node::Transform>(&node.kind)) {
    const Affine& m = t->transform;
    // Axis-aligned and not read from halved levels. A region that maps inside the child is sampled with the
    // child's edge texels repeated, so only the child's own opacity over the texels read matters.
    if (m.b != 0 || m.c != 0) return false;
    const bool minified = std::fabs(m.a) < kStrongMinification || std::fabs(m.d) < kStrongMinification;
    if (minified && t->halving != false) return false;
    const Rect child = t->child.extent();
    const Rect reads = applying(integral(region), inverted(m));
    if (!finite_nonempty(child) || !within(reads, child)) return false;
    return opaque_within(t->child, intersect(integral(grow(reads, 1, 1)), child));
  }
  return false;
}

}  // namespace corvelin::image
