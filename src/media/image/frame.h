#pragma once
// One compilation of an image into passes. The context makes a frame for each drawing, holding the texture
// pool (the frame lock) for the frame's whole life, and compiles the root in one of two ways:
//   fused:   fused_into(output, format, fuse(root, rect))
//   unfused: pass_into(output, format, 0, {view(root, rect)}, {})
// and then finishes it (frame_finish.h). For every node the compiler decides how its consumer reads it:
// through a view (steps and a source), as part of one fused point-wise program, or as a texture drawn by
// passes of its own. A node's passes are appended while its consumer is compiled, before the consumer's
// own pass, so the list is in the order the passes must run.
//
// Nothing here fails on any tree: null, infinite or empty requests give a clear view or a clear
// expression and add no pass. Node results are not shared within a frame; only a source's uploaded
// textures and their halved levels are, through the frame's leaves.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "media/image/context.h"
#include "media/image/expr.h"
#include "media/image/image.h"
#include "media/image/kept_blur.h"
#include "media/image/leaf_textures.h"
#include "media/image/pass.h"
#include "media/image/view.h"

namespace corvelin::image {

struct FinishedFrame;

// A transform scaling by less than this along an axis reads a box-halved level of a finite child.
inline constexpr double kStrongMinification = 0.4375;

// r has a finite origin and a positive width and height (the infinite rectangle has).
bool asks_for_pixels(const Rect& r);
// asks_for_pixels(r), and r is not the infinite rectangle.
bool finite_nonempty(const Rect& r);
// a lies inside b, to within 1e-6; everything lies inside the infinite rectangle.
bool within(const Rect& a, const Rect& b);
// Whether a fused program can draw the node: a composite, a generator, or a point-wise kernel of the op
// table that reads only its own point and has an input.
bool fusable(const Node& node);
// fusable() of the first node below any crops, clips and transforms.
bool fusable_below(const Image& image);
// Whether the pixels hold what a source of w × h texels reads: every RGBA row, or the planes a decoded
// picture's layout needs, each long enough. A placeholder has nothing to hold.
bool pixels_fill(const SourcePixels& pixels, std::uint32_t w, std::uint32_t h);
// A texture side for a size in canvas units: at least 1, truncated, NaN counting as 1.
std::uint32_t texture_side(double size);

class Frame {
 public:
  // A dry run copies no pixels and consults no source's cell: it only learns the passes a frame needs.
  Frame(Context& context, Context::PoolLock& pool, bool dry_run = false);
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  Context& context() { return context_; }
  bool dry_run() const { return dry_run_; }
  const std::vector<Pass>& passes() const { return passes_; }

  // How to read image over r.
  View view(const Image& image, const Rect& r);
  // Image over r as a point-wise tree.
  Expr fuse(const Image& image, const Rect& r);
  // One fusable node over the integral rectangle d.
  Expr fuse_node(const Image& image, const Rect& d);
  // Appends the passes that draw e into target: as many fused passes as its inputs, parameters and colour
  // cubes need, the last of them into target.
  void fused_into(const Tex& target, TextureFormat format, Expr e);
  // One op pass for a kernel that is not fused, into a new intermediate over d.
  Tex pixel(const Node::Kernel& kernel, const Rect& d);
  // A new intermediate over r and one op pass into it.
  Tex pass(const Rect& r, std::uint32_t op, const std::vector<View>& views, std::span<const Vec4> params = {},
           std::optional<Tex> aux0 = std::nullopt);
  // Appends one op pass into target.
  void pass_into(const Tex& target, TextureFormat format, std::uint32_t op, const std::vector<View>& views,
                 std::span<const Vec4> params = {}, std::optional<Tex> aux0 = std::nullopt);

