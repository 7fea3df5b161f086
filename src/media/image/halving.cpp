/*
 * Makes textures reduced by halving each side a given number of times, and keeps them with the
 * source's textures under the pair {hx, hy}, so that a later request needs no new pass.
 * source_halved looks there first, then either converts and halves the planes in one pass or sends
 * the source's full-size texture through halved. nv12_half_read answers only for transforms that
 * are exactly such a halving, and leaves the rest to its caller.
 */
#include <cmath>

#include "media/image/frame.h"
#include "media/image/kernels/halving.h"

namespace corvelin::image {
namespace {

// A side halved k times, each halving rounding up.
std::uint32_t halved_side(std::uint32_t side, std::uint32_t k) {
  // 5 goes to 3, then 2, then 1 and stays there, so a side that is not zero never becomes zero.
  for (std::uint32_t i = 0; i < k && side > 1; ++i) side -= side / 2;
  return side;
}

float f32(std::uint32_t v) { return static_cast<float>(v); }

PassInput input_of(const Tex& t) { return {sampler_of(View::texture(t, false)), t}; }

}  // namespace

// source may be null, and then nothing is looked up or kept.
Tex Frame::halved(const Tex& t, std::uint32_t hx, std::uint32_t hy, const Node::Source* source) {
  const std::shared_ptr<LeafTextures> leaves = source != nullptr ? cached(source->textures) : nullptr;
  if (leaves != nullptr) {
    if (auto level = leaves->level({hx, hy})) return *level;
  }
  Tex result = t;
  // A single halving takes one pass either way, so it goes to the loop below; with no halvings the
  // loop does not run and t itself is the result.
  if (context_.fuse() && hx + hy > 1 && hx <= kMaxLevelHalvings && hy <= kMaxLevelHalvings) {
    // A pixel now spans more units, by two to the power of the halvings: three along x multiply
    // units_x by 8. The origin stays put.
    result = texture(halved_side(t.width(), hx), halved_side(t.height(), hy), t.origin_x, t.origin_y,
                     std::ldexp(t.units_x, static_cast<int>(hx)), std::ldexp(t.units_y, static_cast<int>(hy)));
    Pass& p = append(PassProgram::halve_level, result, TextureFormat::rgba16f);
    p.params = {Vec4{}, Vec4{f32(hx), f32(hy), f32(t.width()), f32(t.height())}};
    p.inputs[0] = input_of(t);
  } else {
    // The x halvings come first: with hx 2 and hy 1, rounds 0 and 1 go along x and round 2 along
    // y.
    for (std::uint32_t k = 0; k < hx + hy; ++k) {
      const bool along_y = k >= hx;
      // Holds on to the last result as this round's input, because result is about to become the
      // new target.
      const Tex from = result;
      result = texture(along_y ? from.width() : halved_side(from.width(), 1),
                       along_y ? halved_side(from.height(), 1) : from.height(), from.origin_x, from.origin_y,
                       along_y ? from.units_x : 2 * from.units_x, along_y ? 2 * from.units_y : from.units_y);
      Pass& p = append(PassProgram::halve, result, TextureFormat::rgba16f);
      p.params = {Vec4{along_y ? 1.0f : 0.0f, 0, 0, 0}};
      p.inputs[0] = input_of(from);
    }
  }
  if (leaves != nullptr) leaves->set_level({hx, hy}, result);
  return result;
}

Tex Frame::source_halved(const Node::Source& source, std::uint32_t hx, std::uint32_t hy) {
  const std::shared_ptr<LeafTextures> leaves = leaf_textures(source);
  if (auto level = leaves->level({hx, hy})) return *level;
  // Only while no full-size texture exists; once there is one, it is halved instead.
  if (leaves->planes && !leaves->base() && hx <= kMaxLevelHalvings && hy <= kMaxLevelHalvings && context_.fuse()) {
    // Converted and halved straight from the planes, never converted at full size.
    const SourcePlanes& planes = *leaves->planes;
    const Tex level = texture(halved_side(source.width, hx), halved_side(source.height, hy), 0, 0,
                              std::ldexp(1.0, static_cast<int>(hx)), std::ldexp(1.0, static_cast<int>(hy)));
    Pass& p = append(PassProgram::nv12_level, level, TextureFormat::rgba16f);
    p.params = {planes.conversion, Vec4{f32(hx), f32(hy), f32(source.width), f32(source.height)}};
    p.aux0 = planes.luma;
    p.aux1 = planes.chroma;
    leaves->set_level({hx, hy}, level);
    return level;
  }
  // Passing the source lets halved keep the level for next time.
  return halved(leaf(source), hx, hy, &source);
}

std::optional<Tex> Frame::nv12_half_read(const Image& child, const Affine& t, std::optional<bool> halving) {
  const auto* source = child.as<Node::Source>();
  // Only an explicit false passes: an unset halving also differs from false.
  if (source == nullptr || halving != false || source->width == 0 || source->height == 0) return std::nullopt;
  if (t.b != 0 || t.c != 0 || t.tx != 0 || t.ty != 0) return std::nullopt;
  const bool half_x = t.a == 0.5;
  const bool half_y = t.d == 0.5;
  // Each scale must be exactly 1 or 0.5, with at least one 0.5.
  if ((!half_x && t.a != 1) || (!half_y && t.d != 1) || (!half_x && !half_y)) return std::nullopt;
  // An odd side would round up, 5 to 3 and not 2.5, and so no longer match a scale of exactly one
  // half.
  if ((half_x && source->width % 2 != 0) || (half_y && source->height % 2 != 0)) return std::nullopt;
  const std::shared_ptr<LeafTextures> leaves = leaf_textures(*source);
  if (!leaves->planes || leaves->base()) return std::nullopt;
  return source_halved(*source, half_x ? 1 : 0, half_y ? 1 : 0);
}

}  // namespace corvelin::image
