/*
 * Draws shaped lines by blending glyph masks kept in one process-wide GlyphCache. draw_glyphs
 * splits the baseline into a whole pixel and a fraction, finds or rasterises a mask for each
 * glyph, and stores the masks with their offsets in the line's own placement, so that a later draw
 * at the same scale and fraction goes straight to blit. Placements hold bare pointers into the
 * cache; the generation number, raised on each clear, tells when they are stale. Lines above 256
 * device pixels in size bypass the cache and go to Qt.
 */
#include "ui/text/glyph_cache.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "ui/core/hash.h"
#include "ui/paint/blend.h"
#include "ui/paint/painter.h"
#include "ui/paint/qt_painter.h"
#include "ui/text/qt_text.h"

namespace corvelin::ui::detail {

// A glyph's pixels, placed relative to the pixel its pen position falls in, trimmed to those it covers.
struct GlyphMask {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int stride = 0;                      // of a coverage row: the width rounded up to whole groups of four, padded with 0
  std::vector<std::uint8_t> coverage;  // for plain glyphs
  std::vector<std::uint32_t> colour;   // premultiplied, for colour glyphs
};

namespace {

using Mask = GlyphMask;

// Glyphs larger than this many device pixels are drawn by Qt each time rather than kept.
constexpr float kMaxMaskPixels = 256;
// When the masks hold more than this many bytes they are all dropped and made again as needed.
constexpr std::size_t kMaxBytes = 64u << 20;
constexpr int kSubpixels = 4;  // horizontal offsets a glyph is rasterised at, in quarters of a pixel

// The float size is keyed by its bits, so equality and hashing agree exactly.
struct SizedFontKey {
  std::uint64_t system = 0;
  std::uint32_t font = 0;
  std::uint32_t size = 0;  // the bits of the device size

  friend bool operator==(const SizedFontKey&, const SizedFontKey&) = default;
};

struct GlyphKey {
  SizedFontKey font;
  GlyphId glyph = 0;
  std::uint32_t subpixel = 0;

  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct KeyHash {
  std::size_t operator()(const SizedFontKey& k) const { return hash_combine(hash_combine(k.system, k.font), k.size); }
  std::size_t operator()(const GlyphKey& k) const {
    return hash_combine(hash_combine((*this)(k.font), k.glyph), k.subpixel);
  }
};

class GlyphCache {
 public:
  // The methods do not take it themselves: draw_glyphs holds it from trim to the last blit, as
  // placements point at masks that a clear would free.
  std::mutex lock;

  const QRawFont& sized(const SizedFontKey& key, const QRawFont& font, float pixels) {
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
      // `font` and `pixels` matter the first time a key is seen; afterwards the stored copy
      // answers.
      QRawFont copy = font;
      copy.setPixelSize(pixels);
      found = fonts_.emplace(key, std::move(copy)).first;
    }
    return found->second;
  }

  // Valid until the cache is cleared, which a new generation tells.
  const Mask& mask(const GlyphKey& key, const QRawFont& font, float pixels) {
    if (const auto found = masks_.find(key); found != masks_.end()) return *found->second;
    auto made = std::make_unique<Mask>(rasterise(sized(key.font, font, pixels), key.glyph, key.subpixel));
    // Blank masks count for their struct too; the sized fonts are not counted.
    bytes_ += made->coverage.size() + made->colour.size() * 4 + sizeof(Mask);
    return *masks_.emplace(key, std::move(made)).first->second;
  }

  // Between lines, never while one is being placed.
  void trim() {
    if (bytes_ > kMaxBytes) clear();
  }

  void clear() {
    masks_.clear();
    fonts_.clear();
    bytes_ = 0;
    ++generation_;
  }

  std::uint64_t generation() const { return generation_; }

