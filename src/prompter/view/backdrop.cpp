/*
 * Draws a video picture behind the stage and mixes the two. backdrop_picture wraps or converts a
 * surface into a pixel buffer, backdrop_layer paints that buffer over a plain background, scaled
 * by aspect_fill, and over_backdrop puts the stage on top. In normal mode the stage is an ordinary
 * child element; in the other modes it is rendered to an image and combined pixel by pixel with
 * what the target already holds, through blend_pixel and blend_channel.
 */
#include "prompter/view/backdrop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "ui/elements/canvas.h"
#include "ui/elements/styled_element.h"
#include "ui/paint/bitmap.h"
#include "ui/paint/painter.h"
#include "ui/window/render_image.h"

namespace corvelin::prompter {
namespace {

namespace pv = prompter_video;

// Owns the stretched planes for as long as the pixel buffer that points into them.
struct Expanded {
  std::vector<std::uint8_t> luma;
  std::vector<std::uint8_t> chroma;
};

// Video-range levels stretched to full range: luma from 16 over 219 steps, chroma around 128 over 224.
std::array<std::uint8_t, 256> stretch_table(double from, double span) {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    // Luma 126 gives 110 * 255 / 219 = 128.08, so 128. Chroma is centred on 128 and gets that
    // offset back: 240 gives 127.5 + 128 = 255.5, which rounds to 256 and needs the clamp to fit a
    // byte.
    const double v = std::round((i - from) * 255.0 / span + (from == 128 ? 128 : 0));
    table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
  }
  return table;
}

}  // namespace

ui::SharedPixelBuffer backdrop_picture(const pv::Surface& surface) {
  if (surface.empty()) return nullptr;
  const pv::SurfaceLayout& layout = surface.layout();
  const int w = static_cast<int>(layout.width);
  const int h = static_cast<int>(layout.height);
  if (layout.format == pv::kFormatBgra || layout.format == pv::kFormat420f) {
    // These formats are passed on without copying pixels. The planes point into the surface's
    // memory, so a copy of the surface goes along as the buffer's owner.
    auto owner = std::make_shared<const pv::Surface>(surface);
    std::vector<ui::PixelPlane> planes;
    for (std::size_t p = 0; p < layout.planes.size(); ++p) {
      planes.push_back(
          ui::PixelPlane{surface.plane_base(p), static_cast<std::ptrdiff_t>(layout.planes[p].bytes_per_row)});
    }
    const std::uint32_t format = layout.format == pv::kFormatBgra ? ui::kPixelFormatBgra : ui::kPixelFormatYCbCr420Full;
    return std::make_shared<const ui::PixelBuffer>(format, w, h, std::move(planes), std::move(owner));
  }
  if (layout.format != pv::kFormat420v) return nullptr;
  // Video range (luma 16..235, chroma 16..240 around 128) stretched to full range.
  static const std::array<std::uint8_t, 256> luma_table = stretch_table(16, 219);
  // Function-local statics, so each table is computed once, on the first video-range picture.
  static const std::array<std::uint8_t, 256> chroma_table = stretch_table(128, 224);
  auto expanded = std::make_shared<Expanded>();
  const pv::PlaneLayout& y = layout.planes[0];
  const pv::PlaneLayout& c = layout.planes[1];
  // Sized by row stride, not by width: row padding goes through the table too, and the strides can
  // be passed on unchanged.
  expanded->luma.resize(std::size_t{y.bytes_per_row} * y.height);
  expanded->chroma.resize(std::size_t{c.bytes_per_row} * c.height);
  const std::uint8_t* luma = surface.plane_base(0);
  const std::uint8_t* chroma = surface.plane_base(1);
  for (std::size_t i = 0; i < expanded->luma.size(); ++i) expanded->luma[i] = luma_table[luma[i]];
  for (std::size_t i = 0; i < expanded->chroma.size(); ++i) expanded->chroma[i] = chroma_table[chroma[i]];
  // The planes point at the vectors' storage, so the vectors must not be resized from here on.
  std::vector<ui::PixelPlane> planes{{expanded->luma.data(), static_cast<std::ptrdiff_t>(y.bytes_per_row)},
                                     {expanded->chroma.data(), static_cast<std::ptrdiff_t>(c.bytes_per_row)}};
  return std::make_shared<const ui::PixelBuffer>(ui::kPixelFormatYCbCr420Full, w, h, std::move(planes),
                                                 std::shared_ptr<const void>(expanded));
}

ui::Bounds aspect_fill(float picture_width, float picture_height, const ui::Bounds& bounds) {
  // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
  if (!(picture_width > 0) || !(picture_height > 0)) return bounds;
  // The larger ratio covers the bounds and lets the other axis run over. A 1920x1080 picture in
  // 800x600 has ratios 0.417 and 0.556; 0.556 gives about 1067x600, starting 133 to the left of
  // the bounds.
  const float scale = std::max(bounds.size.width / picture_width, bounds.size.height / picture_height);
  const float w = picture_width * scale;
  const float h = picture_height * scale;
  return ui::Bounds{{bounds.origin.x + (bounds.size.width - w) / 2, bounds.origin.y + (bounds.size.height - h) / 2},
                    {w, h}};
}

