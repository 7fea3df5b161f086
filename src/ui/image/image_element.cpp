/*
 * Fits pictures into boxes, draws them, and lays out the element that shows them. Drawing goes
 * from the fitted bounds to whole device pixels, takes pixels of exactly that size (the picture's
 * own or a scaled copy from the shared cache) and blends the visible part, row by row when corners
 * are rounded. For a picture given by path, layout just looks in the cache, while painting asks
 * for the picture and so starts the decoding; such a picture has no natural size until a later
 * layout finds it loaded.
 */
#include "ui/image/image_element.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/core/app.h"
#include "ui/elements/paint_styled.h"
#include "ui/image/image_cache.h"
#include "ui/paint/blend.h"
#include "ui/paint/painter.h"
#include "ui/paint/quad.h"
#include "ui/window/window.h"

namespace corvelin::ui {
namespace {

// Scaled copies larger than this many pixels are not made.
constexpr double kMaxScaledPixels = 64.0 * 1024 * 1024;

}  // namespace

Bounds fitted(const Bounds& box, Size<float> picture, ObjectFit fit) {
  // The negated comparisons also catch NaN, and keep a zero side from being divided by.
  if (fit == ObjectFit::fill || !(picture.width > 0) || !(picture.height > 0)) return box;
  const float across = box.size.width / picture.width;
  const float down = box.size.height / picture.height;
  // For a 10 × 20 picture in a 40 × 20 box, `across` is 4 and `down` is 1: contain draws it 10 ×
  // 20, cover 40 × 80 with 30 cut off above and below.
  const float scale = fit == ObjectFit::contain ? std::min(across, down) : std::max(across, down);
  const Size<float> size{picture.width * scale, picture.height * scale};
  return Bounds{{box.origin.x + (box.size.width - size.width) / 2, box.origin.y + (box.size.height - size.height) / 2},
                size};
}

void paint_image(Painter& painter, const SharedImage& image, const Bounds& bounds, ObjectFit fit,
                 const Corners<float>& radii) {
  if (!image || !(painter.opacity() > 0)) return;
  const float scale = painter.scale();
  const Bounds placed = fitted(bounds, {static_cast<float>(image->width()), static_cast<float>(image->height())}, fit);
  const PixelRect at = snap_to_pixels(placed, scale);
  // The limit counts the whole placed picture, also what the box cuts off; the product is taken in
  // double because two int sides could overflow.
  if (at.empty() || static_cast<double>(at.width()) * at.height() > kMaxScaledPixels) return;
  // What shows: the picture cut by the box (a covering picture overflows it).
  const Bounds shown{{std::max(placed.origin.x, bounds.origin.x), std::max(placed.origin.y, bounds.origin.y)},
                     {std::min(placed.right(), bounds.right()) - std::max(placed.origin.x, bounds.origin.x),
                      std::min(placed.bottom(), bounds.bottom()) - std::max(placed.origin.y, bounds.origin.y)}};
  const auto shape = QuadShape::snap(shown, radii, {}, scale);
  if (!shape) return;
  // Staying inside `at` keeps the row and column offsets below within the source pixels.
  const PixelRect area = shape->pixels().intersect(at).intersect(painter.clip_pixels());
  if (area.empty()) return;

  const std::uint32_t* pixels = nullptr;
  int stride = 0;
  // Declared out here so the copy outlives the branch: `pixels` points into it until the last row
  // is blended, even if the cache lets it go.
  std::shared_ptr<const ScaledImage> copy;
  if (at.width() == image->width() && at.height() == image->height()) {
    pixels = image->pixels().data();
    stride = image->width();
  } else {
    copy = ImageCache::shared().scaled(image, at.width(), at.height());
    if (!copy) return;
    pixels = copy->pixels.data();
    stride = copy->width;
  }
  if (painter.hidden(area)) return;
  const std::uint32_t alpha = blend::to_byte(painter.opacity());
  const PixelTarget& target = painter.target();
  if (!shape->rounded()) return blend::pixels_rect(target, area, at, pixels, stride, alpha);
  const OutlineCoverage outline(*shape);
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(area.width()));
  for (int y = area.y0; y < area.y1; ++y) {
    outline.row(y, area.x0, area.x1, coverage.data());
    // Skips the rows and columns cut off: with `at.x0` at -14 and `area.x0` at 0, reading starts
    // at column 14.
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y - at.y0) * stride + (area.x0 - at.x0);
    blend::pixels_span(target.row(y) + area.x0, row, area.width(), alpha, coverage.data());
  }
}

SharedImage Img::known_image() const {
  if (const auto* image = std::get_if<SharedImage>(&source_)) return *image;
  const auto entry = ImageCache::shared().find(std::get<std::string>(source_));
  return entry ? entry->image : nullptr;
}

NodeId Img::request_layout(ElementContext& cx, NodeId parent) {
  const InputLayoutScope input(cx, id_, group_, states_.get(), interactivity_, style_);
  const ElementContext::Scope scope(cx, id_, style_.text);
  node_ = cx.tree().add_node(parent, style_, this);
  return node_;
}

// Keeps the aspect when one side is given: a 24 × 12 picture at width 48 becomes 48 × 24. With no
// picture known yet, a side that is not given is 0.
Size<float> Img::measure(KnownSize known, Size<AvailableSpace>) {
  const SharedImage image = known_image();
  const float width = image ? static_cast<float>(image->width()) : 0;
  const float height = image ? static_cast<float>(image->height()) : 0;
  if (known.width && !known.height && width > 0) return {*known.width, *known.width * height / width};
  if (known.height && !known.width && height > 0) return {*known.height * width / height, *known.height};
  return {known.width.value_or(width), known.height.value_or(height)};
}

void Img::prepaint(PrepaintContext& cx) {
  if (!cx.tree().shown(node_)) return;
  const InputPrepaintScope input(cx, node_, style_, interactivity_.get());
}

void Img::paint(PaintContext& cx) {
  const InputPaintScope input(cx, node_, *this, interactivity_.get());
  paint_styled(cx, node_, style_, [&](const Bounds&) {
    SharedImage image;
    if (const auto* shared = std::get_if<SharedImage>(&source_)) {
      image = *shared;
    } else if (Window* window = cx.window()) {
      // Asking in each paint also marks the picture as recently used for the cache's budget. The
      // window is the waiter key, so repeated frames while decoding leave one callback per window.
      image = ImageCache::shared()
                  .request(std::get<std::string>(source_), &window->app().dispatcher(), window, window->refresher())
                  .image;
    } else {
      // Drawn into an image, with no window to draw again later: decoded now.
      image = ImageCache::shared().request(std::get<std::string>(source_)).image;
    }
    paint_image(cx.painter(), image, cx.tree().content_bounds(node_), fit_, style_.corner_radii);
  });
}

}  // namespace corvelin::ui
