/*
 * Plans the passes that draw a Gaussian blur into a Frame. blur_passes picks a grid from the
 * radius, draws the child with a margin for the taps, halves it when the grid is reduced, then
 * runs blur_pass across and down with one set of parameters. blur_pass chooses between the tiled
 * program and the plain op. render_blur puts reuse in front of this: it looks for a texture kept
 * for the same cell and area, and records what it had to draw.
 */
#include "media/image/blur.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "media/image/frame.h"
#include "media/image/kernels/gaussian.h"

namespace corvelin::image {
namespace {

constexpr std::uint32_t kMostReduction = 64;

// Infinity equals its own floor, so it has to be ruled out separately.
bool whole(double v) { return std::isfinite(v) && std::floor(v) == v; }

// Whether a tiled pass can read v texel by texel: a texture at one unit per texel with a whole origin,
// through nothing but crops that do not move the point.
bool on_grid(const View& v) {
  const Tex* t = v.tex();
  if (t == nullptr || t->units_x != 1 || t->units_y != 1 || !whole(t->origin_x) || !whole(t->origin_y)) return false;
  return std::all_of(v.steps.begin(), v.steps.end(),
                     [](const Step& s) { return s.kind == StepKind::crop && is_identity(s.map); });
}

// Exact only for powers of two, which is what blur_reduction returns: 16 gives 4.
std::uint32_t log2_of(std::uint32_t b) { return static_cast<std::uint32_t>(std::countr_zero(b)); }

}  // namespace

std::uint32_t blur_reduction(double sigma) {
  const double s = sigma / 8;
  // Written as a negation so that NaN, which fails every comparison, gives 1.
  if (!(s >= 2)) return 1;
  // Tested before the logarithm, so infinity never reaches the cast to int. Below the cap, sigma
  // 40 gives s = 5, log2 about 2.3, and a reduction of 4.
  if (s >= kMostReduction) return kMostReduction;
  return std::uint32_t{1} << static_cast<int>(std::floor(std::log2(s)));
}

std::uint32_t blur_taps(double sigma) {
  const double n = std::ceil(4 * sigma);
  if (!(n >= 1)) return 1;  // NaN too
  return n >= kBlurMostTaps ? kBlurMostTaps : static_cast<std::uint32_t>(n);
}

std::vector<Vec4> blur_params(double sigma, std::uint32_t n) {
  const float s = static_cast<float>(sigma);
  std::vector<Vec4> params{{s, static_cast<float>(n), 0, 0}};
  if (n >= kBlurComputedWeightsFrom) return params;
  params[0][2] = 1;

  std::vector<float> w(n + 1);
  // One side and the centre are enough, as the other side mirrors them.
  for (std::uint32_t k = 0; k <= n; ++k) w[k] = gauss_box(static_cast<float>(k), s);
  const auto append = [&params](const std::vector<float>& values) {
    for (std::size_t i = 0; i < values.size(); i += 4) {
      Vec4 v{};
      for (std::size_t j = 0; j < 4 && i + j < values.size(); ++j) v[j] = values[i + j];
      params.push_back(v);
    }
  };
  append(w);

  // For n = 64 this is 139 / 4 * 4 = 136 floats, or 34 vectors. They follow the header and 17
  // vectors of weights, so the row starts at vector 18.
  const std::size_t padded = (2 * std::size_t{n} + 8 + 3) / 4 * 4;
  const std::size_t full = params.size();
  if (full + padded / 4 > kMaxParams) return params;
  std::vector<float> row(padded, 0.0f);
  // Mirrors w around j = n; n = 2 gives w2 w1 w0 w1 w2. The branch keeps the unsigned difference
  // from wrapping.
  for (std::size_t j = 0; j <= 2 * std::size_t{n}; ++j) row[j] = w[j >= n ? j - n : n - j];
  // Vector 0 is the header, so a start of 0 can mean that there is no row; blur_pass tests for
  // that.
  params[0][3] = static_cast<float>(full);
  append(row);
  return params;
}

Tex Frame::blur_pass(const Rect& r, std::uint32_t axis, const View& v, const std::vector<Vec4>& params) {
  const Vec4 head = params.empty() ? Vec4{} : params[0];
  const std::uint32_t op = op_number(axis == 0 ? Op::gaussian_x : Op::gaussian_y);
  const bool tiled =
      head[2] > 0.5f && whole(r.x) && whole(r.y) && head[3] > 0 && head[1] <= kBlurTiledMostTaps && context_.fuse();
  if (!tiled) return pass(r, op, {v}, params);

  View source = v;
  if (!on_grid(v)) {
    // Drawn first onto the grid, over what the taps along the axis reach.
    const double n = head[1];
    source = View::texture(pass(axis == 0 ? grow(r, n, 0) : grow(r, 0, n), op_number(Op::read), {v}), true);
  }
  const Tex target = texture_over(r);
  pass_into(target, TextureFormat::rgba16f, op, {source}, params);
  Pass& p = passes_.back();
  p.program = PassProgram::blur;
  p.axis = axis;
  return target;
}

Tex Frame::render_blur(const Node::Blur& blur, const Rect& d) {
  // A dry run learns every pass a frame may need, so it never takes a kept texture.
  if (blur.kept == nullptr || dry_run_) return blur_passes(blur, d);
  if (std::optional<Tex> held = kept_for(blur.kept, d)) return *held;
  const Tex made = blur_passes(blur, d);
  keep(blur.kept, d, made);
  return made;
}

std::optional<Tex> Frame::kept_for(const std::shared_ptr<BlurCell>& cell, const Rect& d) {
  // Blurs drawn earlier in this frame come first: keep only appends to this list and does not
  // write to the cell, so the cell alone would miss them.
  for (const auto& [drawn_cell, made] : kept_blurs_) {
    if (drawn_cell == cell && made.area == d) return made.texture;
  }
  return kept_texture(*cell, context_.number(), context_.generation(), d);
}

void Frame::keep(const std::shared_ptr<BlurCell>& cell, const Rect& d, const Tex& made) {
  kept_blurs_.emplace_back(cell, KeptBlur{context_.number(), context_.generation(), d, made});
}

Tex Frame::blur_passes(const Node::Blur& blur, const Rect& d) {
  const double sigma = blur.radius;
  const std::uint32_t b = blur_reduction(sigma);
  if (b == 1) {
    const std::uint32_t n = blur_taps(sigma);
    const double m = n + 1.0;
    const View source = view(blur.child, grow(d, m, m));
    const std::vector<Vec4> params = blur_params(sigma, n);
    // The first pass covers m extra rows above and below because the second reads them. Its width
    // is already final, as the second pass moves only along y.
    const Tex across = blur_pass(grow(d, 0, m), 0, source, params);
    return blur_pass(d, 1, View::texture(across, true), params);
  }

  // On the reduced grid: exactly the texels that bilinear reads at d's pixel centres touch.
  const double fb = b;
  // A bilinear read touches two neighbouring texels, hence the + 2 in the size. For x = 0, width
  // 64 and b = 2, rx is -1 and the width is 31 + 2 + 1 = 34, covering texels -1 to 32.
  const double rx = std::floor((d.x + 0.5) / fb - 0.5);
  const double ry = std::floor((d.y + 0.5) / fb - 0.5);
  const Rect reduced{rx, ry, std::floor((d.x + d.width - 0.5) / fb - 0.5) + 2 - rx,
                     std::floor((d.y + d.height - 0.5) / fb - 0.5) + 2 - ry};
  // The variance the halving's boxes already spread is taken off the grid's own.
  const double sigma_r = std::sqrt(sigma * sigma / (fb * fb) + 1 / (6 * fb * fb) - 1.0 / 3);
  // Sigma 16 with b = 2 gives sigma_r of about 7.98 and so 32 taps. The root's argument stays
  // positive, since a reduction above 1 implies sigma / b of at least 8.
  const std::uint32_t n = blur_taps(sigma_r);
  const double m = n + 1.0;

  Rect region = grow(reduced, m, m);
  const Rect& e = blur.child.extent();
  // Texels outside the child's extent need no drawing. The extent is rounded outwards to whole
  // reduced texels, so that no partly covered texel is lost.
  if (finite_nonempty(e)) {
    const double x0 = std::floor(e.x / fb);
    const double y0 = std::floor(e.y / fb);
    region = intersect(region, {x0, y0, std::ceil((e.x + e.width) / fb) - x0, std::ceil((e.y + e.height) / fb) - y0});
  }
  View source = View::clear();
  if (asks_for_pixels(region)) {
    const Rect canvas{region.x * fb, region.y * fb, region.width * fb, region.height * fb};
    Tex drawn;
    if (context_.fuse()) {
      drawn = texture_over(canvas);
      fused_into(drawn, TextureFormat::rgba16f, fuse(blur.child, canvas));
    } else {
      drawn = pass(canvas, op_number(Op::read), {view(blur.child, canvas)});
    }
    const std::uint32_t k = log2_of(b);
    // Placed at one unit per reduced texel with a whole origin, so the passes below count taps in
    // reduced texels and on_grid can accept it.
    source = View::texture(halved(drawn, k, k).placed(region.x, region.y, 1, 1), true);
  }
  const std::vector<Vec4> params = blur_params(sigma_r, n);
  const Tex across = blur_pass(grow(reduced, 0, m), 0, source, params);
  const Tex blurred = blur_pass(reduced, 1, View::texture(across, true), params);
  // Back in the units of d, where each texel spans fb units.
  return blurred.placed(reduced.x * fb, reduced.y * fb, fb, fb);
}

}  // namespace corvelin::image