  // Any node drawn as a texture covering the integral rectangle d.
  Tex render_node(const Image& image, const Rect& d);
  // t box-halved hx times along x, then hy times along y; with a source, its levels are looked up and kept.
  Tex halved(const Tex& t, std::uint32_t hx, std::uint32_t hy, const Node::Source* source = nullptr);
  // A source's level (hx, hy).
  Tex source_halved(const Node::Source& source, std::uint32_t hx, std::uint32_t hy);
  // When a transform halves a two-plane source exactly, the half-size level read straight from its planes.
  std::optional<Tex> nv12_half_read(const Image& child, const Affine& t, std::optional<bool> halving);
  // When a transform shrinks a two-plane source without turning it, the view over r of the source scaled in
  // 8 bits straight to the output's pixel grid and converted there; r's pixels past the source are clear.
  std::optional<View> nv12_scaled_view(const Image& child, const Affine& t, std::optional<bool> halving, const Rect& r);
  // One separable Gaussian pass over r along axis 0 (x) or 1 (y), reading v with the parameters of
  // blur_params (blur.h): a tiled pass when it can, else a plain op 14 or 15 pass.
  Tex blur_pass(const Rect& r, std::uint32_t axis, const View& v, const std::vector<Vec4>& params);

  // An intermediate RGBA texture from the pool, half-float unless asked otherwise, placed at the origin with
  // the units per texel.
  Tex texture(std::uint32_t width, std::uint32_t height, double origin_x, double origin_y, double units_x,
              double units_y, TextureFormat format = TextureFormat::rgba16f);
  // texture() over r at one unit per texel, each side at least one texel.
  Tex texture_over(const Rect& r, TextureFormat format = TextureFormat::rgba16f);
  // An upload texture holding `data` (rows of width texels every bytes_per_row bytes, which the data must
  // hold), placed at (0, 0) with one unit per texel. A dry run takes the texture and writes nothing.
  Tex upload(std::uint32_t width, std::uint32_t height, TextureFormat format, std::span<const std::uint8_t> data,
             std::size_t bytes_per_row);
  // The texture upload() writes into, with nothing written: the caller fills it (Backend::storage_to_fill).
  Tex upload_texture(std::uint32_t width, std::uint32_t height, TextureFormat format);
  // upload() for the pixels of a source node, which live as long as the node: read where they lie when the
  // backend can, which every draw reading them outlives (the node's image is held while its frame runs, and the
  // textures kept in its cell go with it), else uploaded.
  Tex source_texture(std::uint32_t width, std::uint32_t height, TextureFormat format,
                     std::span<const std::uint8_t> data, std::size_t bytes_per_row);
  // A colour cube of n³ RGBA entries as a float texture n·n wide and n high, kept until the frame has run;
  // none when the data is short.
  std::optional<Tex> cube_texture(std::uint32_t n, const std::vector<float>& data);

  // This frame's copy of a source's textures, when it has one or the cell holds reusable ones.
  std::shared_ptr<LeafTextures> cached(const std::shared_ptr<TextureCell>& cell);
  // The source's textures for this frame, uploaded when needed.
  std::shared_ptr<LeafTextures> leaf_textures(const Node::Source& source);
  // The source's full-size texture, converted from its planes when needed.
  Tex leaf(const Node::Source& source);

  // The passes as work, ready to run (frame_finish.h), with a canary when the frame is to be read back.
  FinishedFrame finish(bool canary = false) &&;

 private:
  View transform_view(const Image& image, const Node::Transform& node, const Rect& r);
  View drawn_view(const Image& image, const Rect& r);
  // Puts a step in front of the view read over `asked`, first drawing the view into an intermediate when
  // the step would make it longer than a pass can read.
  View with_step(View v, const Rect& asked, const Step& step);
  // A kept blur's texture from an earlier frame when its cell holds one for d, else blur_passes.
  Tex render_blur(const Node::Blur& blur, const Rect& d);
  Tex render_kept(const Node::Intermediate& intermediate, const Rect& d);
  // The texture a kept node's cell offers over d (drawn earlier in this frame or published by an earlier
  // one), if any; and a texture just drawn for it, to publish once the frame has run.
  std::optional<Tex> kept_for(const std::shared_ptr<BlurCell>& cell, const Rect& d);
  void keep(const std::shared_ptr<BlurCell>& cell, const Rect& d, const Tex& made);
  Tex blur_passes(const Node::Blur& blur, const Rect& d);
  Pass& append(PassProgram program, const Tex& target, TextureFormat format);

  Context& context_;
  Context::PoolLock& pool_;
  bool dry_run_;
  std::vector<Pass> passes_;
  std::vector<Tex> keep_;                  // upload and colour-cube textures
  std::vector<LeafEntry> leaves_;          // by the cell's identity, in the order the frame met them
  std::vector<KeptBlurEntry> kept_blurs_;  // the kept blurs this frame draws, to publish once it has run
};

}  // namespace corvelin::image