 private:
  static Mask rasterise(const QRawFont& font, GlyphId glyph, std::uint32_t subpixel) {
    Mask mask;
    const QRectF box = font.boundingRect(glyph);
    // Written as negations so that NaN is refused too. A blank glyph such as a space is kept as a
    // mask of width 0, and so is not rasterised again.
    if (!(box.width() > 0) || !(box.height() > 0)) return mask;
    // One pixel of room on every side, and one more on the right for the offset.
    mask.left = static_cast<int>(std::floor(box.left())) - 1;
    mask.top = static_cast<int>(std::floor(box.top())) - 1;
    // For a box from 0.3 to 6.2, left is -1 and the width is 7 + 2 + 1 = 10, which covers columns
    // -1 to 8.
    mask.width = static_cast<int>(std::ceil(box.right())) + 2 - mask.left;
    mask.height = static_cast<int>(std::ceil(box.bottom())) + 1 - mask.top;
    QImage image(mask.width, mask.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    {
      QPainter painter(&image);
      // With a white pen a plain glyph leaves premultiplied pixels whose red, green, blue and
      // alpha are equal, so alpha gives the coverage and unequal colour channels mark a colour
      // glyph.
      painter.setPen(QColor(255, 255, 255));
      QGlyphRun run;
      run.setRawFont(font);
      run.setGlyphIndexes({glyph});
      // Moves the glyph's box into the image; subpixel 3 adds 0.75 of a pixel to the right.
      run.setPositions({QPointF(-mask.left + static_cast<qreal>(subpixel) / kSubpixels, -mask.top)});
      painter.drawGlyphRun(QPointF(0, 0), run);
    }
    // Only the pixels the glyph covers are kept: most of a small glyph's box is empty.
    int x0 = mask.width;
    int y0 = mask.height;
    int x1 = 0;
    int y1 = 0;
    bool coloured = false;
    for (int y = 0; y < mask.height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      for (int x = 0; x < mask.width; ++x) {
        const std::uint32_t p = row[x];
        if (p == 0) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x + 1);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
        const std::uint32_t r = (p >> 16) & 0xff;
        coloured = coloured || r != ((p >> 8) & 0xff) || r != (p & 0xff);
      }
    }
    if (x0 >= x1) return Mask{};
    Mask trimmed{mask.left + x0, mask.top + y0, x1 - x0, y1 - y0, 0, {}, {}};
    // A coverage row of 5 pixels gets a stride of 8, its last 3 bytes left at 0 by resize; colour
    // rows are not padded.
    trimmed.stride = coloured ? trimmed.width : (trimmed.width + 3) / 4 * 4;
    const std::size_t count = static_cast<std::size_t>(trimmed.stride) * static_cast<std::size_t>(trimmed.height);
    if (coloured) {
      trimmed.colour.resize(count);
    } else {
      trimmed.coverage.resize(count);
    }
    for (int y = y0; y < y1; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)) + x0;
      const std::size_t at = static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(trimmed.stride);
      for (int x = 0; x < trimmed.width; ++x) {
        if (coloured) {
          trimmed.colour[at + static_cast<std::size_t>(x)] = row[x];
        } else {
          trimmed.coverage[at + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(row[x] >> 24);
        }
      }
    }
    return trimmed;
  }

  std::unordered_map<SizedFontKey, QRawFont, KeyHash> fonts_;
  std::unordered_map<GlyphKey, std::unique_ptr<Mask>, KeyHash> masks_;
  std::size_t bytes_ = 0;
  std::uint64_t generation_ = 1;
};

GlyphCache& cache() {
  // Never destroyed: its fonts must not outlive Qt's font database at exit.
  static GlyphCache* const glyphs = new GlyphCache;
  return *glyphs;
}

// A coverage mask is blended with `colour`, which already carries the opacity; colour pixels bring
// their own colours and need the opacity apart.
void blit(const PixelTarget& target, const PixelRect& clip, const Mask& mask, int x, int y, std::uint32_t colour,
          std::uint32_t opacity) {
  const PixelRect box{x + mask.left, y + mask.top, x + mask.left + mask.width, y + mask.top + mask.height};
  if (!mask.coverage.empty()) return blend::masked_rect(target, clip, box, mask.coverage.data(), mask.stride, colour);
  blend::pixels_rect(target, clip, box, mask.colour.data(), mask.stride, opacity);
}

// Glyphs too large to keep: Qt draws them.
void draw_large(Painter& painter, const QRawFont& font, const ShapedRun& run, Point baseline, float scale,
                Hsla colour) {
  QList<quint32> glyphs;
  QList<QPointF> positions;
  for (const ShapedGlyph& glyph : run.glyphs) {
    glyphs.push_back(glyph.id);
    positions.push_back(QPointF((baseline.x + glyph.position.x) * scale, (baseline.y + glyph.position.y) * scale));
  }
  QGlyphRun qt_run;
  qt_run.setRawFont(font);
  qt_run.setGlyphIndexes(glyphs);
  qt_run.setPositions(positions);
  const Rgba c = to_rgba(colour);
  QPainter& qt = qt_painter(painter);
  qt.setPen(QColor::fromRgbF(c.r, c.g, c.b, c.a));
  qt.drawGlyphRun(QPointF(0, 0), qt_run);
}

}  // namespace

void forget_glyphs() {
  GlyphCache& glyphs = cache();
  std::lock_guard hold(glyphs.lock);
  // Raising the generation makes lines drawn before place their glyphs afresh rather than follow
  // freed pointers.
  glyphs.clear();
}

