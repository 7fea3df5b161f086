#pragma once
// One frame of a section card at any time of its motion, as 8-bit premultiplied pixels: the background
// revealed by the slanted wipes, the text layer easing in with a slight zoom and rise, the blinking cursor,
// and the three bands sweeping over everything. The drawn text layer of each card content and size is kept,
// and so is the finished picture of a card at rest, so a still card costs a lookup per frame.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "core/geometry/rect.h"
#include "core/limited_cache.h"
#include "media/image/image.h"
#include "media/text/canvas.h"

namespace corvelin {
struct SectionCardProps;
struct SectionCardMotion;
}  // namespace corvelin

namespace corvelin::section_card {

// Whole pixels, origin at the bottom-left corner, y upwards, end-exclusive.
struct InkBox {
  std::int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  friend bool operator==(const InkBox&, const InkBox&) = default;
};

// A card's text layer drawn at one frame size.
struct SectionCardRendererLayer {
  std::optional<Rect> cursor;  // the title cursor in pixels, origin bottom-left, y upwards
  std::optional<InkBox> ink;   // every pixel that is not all zero; none when the layer is empty
  text::Bitmap bitmap;         // the frame's size, premultiplied, rows from the top
};

// The layer laid over `canvas` (of the layer's size) at content progress cp: grown from 98 % to full size about
// the frame's centre, risen from 2.5 % of the width below its place and faded in as cp goes from 0 to 1.
// `coverage`, when not empty, is the wipe's factor per pixel. Only the moved ink box and 2 pixels around it
// are visited.
void composite_layer(text::Canvas& canvas, const SectionCardRendererLayer& layer, double content_progress,
                     std::span<const float> coverage);

class SectionCardRenderer {
 public:
  static constexpr std::size_t cache_limit = 16;
  // The pixels each of the two caches keeps at most: sixteen full-HD frames.
  static constexpr std::uint64_t cache_bytes = std::uint64_t{136} << 20;

  // The process-wide renderer.
  static SectionCardRenderer& shared();

  // The frame at t seconds into the card; none for sizes under 2 (after rounding) or too large to draw.
  // Outside the card the frame is transparent.
  std::optional<text::Bitmap> draw(const SectionCardProps& props, const SectionCardMotion& motion, double width,
                                   double height, double t);
  // The frame as a picture for a card `length` seconds long; a frame at rest is drawn once per content, size
  // and cursor state.
  std::optional<image::Image> image(const SectionCardProps& props, double width, double height, double t,
                                    double length);

  // How many text layers and at-rest pictures were drawn rather than found: for tests and benchmarks.
  std::uint64_t layers_built() const;
  std::uint64_t images_drawn() const;
  // The bytes the layers and the pictures at rest that are kept hold.
  std::uint64_t bytes_held() const;

 private:
  // Layers are shared, never changed once made: a hit costs a reference, not a copy of the frame's bytes.
  std::shared_ptr<const SectionCardRendererLayer> layer(const SectionCardProps& props, std::uint32_t width,
                                                        std::uint32_t height);

  mutable std::mutex layers_mutex_;
  LimitedCache<std::shared_ptr<const SectionCardRendererLayer>> layers_{
      cache_limit, cache_bytes, [](const std::shared_ptr<const SectionCardRendererLayer>& layer) {
        return std::uint64_t{layer->bitmap.data.size()};
      }};
  std::uint64_t layers_built_ = 0;
  mutable std::mutex images_mutex_;
  LimitedCache<std::optional<image::Image>> images_{
      cache_limit, cache_bytes,
      [](const std::optional<image::Image>& picture) { return picture ? text::drawing_bytes(*picture) : 0; }};
  std::uint64_t images_drawn_ = 0;
};

}  // namespace corvelin::section_card
