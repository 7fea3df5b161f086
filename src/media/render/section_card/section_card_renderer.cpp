/*
 * Paints section card frames on a float canvas, later steps over earlier ones: background, text
 * layer, cursor, bands. image() builds on draw() and keeps only frames at rest; draw() asks
 * layer() for the text, kept per content and size, which composite() then moves, scales and fades
 * for the frame. The wipes become one coverage value per pixel that scales background, text and
 * cursor but not the bands. Geometry has y upwards while canvas and bitmap rows run from the top,
 * so rows are flipped where the two meet. Each cache shares a mutex with its counter, and neither
 * mutex is held while drawing.
 */
#include "media/render/section_card/section_card_renderer.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/numeric/saturating.h"
#include "core/section_card/section_card_motion.h"
#include "core/section_card/section_card_props.h"
#include "media/render/section_card/card_shapes.h"
#include "media/render/section_card/section_card_layout.h"

namespace corvelin::section_card {

namespace {

// Frames above this many pixels are not drawn: their float canvas alone would take a gigabyte.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 26;

// A frame's size in whole pixels (halves away from zero); none under 2 or beyond what can be drawn.
std::optional<std::pair<std::uint32_t, std::uint32_t>> frame_size(double width, double height) {
  const auto w = round_half_away<std::int64_t>(width);
  const auto h = round_half_away<std::int64_t>(height);
  // Each side is bounded before the product is taken, so w * h is at most 2^52 and cannot
  // overflow.
  if (w < 2 || h < 2 || w > kMaxPixels || h > kMaxPixels || w * h > kMaxPixels) return std::nullopt;
  return std::pair{std::uint32_t(w), std::uint32_t(h)};
}

// Allocation failure becomes an empty result, so draw() reports a frame it has no memory for in
// the same way as one of an impossible size.
std::optional<text::Canvas> transparent_canvas(std::uint32_t w, std::uint32_t h) {
  try {
    auto canvas = text::Canvas::create(w, h);
    canvas.subpixel = true;
    return canvas;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const std::length_error&) {
    return std::nullopt;
  }
}

// A slanted edge of the motion in pixels, y upwards: x(y) = e + s × W × y / H.
struct Edge {
  double e = 0, s = 0, w = 0, h = 0;
  // The band's position is where the edge crosses half the height; e is its x at the bottom. With
  // position 0.5, slant 0.2 and width 100, the edge runs from x = 40 at the bottom through 50 to
  // 60 at the top.
  Edge(const SectionCardMotionBand& band, double width, double height)
      : e((band.position - band.slant / 2) * width), s(band.slant), w(width), h(height) {}
  double x(double y) const { return e + s * w * y / h; }
};

std::vector<float> entrance_mask(std::uint32_t w, std::uint32_t h, const Edge& edge) {
  const double W = w, H = h;
  // Covers everything left of the edge. The shape overshoots the frame by 4 pixels above and
  // below, with the edge continued along its own line, so that only the slanted side can leave
  // partial coverage inside the frame.
  return mask(w, h, {Point{-4 - W, -4}, Point{edge.x(-4), -4}, Point{edge.x(H + 4), H + 4}, Point{-4 - W, H + 4}});
}

std::vector<float> exit_mask(std::uint32_t w, std::uint32_t h, const Edge& edge) {
  const double W = w, H = h;
  // The mirror of entrance_mask: what lies right of the edge stays visible while the card is wiped
  // out.
  return mask(w, h,
              {Point{edge.x(-4), -4}, Point{2 * W + 4, -4}, Point{2 * W + 4, H + 4}, Point{edge.x(H + 4), H + 4}});
}

// The wipes' combined coverage; none when the card shows whole.
std::optional<std::vector<float>> wipe_mask(const SectionCardReveal& reveal, std::uint32_t w, std::uint32_t h) {
  std::optional<std::vector<float>> in, out;
  if (reveal.wipe_in) in = entrance_mask(w, h, Edge(*reveal.wipe_in, w, h));
  if (reveal.wipe_out) out = exit_mask(w, h, Edge(*reveal.wipe_out, w, h));
  if (in && out) {
    for (std::size_t i = 0; i < in->size(); ++i) (*in)[i] *= (*out)[i];
    return in;
  }
  // With neither wipe active, out is still empty and is what gets returned; callers read that as
  // full coverage.
  return in ? std::move(in) : std::move(out);
}

// Writes premultiplied colour without blending, so it must run first, on a canvas that is still
// transparent. Half coverage of an opaque colour with red 0.2 stores red 0.1 and alpha 0.5. A null
// coverage means 1 everywhere.
void fill_background(text::Canvas& canvas, const RGBA& c, const float* coverage) {
  float* px = canvas.pixels.data();
  const std::size_t n = std::size_t(canvas.width) * canvas.height;
  for (std::size_t i = 0; i < n; ++i) {
    const double m = coverage ? coverage[i] : 1.0;
    if (m <= 0 || m * c.a <= 0) continue;
    const double a = c.a * m;
    px[4 * i + 0] = float(c.r * a);
    px[4 * i + 1] = float(c.g * a);
    px[4 * i + 2] = float(c.b * a);
    px[4 * i + 3] = float(a);
  }
}

// The layer's text grows from 98 % to full size about the frame's centre and rises into place as it fades in.
struct ContentTransform {
  double k = 1, d = 0, o = 1, W = 0, H = 0;
  // The long factor is 1 - 0.98 in double arithmetic, so k is exactly 1 at cp = 1 and text at rest
  // is not resampled. Only the opacity is capped at 1; zoom and rise follow a cp beyond it. At cp
  // = 0.5 and width 160, k is 0.99, d is 2 pixels and o is 0.5.
  ContentTransform(double cp, double width, double height)
      : k(0.98 + 0.020000000000000018 * cp), d(0.025 * width * (1 - cp)), o(std::min(cp, 1.0)), W(width), H(height) {}
  double x(double x) const { return W / 2 + k * (x - W / 2); }
  double y(double y) const { return H / 2 + k * (y - H / 2) - d; }
};

// Walks the destination pixels that the moved ink can touch and maps each back into the bitmap,
// blending the four texels around that spot. The bitmap must have the canvas's size and the ink
// box must be present; composite_layer() and draw() see to that.
void composite(text::Canvas& canvas, const SectionCardRendererLayer& layer, const ContentTransform& t,
               const float* coverage) {
  const InkBox& ink = *layer.ink;
  const std::int64_t W = canvas.width, H = canvas.height;
  // Limits a bound to the canvas before it is used as an index; ink moved wholly outside gives an
  // empty range and the early return below.
  const auto clip = [](double v, std::int64_t hi) {
    return std::clamp<std::int64_t>(saturating_floor<std::int64_t>(v), 0, hi);
  };
  // Bilinear sampling lets a texel reach half a pixel beyond its own box, hence the 0.5; the 2 is
  // a margin on top. With k = 1 and x0 = 40, this gives floor(39.5) - 2 = 37.
  const std::int64_t i0 = clip(std::floor(t.x(double(ink.x0) - 0.5)) - 2, W);
  const std::int64_t i1 = clip(std::ceil(t.x(double(ink.x1) + 0.5)) + 2, W);
  // Rows count downwards, so the first row comes from the top of the ink, y1, and the last from
  // y0.
  const std::int64_t j0 = clip(std::floor(double(H) - t.y(double(ink.y1) + 0.5)) - 2, H);
  const std::int64_t j1 = clip(std::ceil(double(H) - t.y(double(ink.y0) - 0.5)) + 2, H);

  if (i0 >= i1 || j0 >= j1) return;

  const std::uint8_t* src = layer.bitmap.data.data();
  const std::int64_t bw = layer.bitmap.width, bh = layer.bitmap.height;
  const double half_w = double(W) / 2, half_h = double(H) / 2;
  // The source column and its weight depend on the destination column only.
  std::vector<std::int64_t> xs(std::size_t(i1 - i0));
  std::vector<double> fxs(xs.size());
  for (std::int64_t i = i0; i < i1; ++i) {
    // Inverse of ContentTransform::x at the pixel's centre; the final 0.5 turns a position into a
    // texel index. With k = 1, sx equals i and the fraction is 0, so the texel is taken unchanged.
    const double sx = half_w + ((double(i) + 0.5) - half_w) / t.k - 0.5;
    const double fx0 = std::floor(sx);
    xs[std::size_t(i - i0)] = std::int64_t(fx0);
    fxs[std::size_t(i - i0)] = sx - fx0;
  }
  // Texel row y (upwards) as bytes, none outside the bitmap.
  const auto texel_row = [&](std::int64_t y) -> const std::uint8_t* {
    return y < 0 || y >= bh ? nullptr : src + 4 * (bh - 1 - y) * bw;
  };
  // Columns whose four texels all lie inside the bitmap (xs grows with i).
  std::size_t inner_begin = 0, inner_end = xs.size();
  while (inner_begin < xs.size() && xs[inner_begin] < 0) ++inner_begin;
  while (inner_end > inner_begin && xs[inner_end - 1] + 1 >= bw) --inner_end;

  constexpr double inv = 1.0 / 255.0;
  float* px = canvas.pixels.data();
  static constexpr std::uint8_t kClear[4] = {0, 0, 0, 0};
  // Bilinear sample laid over the canvas pixel. The texels are premultiplied, so one factor of
  // opacity, coverage and 1/255 scales colour and alpha alike.
  const auto blend = [&](std::size_t at, double fx, double fy, const std::uint8_t* t00, const std::uint8_t* t10,
                         const std::uint8_t* t01, const std::uint8_t* t11) {
    // Most of a text layer is empty: test alpha before anything else.
    if (!(t00[3] | t10[3] | t01[3] | t11[3])) return;
    const double q = coverage ? t.o * coverage[at] : t.o;
    if (q <= 0) return;
    const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
    // The sampled channels in bytes; the division by 255 joins the coverage.
    double s[4];
    for (int c = 0; c < 4; ++c) s[c] = w00 * t00[c] + w10 * t10[c] + w01 * t01[c] + w11 * t11[c];
    const double qs = q * inv;
    const double a = qs * s[3];
    if (a <= 0) return;
    float* d = px + 4 * at;
    // Source over destination in premultiplied form: what is already there keeps the share 1 - a.
    for (int c = 0; c < 3; ++c) d[c] = float(qs * s[c] + (1 - a) * d[c]);
    d[3] = float(a + (1 - a) * d[3]);
  };
  for (std::int64_t j = j0; j < j1; ++j) {
    // Undoes the rise and then the zoom for the row's centre, measured upwards. With H = 90, k =
    // 0.99, d = 2 and j = 44, the centre is at 45.5 and sy is about 47.025: texel rows 47 and 48
    // with fy about 0.025.
    const double sy = half_h + ((double(H) - double(j) - 0.5) - (half_h - t.d)) / t.k - 0.5;
    const double fy0 = std::floor(sy);
    const double fy = sy - fy0;
    const std::uint8_t* lower = texel_row(std::int64_t(fy0));
    const std::uint8_t* upper = texel_row(std::int64_t(fy0) + 1);
    if (!lower && !upper) continue;
    const std::size_t row = std::size_t(j * W + i0);
    // Texels outside the bitmap are transparent.
    const auto texel = [&](const std::uint8_t* texel_row_bytes, std::int64_t x) {
      return texel_row_bytes && x >= 0 && x < bw ? texel_row_bytes + 4 * x : kClear;
    };
    const auto edge = [&](std::size_t n) {
      const std::int64_t x0 = xs[n];
      blend(row + n, fxs[n], fy, texel(lower, x0), texel(lower, x0 + 1), texel(upper, x0), texel(upper, x0 + 1));
    };
    // With one texel row missing there is no pointer to step along, so the whole row goes through
    // the checked path.
    if (!lower || !upper) {
      for (std::size_t n = 0; n < xs.size(); ++n) edge(n);
      continue;
    }
    for (std::size_t n = 0; n < inner_begin; ++n) edge(n);
    // Here both columns and both rows are known to lie inside the bitmap, so texels are read
    // without the bounds test; the next column is 4 bytes on.
    for (std::size_t n = inner_begin; n < inner_end; ++n) {
      const std::uint8_t* l = lower + 4 * xs[n];
      const std::uint8_t* u = upper + 4 * xs[n];
      blend(row + n, fxs[n], fy, l, l + 4, u, u + 4);
    }
    for (std::size_t n = inner_end; n < xs.size(); ++n) edge(n);
  }
}

// Looks at all four channels, not just alpha. Rows are scanned from the top and turned into upward
// coordinates at the end: with H = 90, ink in rows 10 to 19 gives y0 = 70 and y1 = 80.
std::optional<InkBox> ink_box(const text::Bitmap& bitmap) {
  const std::int64_t W = bitmap.width, H = bitmap.height;
  std::int64_t x0 = W, x1 = -1, first = -1, last = -1;
  for (std::int64_t row = 0; row < H; ++row) {
    const std::uint8_t* p = bitmap.data.data() + 4 * row * W;
    bool any = false;
    for (std::int64_t x = 0; x < W; ++x) {
      if (p[4 * x] | p[4 * x + 1] | p[4 * x + 2] | p[4 * x + 3]) {
        any = true;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
      }
    }
    if (!any) continue;
    if (first < 0) first = row;
    last = row;
  }
  if (first < 0) return std::nullopt;
  return InkBox{x0, x1 + 1, H - (last + 1), H - first};
}

const RGBA& band_colour(const SectionCardColors& colors, int index) {
  switch (index) {
    case 1: return colors.band2;
    case 2: return colors.band3;
    default: return colors.accent;
  }
}

// The flag is the cursor's lit state for pictures at rest and false for layers, which hold no
// cursor. The text covers the props as a whole, so changing a band colour also leads to a new
// layer.
std::string cache_key(const SectionCardProps& props, std::int64_t width, std::int64_t height, bool flag) {
  return fmt::format("{}|{}|{}|{}", debug_text(props), width, height, flag);
}

}  // namespace

void composite_layer(text::Canvas& canvas, const SectionCardRendererLayer& layer, double content_progress,
                     std::span<const float> coverage) {
  const std::size_t pixels = std::size_t(canvas.width) * canvas.height;
  // composite() indexes raw pointers without checks, so a layer or coverage of another size is
  // ignored here and the canvas stays as it was.
  if (!layer.ink || layer.bitmap.width != canvas.width || layer.bitmap.height != canvas.height ||
      layer.bitmap.data.size() != pixels * 4 || (!coverage.empty() && coverage.size() != pixels))
    return;
  composite(canvas, layer, ContentTransform(content_progress, canvas.width, canvas.height),
            coverage.empty() ? nullptr : coverage.data());
}

SectionCardRenderer& SectionCardRenderer::shared() {
  static SectionCardRenderer renderer;
  return renderer;
}

std::uint64_t SectionCardRenderer::layers_built() const {
  std::lock_guard lock(layers_mutex_);
  return layers_built_;
}

std::uint64_t SectionCardRenderer::images_drawn() const {
  std::lock_guard lock(images_mutex_);
  return images_drawn_;
}

// The two locks are taken one after the other, never nested, so no lock order is needed; under
// concurrent drawing the sum may combine two moments.
std::uint64_t SectionCardRenderer::bytes_held() const {
  std::uint64_t layers = 0;
  {
    std::lock_guard lock(layers_mutex_);
    layers = layers_.bytes();
  }
  std::lock_guard lock(images_mutex_);
  return layers + images_.bytes();
}

std::shared_ptr<const SectionCardRendererLayer> SectionCardRenderer::layer(const SectionCardProps& props,
                                                                           std::uint32_t width, std::uint32_t height) {
  const auto key = cache_key(props, width, height, false);
  {
    std::lock_guard lock(layers_mutex_);
    // The pointer leads into the cache, so the shared_ptr is copied while the lock is still held.
    if (const auto* hit = layers_.find(key)) return *hit;
  }
  // Drawn without the lock so that other cards need not wait; two threads missing the same key
  // both draw it and both count.
  auto layer = std::make_shared<SectionCardRendererLayer>();
  const auto layout = SectionCardLayout::create(props, width, height);
  auto canvas = text::Canvas::create(width, height);
  canvas.subpixel = true;
  layout.draw(canvas);
  layer->bitmap = canvas.make_image();
  if (layout.cursor) {
    const Rect& c = *layout.cursor;
    // Turns the layout's top-based y into the distance of the cursor's lower side from the bottom:
    // height 90, y 20 and cursor height 10 give 60.
    layer->cursor = Rect{c.x, double(height) - (c.y + c.height), c.width, c.height};
  }
  layer->ink = ink_box(layer->bitmap);
  std::lock_guard lock(layers_mutex_);
  layers_.set(key, layer);
  ++layers_built_;
  return layer;
}

std::optional<text::Bitmap> SectionCardRenderer::draw(const SectionCardProps& props, const SectionCardMotion& motion,
                                                      double width, double height, double t) {
  const auto size = frame_size(width, height);
  if (!size) return std::nullopt;
  const auto [w, h] = *size;
  auto made = transparent_canvas(w, h);
  if (!made) return std::nullopt;
  text::Canvas& canvas = *made;
  const double W = w, H = h;

  const auto reveal = motion.reveal(t);
  if (!reveal.outside) {
    const auto wipe = wipe_mask(reveal, w, h);
    // Points into wipe, which must live as long as the painting that uses it.
    const float* coverage = wipe ? wipe->data() : nullptr;
    fill_background(canvas, props.colors.background, coverage);

    const double cp = motion.content_progress(t);
    // Before the text starts to come in, no layer is looked up or built.
    if (cp > 0) {
      const auto shared_layer = layer(props, w, h);
      const SectionCardRendererLayer& text_layer = *shared_layer;
      const ContentTransform move(cp, W, H);
      if (text_layer.ink) composite(canvas, text_layer, move, coverage);
      // The cursor is filled as a path for each frame instead of being part of the layer, so
      // blinking does not need a second layer. It takes the same transform, opacity and wipe as
      // the text.
      if (props.cursor && text_layer.cursor && SectionCardMotion::cursor_lit(motion.duration, t)) {
        const Rect& c = *text_layer.cursor;
        const auto at = [&move](double x, double y) { return Point{move.x(x), move.y(y)}; };
        const auto path = polygon(
            H, {at(c.x, c.y), at(c.x + c.width, c.y), at(c.x + c.width, c.y + c.height), at(c.x, c.y + c.height)});
        RGBA colour = props.colors.accent;
        colour.a *= move.o;
        if (coverage)
          canvas.fill_path(path, colour, std::span<const float>(*wipe));
        else
          canvas.fill_path(path, colour);
      }
    }
  }

  for (const auto& band : motion.bands(t)) {
    const Edge edge(band.band, W, H);
    const double reach = 0.46 * W;
    // Both slanted sides are the same edge, the right one shifted by reach: 73.6 pixels on a frame
    // 160 wide. The fill takes no coverage, so the wipes do not cut the bands.
    const auto path = polygon(H, {Point{edge.x(-4), -4}, Point{edge.x(-4) + reach, -4},
                                  Point{edge.x(H + 4) + reach, H + 4}, Point{edge.x(H + 4), H + 4}});
    canvas.fill_path(path, band_colour(props.colors, band.index));
  }
  return canvas.make_image();
}

std::optional<image::Image> SectionCardRenderer::image(const SectionCardProps& props, double width, double height,
                                                       double t, double length) {
  // Written as negated comparisons so that NaN is refused too, and placed before the division by
  // width. This is stricter than draw(): 1.99 gives nothing here although it would round to 2.
  if (!(width >= 2) || !(height >= 2)) return std::nullopt;
  const auto motion = SectionCardMotion::create(length, height / width);
  const auto reveal = motion.reveal(t);
  const bool at_rest = !reveal.outside && !reveal.wipe_in && !reveal.wipe_out && motion.bands(t).empty() &&
                       motion.content_progress(t) >= 1;
  const auto picture = [&]() -> std::optional<image::Image> {
    const auto frame = draw(props, motion, width, height, t);
    if (!frame) return std::nullopt;
    return frame->image();
  };
  if (!at_rest) return picture();

  // At rest the cursor is the one thing that still changes, so its state goes into the key; a card
  // without a cursor has a single picture.
  const bool lit = props.cursor && SectionCardMotion::cursor_lit(motion.duration, t);
  // Same rounding as frame_size(), so sizes that draw the same pixels share an entry: 160.2 and
  // 160 both give 160.
  const auto key = cache_key(props, round_half_away<std::int64_t>(width), round_half_away<std::int64_t>(height), lit);
  {
    std::lock_guard lock(images_mutex_);
    // A hit may itself be an empty optional, a remembered failure to draw, which is returned
    // without trying again.
    if (const auto* hit = images_.find(key)) return *hit;
  }
  auto result = picture();
  std::lock_guard lock(images_mutex_);
  images_.set(key, result);
  ++images_drawn_;
  return result;
}

}  // namespace corvelin::section_card