void draw_glyphs(Painter& painter, const ShapedLineData& line, Point baseline, Hsla colour) {
  if (!line.qt || line.runs.empty() || !(painter.opacity() > 0)) return;
  const float scale = painter.scale();
  const float pixels = line.font_size * scale;
  if (!(pixels > 0) || !std::isfinite(baseline.x) || !std::isfinite(baseline.y)) return;
  const Rgba rgba = to_rgba(colour);
  const std::uint32_t word = blend::premultiplied(rgba, painter.opacity());
  if (word == 0) return;
  const std::uint32_t opacity = blend::to_byte(painter.opacity());
  const PixelTarget& target = painter.target();
  const PixelRect& clip = painter.clip_pixels();
  if (clip.empty()) return;

  const QtLine& qt = *line.qt;
  // This path touches neither the cache nor its lock; the font is copied because the size is set
  // on it.
  if (pixels > kMaxMaskPixels) {
    for (std::size_t r = 0; r < line.runs.size() && r < qt.fonts.size(); ++r) {
      QRawFont font = qt.fonts[r];
      font.setPixelSize(pixels);
      draw_large(painter, font, line.runs[r], baseline, scale, colour);
    }
    return;
  }

  const float origin_x = baseline.x * scale;
  // Rounding the baseline to a whole pixel is why masks need horizontal offsets alone.
  const float origin_y = std::round(baseline.y * scale);
  // Keeps the conversions to int, and the sums made from them, in range.
  if (std::abs(origin_x) > 1e7f || std::abs(origin_y) > 1e7f) return;
  // 12.3 gives 12 and 0.3; -0.25 gives -1 and 0.75, since floor keeps the fraction from going
  // negative.
  const float whole_x = std::floor(origin_x);
  const float fraction = origin_x - whole_x;
  const int x = static_cast<int>(whole_x);
  const int y = static_cast<int>(origin_y);

  GlyphCache& glyphs = cache();
  std::lock_guard hold(glyphs.lock);
  // Must come before the generation is compared: a clear afterwards would free masks the placement
  // still points at.
  glyphs.trim();
  GlyphPlacement& placement = qt.placement;
  const std::uint32_t scale_bits = std::bit_cast<std::uint32_t>(scale);
  const std::uint32_t fraction_bits = std::bit_cast<std::uint32_t>(fraction);
  // Offsets are relative to (x, y), so a line moved by whole pixels, as in scrolling, keeps its
  // placement. The placement is written through a const line, under the lock.
  if (placement.generation != glyphs.generation() || placement.scale != scale_bits ||
      placement.fraction != fraction_bits) {
    placement.glyphs.clear();
    placement.ink = {};
    for (std::size_t r = 0; r < line.runs.size() && r < qt.fonts.size(); ++r) {
      const ShapedRun& run = line.runs[r];
      const SizedFontKey font{qt.system, run.font.value, std::bit_cast<std::uint32_t>(pixels)};
      for (const ShapedGlyph& glyph : run.glyphs) {
        const float gx = fraction + glyph.position.x * scale;
        if (!std::isfinite(gx) || std::abs(gx) > 1e7f) continue;
        int dx = static_cast<int>(std::floor(gx));
        // Rounds to the nearest quarter: 3.3 gives pixel 3 and quarter 1, while 3.9 gives quarter
        // 4, which becomes quarter 0 of pixel 4.
        auto subpixel = static_cast<std::uint32_t>((gx - static_cast<float>(dx)) * kSubpixels + 0.5f);
        if (subpixel == kSubpixels) {
          ++dx;
          subpixel = 0;
        }
        const Mask& mask = glyphs.mask(GlyphKey{font, glyph.id, subpixel}, qt.fonts[r], pixels);
        // Blank glyphs are left out, so they do not stretch the ink box.
        if (mask.width == 0) continue;
        const int dy = static_cast<int>(std::clamp(std::round(glyph.position.y * scale), -1e7f, 1e7f));
        placement.glyphs.push_back(GlyphPlacement::Glyph{&mask, dx, dy});
        const PixelRect box{dx + mask.left, dy + mask.top, dx + mask.left + mask.width, dy + mask.top + mask.height};
        PixelRect& ink = placement.ink;
        // The first box replaces the empty ink; a union with it would pull in the point (0, 0).
        ink = placement.glyphs.size() == 1 ? box
                                           : PixelRect{std::min(ink.x0, box.x0), std::min(ink.y0, box.y0),
                                                       std::max(ink.x1, box.x1), std::max(ink.y1, box.y1)};
      }
    }
    placement.generation = glyphs.generation();
    placement.scale = scale_bits;
    placement.fraction = fraction_bits;
  }
  const PixelRect& ink = placement.ink;
  // One test covers the whole line: its ink, moved to the baseline and clipped, is asked about
  // before any glyph is blended.
  if (painter.hidden(PixelRect{x + ink.x0, y + ink.y0, x + ink.x1, y + ink.y1}.intersect(clip))) return;
  for (const GlyphPlacement::Glyph& glyph : placement.glyphs) {
    blit(target, clip, *glyph.mask, x + glyph.x, y + glyph.y, word, opacity);
  }
}

}  // namespace corvelin::ui::detail
