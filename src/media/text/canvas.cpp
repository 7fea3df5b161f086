#include "media/text/canvas.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "core/numeric/saturating.h"
#include "media/image/image.h"
#include "media/text/fonts/glyph_scaler.h"
#include "media/text/shadow_blur.h"
#include "media/text/typeset.h"

namespace corvelin::text {
namespace {

// A straight colour, its alpha already applied to the channels, for the blend.
struct Paint {
  float r = 0, g = 0, b = 0, a = 0;
  explicit Paint(const RGBA& c) : r(float(c.r * c.a)), g(float(c.g * c.a)), b(float(c.b * c.a)), a(float(c.a)) {}
  bool finite() const { return std::isfinite(r) && std::isfinite(g) && std::isfinite(b) && std::isfinite(a); }
};

// Source-over of the paint at coverage c.
inline void blend(float* px, const Paint& paint, float c) {
  const float k = c * paint.a;
  if (!(k > 0)) return;
  const float rest = 1 - k;
  px[0] = c * paint.r + rest * px[0];
  px[1] = c * paint.g + rest * px[1];
  px[2] = c * paint.b + rest * px[2];
  px[3] = k + rest * px[3];
}

constexpr float kByte = 1.0f / 255;

// A row of mask bytes blended into n pixels. With a finite paint of alpha above 0 a byte of 0 leaves its pixel
// exactly as it was (0 × paint + 1 × pixel): such bytes are skipped and the rest need no test of alpha.
void blend_span(float* __restrict px, const std::uint8_t* __restrict cover, std::size_t n, const Paint& paint,
                bool finite_paint) {
  if (!finite_paint || !(paint.a > 0)) {
    for (std::size_t i = 0; i < n; ++i)
      if (cover[i]) blend(px + i * 4, paint, cover[i] * kByte);
    return;
  }
  // One pixel's four channels as one vector: c × paint + (1 − c × alpha) × pixel.
  using Lanes = float __attribute__((vector_size(16)));
  const Lanes colour = {paint.r, paint.g, paint.b, paint.a};
  // Inside a glyph, full coverage of an opaque colour leaves the colour itself (1 × paint + 0 × pixel).
  const bool opaque = paint.a == 1 && 255 * kByte == 1.0f;
  for (std::size_t i = 0; i < n; ++i) {
    if (cover[i] == 0) continue;
    if (cover[i] == 255 && opaque) {
      std::memcpy(px + i * 4, &colour, sizeof colour);
      continue;
    }
    const float c = cover[i] * kByte;
    Lanes pixel;
    std::memcpy(&pixel, px + i * 4, sizeof pixel);
    pixel = c * colour + (1 - c * paint.a) * pixel;
    std::memcpy(px + i * 4, &pixel, sizeof pixel);
  }
}

std::uint8_t to_byte(float v) {
  const float clamped = v > 0 ? std::min(v, 1.0f) : 0.0f;  // NaN counts as 0
  // Halves away from zero as lround does: a float product plus 0.5 is exact in double, so the floor is too.
  return std::uint8_t(double(clamped * 255) + 0.5);
}

// A rounded rectangle in pixel space: four sides and four quarter circles as cubic curves.
std::vector<PathCommand> rounded_rect(double x, double y, double w, double h, double r) {
  constexpr double kappa = 0.5522847498307936;  // control distance of a quarter circle, per unit of radius
  const double k = r * kappa;
  const auto p = [](double px, double py) { return PathPoint{float(px), float(py)}; };
  const double right = x + w, bottom = y + h;
  return {
      PathCommand::move_to(p(x + r, y)),
      PathCommand::line_to(p(right - r, y)),
      PathCommand::cubic_to(p(right - r + k, y), p(right, y + r - k), p(right, y + r)),
      PathCommand::line_to(p(right, bottom - r)),
      PathCommand::cubic_to(p(right, bottom - r + k), p(right - r + k, bottom), p(right - r, bottom)),
      PathCommand::line_to(p(x + r, bottom)),
      PathCommand::cubic_to(p(x + r - k, bottom), p(x, bottom - r + k), p(x, bottom - r)),
      PathCommand::line_to(p(x, y + r)),
      PathCommand::cubic_to(p(x, y + r - k), p(x + r - k, y), p(x + r, y)),
      PathCommand::close(),
  };
}

}  // namespace

Canvas Canvas::create(std::uint32_t width, std::uint32_t height) {
  Canvas c;
  c.width = width;
  c.height = height;
  c.pixels.assign(std::size_t(width) * height * 4, 0.0f);
  return c;
}

void Canvas::draw_line(const TypesetLine& line, std::span<const Font* const> fonts, std::span<const RGBA> colors,
                       std::optional<double> stroke, double x, double y) {
  for (const auto& cluster : line.clusters) {
    if (cluster.font >= fonts.size() || !fonts[cluster.font]) {
      assert(!"a cluster's font must be in the list it was typeset with");
      return;
    }
  }
  const std::int64_t w = width, h = height;
  double pen = x + offset.x;
  const double baseline = y + offset.y;
  for (const auto& cluster : line.clusters) {
    const RGBA color = cluster.start < colors.size() ? colors[cluster.start] : RGBA{0, 0, 0, 1};
    if (color.a > 0) {
      const Paint paint(color);
      const bool exact = paint.finite();
      const Font& font = *fonts[cluster.font];
      for (const auto& glyph : cluster.glyphs) {
        const double gx = pen + glyph.x;
        const double gy = baseline + glyph.y;
        if (!std::isfinite(gx) || !std::isfinite(gy)) continue;  // nowhere to draw it
        const double floor_x = std::floor(gx);
        const double fraction = subpixel ? gx - floor_x : 0.0;
        const auto mask = view_glyph(font, glyph.id, fraction, stroke);
        if (!mask) continue;
        const std::int64_t left = saturating_add(saturating_cast<std::int64_t>(floor_x), mask->left);
        const std::int64_t top = saturating_sub(saturating_sub(h, saturating_floor<std::int64_t>(gy)), mask->top);
        const std::int64_t mw = mask->width, mh = mask->height;
        // The mask's rows and columns that land on the canvas.
        const std::int64_t i0 = std::clamp<std::int64_t>(saturating_sub(0, left), 0, mw);
        const std::int64_t i1 = std::clamp<std::int64_t>(saturating_sub(w, left), 0, mw);
        const std::int64_t j0 = std::clamp<std::int64_t>(saturating_sub(0, top), 0, mh);
        const std::int64_t j1 = std::clamp<std::int64_t>(saturating_sub(h, top), 0, mh);
        if (i0 >= i1 || j0 >= j1) continue;  // off the canvas, where left or top may have saturated
        for (std::int64_t j = j0; j < j1; ++j) {
          const std::uint8_t* cover = mask->rows + j * mask->pitch;
          float* row = pixels.data() + std::size_t(top + j) * width * 4;
          blend_span(row + (left + i0) * 4, cover + i0, std::size_t(i1 - i0), paint, exact);
        }
      }
    }
    pen += cluster.advance;
  }
}

void Canvas::fill_path(std::span<const PathCommand> commands, const RGBA& color,
                       std::optional<std::span<const float>> mask) {
  const std::size_t count = std::size_t(width) * height;
  if (mask && mask->size() != count) {
    assert(!"a fill mask has one value per canvas pixel");
    return;
  }
  const auto coverage = rasterise_path_within(commands, width, height);
  const Paint paint(color);
  for (std::uint32_t row = 0; row < coverage.height; ++row) {
    const std::uint8_t* cover = coverage.bytes.data() + std::size_t(row) * coverage.width;
    const std::size_t first = std::size_t(coverage.top + row) * width + coverage.left;
    for (std::uint32_t x = 0; x < coverage.width; ++x) {
      if (!cover[x]) continue;
      const float c = cover[x] * kByte;
      const std::size_t i = first + x;
      blend(pixels.data() + i * 4, paint, mask ? c * (*mask)[i] : c);
    }
  }
}

void Canvas::fill_rounded_rect(double x, double y, double w, double h, const RGBA& color, double radius) {
  if (!(w > 0) || !(h > 0)) return;
  const double r = std::isnan(radius) ? 0.0 : std::max(0.0, std::min({radius, w / 2, h / 2}));
  const auto path = rounded_rect(x + offset.x, double(height) - (y + h + offset.y), w, h, r);
  fill_path(path, color);
}

void Canvas::composite(const Canvas& source, const std::optional<Shadow>& shadow) {
  if (source.width != width || source.height != height || source.pixels.size() != pixels.size()) {
    assert(!"only canvases of one size are composited");
    return;
  }
  const std::size_t count = std::size_t(width) * height;
  if (shadow) {
    std::vector<float> plane(count);
    for (std::size_t i = 0; i < count; ++i) plane[i] = source.pixels[i * 4 + 3];
    blur_plane(plane, width, height, gaussian(shadow->blur / 2));

    // Whole columns right by round(dx); rows down by −dy, a fraction split between two rows.
    const std::int64_t w = width, h = height;
    const std::int64_t shift_x = std::clamp(round_half_away<std::int64_t>(shadow->dx), -w - 1, w + 1);
    const double down = -shadow->dy;
    const std::int64_t shift_y = std::clamp(saturating_floor<std::int64_t>(down), -h - 2, h + 1);
    const float f = std::isfinite(down) ? float(down - std::floor(down)) : 0.0f;
    const auto at = [&](std::int64_t row, std::int64_t col) -> float {
      return row >= 0 && row < h && col >= 0 && col < w ? plane[std::size_t(row * w + col)] : 0.0f;
    };
    const Paint paint(shadow->color);
    for (std::int64_t i = 0; i < h; ++i) {
      for (std::int64_t j = 0; j < w; ++j) {
        const std::int64_t col = j - shift_x;
        const float value = (1 - f) * at(i - shift_y, col) + (f > 0 ? f * at(i - shift_y - 1, col) : 0.0f);
        blend(pixels.data() + std::size_t(i * w + j) * 4, paint, value);
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const float* s = source.pixels.data() + i * 4;
    if (!(s[3] > 0)) continue;
    float* d = pixels.data() + i * 4;
    const float rest = 1 - s[3];
    for (int c = 0; c < 4; ++c) d[c] = s[c] + rest * d[c];
  }
}

Bitmap Canvas::make_image() const {
  Bitmap bitmap{std::vector<std::uint8_t>(pixels.size()), width, height};
  std::transform(pixels.begin(), pixels.end(), bitmap.data.begin(), to_byte);
  return bitmap;
}

std::uint64_t drawing_bytes(const image::Image& picture) {
  const Rect& extent = picture.extent();
  return saturating_cast<std::uint64_t>(extent.width * extent.height * 4);
}

image::Image Bitmap::image() const {
  if (data.size() != std::size_t(width) * height * 4) {
    assert(!"RGBA8 bitmap size");
    return image::Image();
  }
  return image::Image::source(image::SourcePixels{image::SourcePixels::Rgba8{data}}, width, height);
}

}  // namespace corvelin::text
