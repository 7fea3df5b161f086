/*
 * Draws SVG icons in a single colour: a picture is rasterised at the device-pixel size of its box,
 * only its alpha is kept as a coverage mask, and the mask is then filled with the colour. One
 * cache shared by the whole process holds the masks by source, path and size, so a new colour or
 * opacity reuses a mask while a new size makes another. The element takes its colour from the text
 * style during layout and paints with it later, so layout has to come first.
 */
#include "ui/image/svg_icon.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "ui/core/log.h"
#include "ui/elements/paint_styled.h"
#include "ui/image/asset_source.h"
#include "ui/paint/blend.h"
#include "ui/paint/painter.h"

namespace corvelin::ui {
namespace {

// Masks larger than this many pixels a side are not made.
constexpr int kMaxSide = 4096;
// Past this many masks every one is dropped and made again as needed.
constexpr std::size_t kMaxMasks = 4096;

struct Mask {
  int width = 0;
  int height = 0;
  int stride = 0;                      // rounded up to whole groups of four, padded with 0
  std::vector<std::uint8_t> coverage;  // empty: nothing to draw
};

class IconCache {
 public:
  // The lock is held while rasterising too, so threads asking for the same mask make it once. A
  // failed picture is stored as an empty mask and is not loaded again while that entry stays.
  std::shared_ptr<const Mask> mask(const std::string_view path, int width, int height) {
    const std::shared_ptr<const AssetSource> source = asset_source();
    std::lock_guard hold(lock_);
    Key key{source.get(), std::string(path), width, height};
    if (const auto found = masks_.find(key); found != masks_.end()) return found->second;
    // Masks already handed out live on through their callers' shared pointers. The failed paths
    // stay, so making the masks again does not repeat their log lines.
    if (masks_.size() >= kMaxMasks) masks_.clear();
    auto made = std::make_shared<const Mask>(rasterise(source.get(), path, width, height));
    masks_.emplace(std::move(key), made);
    return made;
  }

  void clear() {
    std::lock_guard hold(lock_);
    masks_.clear();
    failed_.clear();
  }

 private:
  using Key = std::tuple<const AssetSource*, std::string, int, int>;

  // Runs with lock_ held, which also guards the set that fail() writes to.
  Mask rasterise(const AssetSource* source, std::string_view path, int width, int height) {
    const std::optional<std::string> bytes = source != nullptr ? source->load(path) : std::nullopt;
    if (!bytes) {
      fail(path, "the application has no such file");
      return {};
    }
    QSvgRenderer renderer(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
    if (!renderer.isValid()) {
      fail(path, "it is not an SVG picture that can be read");
      return {};
    }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show up as coverage wherever the
    // picture draws nothing.
    image.fill(0);
    {
      // The inner scope ends the painter before the pixels are read.
      QPainter painter(&image);
      renderer.render(&painter, QRectF(0, 0, width, height));
    }
    // A width of 5 gives a stride of (5 + 3) / 4 * 4 = 8, leaving three zero bytes after each row.
    Mask mask{width, height, (width + 3) / 4 * 4, {}};
    mask.coverage.assign(static_cast<std::size_t>(mask.stride) * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      std::uint8_t* out = mask.coverage.data() + static_cast<std::ptrdiff_t>(y) * mask.stride;
      // Alpha is the top byte, so 0x80400000 becomes a coverage of 0x80 and the picture's own
      // colours are dropped.
      for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    return mask;
  }

  void fail(std::string_view path, std::string_view why) {
    if (!failed_.emplace(path).second) return;
    log_line(LogLevel::warn, fmt::format("The icon \"{}\" draws nothing: {}.", path, why));
  }

  std::mutex lock_;
  std::map<Key, std::shared_ptr<const Mask>> masks_;
  std::set<std::string, std::less<>> failed_;
};

IconCache& icons() {
  static IconCache cache;
  return cache;
}

}  // namespace

bool paint_icon(Painter& painter, std::string_view path, const Bounds& bounds, Hsla colour) {
  // The box in whole device pixels, so the mask lands on the pixel grid it was drawn for.
  const PixelRect box = snap_to_pixels(bounds, painter.scale());
  if (box.empty() || box.width() > kMaxSide || box.height() > kMaxSide) return false;
  const std::uint32_t src = blend::premultiplied(to_rgba(colour), painter.opacity());
  // Tested before the cache is asked, so an icon that is transparent or outside the clip costs no
  // rasterising.
  if (src == 0 || box.intersect(painter.clip_pixels()).empty()) return false;
  const std::shared_ptr<const Mask> mask = icons().mask(path, box.width(), box.height());
  if (mask->coverage.empty()) return false;
  // Comes after the mask is fetched, so a broken icon returns false even when hidden.
  if (painter.hidden(box.intersect(painter.clip_pixels()))) return true;
  blend::masked_rect(painter.target(), painter.clip_pixels(), box, mask->coverage.data(), mask->stride, src);
  return true;
}

void clear_icon_cache() { icons().clear(); }

NodeId Svg::request_layout(ElementContext& cx, NodeId parent) {
  const InputLayoutScope input(cx, id_, group_, states_.get(), interactivity_, style_);
  const ElementContext::Scope scope(cx, id_, style_.text);
  colour_ = cx.text_style().colour;
  node_ = cx.tree().add_node(parent, style_);
  return node_;
}

void Svg::prepaint(PrepaintContext& cx) {
  if (!cx.tree().shown(node_)) return;
  const InputPrepaintScope input(cx, node_, style_, interactivity_.get());
}

void Svg::paint(PaintContext& cx) {
  const InputPaintScope input(cx, node_, *this, interactivity_.get());
  paint_styled(cx, node_, style_,
               [&](const Bounds&) { (void)paint_icon(cx.painter(), path_, cx.tree().content_bounds(node_), colour_); });
}

}  // namespace corvelin::ui