ui::AnyElement backdrop_layer(ui::SharedPixelBuffer picture, double opacity, std::uint32_t background) {
  ui::Div layer = ui::div().absolute().inset(0).overflow_hidden().bg(ui::rgb(background));
  if (picture) {
    // An infinite or NaN opacity becomes fully opaque, since clamp would let NaN through.
    const float alpha = static_cast<float>(std::clamp(std::isfinite(opacity) ? opacity : 1.0, 0.0, 1.0));
    // The picture is captured by value, so its pixels stay alive until the canvas paints. The clip
    // cuts off what aspect_fill lets run past the bounds.
    layer.child(ui::canvas([picture, alpha](const ui::Bounds& b, ui::PaintContext& cx) {
                  ui::Painter& painter = cx.painter();
                  painter.push_clip(b);
                  painter.push_opacity(alpha);
                  ui::paint_surface(
                      painter, *picture,
                      aspect_fill(static_cast<float>(picture->width()), static_cast<float>(picture->height()), b));
                  painter.pop_opacity();
                  painter.pop_clip();
                })
                    .absolute()
                    .inset(0));
  }
  return ui::AnyElement(std::move(layer));
}

double blend_channel(OverlayBlendMode mode, double cb, double cs) {
  switch (mode) {
    case OverlayBlendMode::normal: return cs;
    case OverlayBlendMode::multiply: return cb * cs;
    case OverlayBlendMode::screen: return cb + cs - cb * cs;
    case OverlayBlendMode::overlay:
      // Hard light with the layers swapped.
      return cb <= 0.5 ? 2 * cb * cs : 1 - 2 * (1 - cb) * (1 - cs);
    case OverlayBlendMode::softLight: {
      if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
      // The two curves meet at cb = 0.25, where both give 0.5, so there is no visible step.
      const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
      return cb + (2 * cs - 1) * (d - cb);
    }
  }
  return cs;
}

// Takes a premultiplied source with alpha in the top byte and treats the backdrop as opaque; the
// result is opaque as well. In screen mode, source 0x80808080 over a channel of 64 gives as =
// 0.502 and cs = 1, so co = 0.498 * 0.251 + 0.502 = 0.627, or 160.
std::uint32_t blend_pixel(OverlayBlendMode mode, std::uint32_t backdrop, std::uint32_t source) {
  const std::uint32_t alpha_byte = source >> 24;
  // Returning here also keeps the division by as below away from zero.
  if (alpha_byte == 0) return backdrop | 0xFF000000u;
  const double as = alpha_byte / 255.0;
  std::uint32_t out = 0xFF000000u;
  for (const int shift : {16, 8, 0}) {
    const double cb = ((backdrop >> shift) & 0xFF) / 255.0;
    // Undoes the premultiplication; the cap covers a colour byte larger than its alpha.
    const double cs = std::min(((source >> shift) & 0xFF) / 255.0 / as, 1.0);
    const double co = (1 - as) * cb + as * blend_channel(mode, cb, cs);
    out |= static_cast<std::uint32_t>(std::clamp(std::round(co * 255.0), 0.0, 255.0)) << shift;
  }
  return out;
}

ui::AnyElement over_backdrop(const std::function<ui::AnyElement()>& stage, ui::SharedPixelBuffer picture,
                             double opacity, std::uint32_t background, OverlayBlendMode blend, WheelListener on_wheel,
                             const std::function<ui::AnyElement()>& input) {
  ui::Div root = ui::div().size_full().relative().child(backdrop_layer(std::move(picture), opacity, background));
  // In normal mode on_wheel and input go unused, because the stage itself is in the element tree.
  if (blend == OverlayBlendMode::normal) return ui::AnyElement(std::move(root).child(stage()));
  // Otherwise the stage is only a painted image, so wheel events are taken by the root.
  if (on_wheel) root.on_scroll_wheel(std::move(on_wheel));
  // Has to come after the backdrop child: it reads the target's pixels as the backdrop and
  // overwrites them in place.
  root.child(ui::canvas([stage, blend](const ui::Bounds& b, ui::PaintContext& cx) {
               ui::Painter& painter = cx.painter();
               const ui::PixelRect area = ui::snap_to_pixels(b, painter.scale());
               // Limits the writes to the visible part, while area stays the origin for reading
               // the image. With area starting at row 10 and the clip at row 30, the first row
               // read is 20.
               const ui::PixelRect reach = area.intersect(painter.clip_pixels());
               if (reach.empty()) return;
               const ui::Bitmap layer = ui::render_to_image(stage, b.size, painter.scale());
               const ui::PixelTarget& target = painter.target();
               for (int y = reach.y0; y < reach.y1; ++y) {
                 const int ly = y - area.y0;
                 // The rendered image may differ in size from the snapped area, so each row and
                 // column is checked before it is read.
                 if (ly < 0 || ly >= layer.height) continue;
                 std::uint32_t* row = target.row(y);
                 for (int x = reach.x0; x < reach.x1; ++x) {
                   const int lx = x - area.x0;
                   if (lx < 0 || lx >= layer.width) continue;
                   row[x] = blend_pixel(blend, row[x], layer.at(lx, ly));
                 }
               }
             })
                 .absolute()
                 .inset(0));
  // The picture takes no press: what of the stage does lies over it, drawing nothing.
  if (input) root.child(ui::div().absolute().inset(0).child(input()));
  return ui::AnyElement(std::move(root));
}

}  // namespace corvelin::prompter
