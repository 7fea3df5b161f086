#include "ui/image/surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "ui/core/log.h"
#include "ui/elements/paint_styled.h"
#include "ui/paint/blend.h"
#include "ui/paint/painter.h"

namespace corvelin::ui {
namespace {

// Frames larger than this are not drawn: no camera or screen makes them.
constexpr int kMaxSide = 16'384;

// The conversion in 16-bit fixed point: each coefficient times 65,536, rounded.
constexpr std::int64_t fixed(double v) { return static_cast<std::int64_t>(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); }

std::uint32_t channel(std::int64_t value) {
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>((value + 32768) >> 16, 0, 255));
}

// Where a destination pixel's centre falls in the source, as a source index, the next one and the weight
// of the next one in 256ths: what a texture sampled linearly gives.
struct Sample {
  int at = 0;
  int next = 0;
  std::uint32_t weight = 0;
};

Sample sample(int pixel, float start, float length, int source) {
  const float u = std::clamp((static_cast<float>(pixel) + 0.5f - start) * static_cast<float>(source) / length - 0.5f,
                             0.0f, static_cast<float>(source - 1));
  const int at = static_cast<int>(u);
  return Sample{at, std::min(at + 1, source - 1),
                static_cast<std::uint32_t>(std::lround((u - static_cast<float>(at)) * 256.0f))};
}

// Two words mixed channel by channel, `weight` 256ths of the way from a to b.
std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t rb = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
  const std::uint32_t ag = ((((a >> 8) & 0xFF00FFu) * keep + ((b >> 8) & 0xFF00FFu) * weight)) & 0xFF00FF00u;
  return rb | ag;
}

// Where a stretch over `to` (device pixels) lands: the whole pixels whose centres it covers.
PixelRect stretch_area(const Bounds& to) {
  const auto edge = [](float v) {
    return static_cast<int>(std::clamp(std::ceil(v - 0.5f), -16'777'216.0f, 16'777'216.0f));
  };
  return PixelRect{edge(to.origin.x), edge(to.origin.y), edge(to.right()), edge(to.bottom())};
}

// Rows of 0x??RRGGBB words, read where they lie.
struct SourceRows {
  const std::uint8_t* rows = nullptr;
  std::ptrdiff_t stride = 0;
  int width = 0;
  int height = 0;
};

SourceRows source_rows(const PixelBuffer& frame) {
  if (frame.format() == kPixelFormatBgra) {
    const PixelPlane& plane = frame.planes()[0];
    return SourceRows{plane.data, plane.stride, frame.width(), frame.height()};
  }
  const std::vector<std::uint32_t>& rgb = frame.rgb();
  return SourceRows{reinterpret_cast<const std::uint8_t*>(rgb.data()), static_cast<std::ptrdiff_t>(frame.width()) * 4,
                    frame.width(), frame.height()};
}

// The source stretched over `to`, filtered bilinearly and every pixel opaque, on the pixels of `area`: its
// rows go to `out`, `out_stride` words apart. A pixel's value depends on `to` and the source alone, never
// on the area asked for.
void stretch(const SourceRows& source, const Bounds& to, const PixelRect& area, std::uint32_t* out,
             std::ptrdiff_t out_stride) {
  std::vector<Sample> columns(static_cast<std::size_t>(area.width()));
  for (int x = area.x0; x < area.x1; ++x) columns[x - area.x0] = sample(x, to.origin.x, to.size.width, source.width);
  for (int y = area.y0; y < area.y1; ++y, out += out_stride) {
    const Sample row = sample(y, to.origin.y, to.size.height, source.height);
    const auto* upper = reinterpret_cast<const std::uint32_t*>(source.rows + row.at * source.stride);
    const auto* lower = reinterpret_cast<const std::uint32_t*>(source.rows + row.next * source.stride);
    std::uint32_t* pixel = out;
    for (const Sample& column : columns) {
      const std::uint32_t top = mix(upper[column.at], upper[column.next], column.weight);
      const std::uint32_t bottom = mix(lower[column.at], lower[column.next], column.weight);
      *pixel++ = mix(top, bottom, row.weight) | 0xFF000000u;
    }
  }
}

// A frame's stretch kept to be drawn again: a frame whose pixels never change under their addresses, drawn
// over the same device box, needs no second stretch. The viewer shows one picture for many window frames.
struct KeptStretch {
  std::shared_ptr<const void> owner;  // keeps the frame's memory, so its addresses name no other pixels
  std::uint32_t format = 0;
  int width = 0;
  int height = 0;
  std::vector<PixelPlane> planes;
  Bounds to;
  PixelRect area;
  std::unique_ptr<std::uint32_t[]> pixels;  // the area's rows, one after the other (not cleared first)

  // Frames over the same memory hold the same pixels, whichever owner (a new hold on the same picture
  // each window frame) they come with.
  bool same_memory(const PixelBuffer& frame) const {
    if (frame.format() != format || frame.width() != width || frame.height() != height ||
        frame.planes().size() != planes.size()) {
      return false;
    }
    for (std::size_t i = 0; i < planes.size(); ++i) {
      if (frame.planes()[i].data != planes[i].data || frame.planes()[i].stride != planes[i].stride) return false;
    }
    return true;
  }

  bool serves(const PixelBuffer& frame, const Bounds& over, const PixelRect& wanted) const {
    return same_memory(frame) && over.origin.x == to.origin.x && over.origin.y == to.origin.y &&
           over.size.width == to.size.width && over.size.height == to.size.height && wanted.intersect(area) == wanted;
  }
};

// The last few stretches kept, newest first. Few: the viewer's picture and the one beside it in a split.
class KeptStretches {
 public:
  std::shared_ptr<const KeptStretch> find(const PixelBuffer& frame, const Bounds& to, const PixelRect& area) {
    const std::lock_guard hold(lock_);
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (kept_[i] && kept_[i]->serves(frame, to, area)) {
        std::rotate(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(i),
                    kept_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return kept_.front();
      }
    }
    return nullptr;
  }

  // Keeps `stretch` in place of the oldest, or of one of the same frame (drawn over another box before).
  void keep(std::shared_ptr<const KeptStretch> stretch, const PixelBuffer& frame) {
    std::shared_ptr<const KeptStretch> gone;  // let go of outside the lock
    const std::lock_guard hold(lock_);
    std::size_t slot = kept_.size() - 1;
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (kept_[i] && kept_[i]->same_memory(frame)) slot = i;
    }
    gone = std::move(kept_[slot]);
    kept_[slot] = std::move(stretch);
    std::rotate(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(slot),
                kept_.begin() + static_cast<std::ptrdiff_t>(slot) + 1);
  }

 private:
  std::mutex lock_;
  std::array<std::shared_ptr<const KeptStretch>, 2> kept_;
};

KeptStretches& kept_stretches() {
  static auto* kept = new KeptStretches;  // never destroyed: the frames it holds may outlive their libraries' statics
  return *kept;
}

// The frame stretched over `to` (device pixels) on the pixels of `clip`, scaled by `alpha`.
void draw_stretched(const PixelTarget& target, const PixelRect& clip, const Bounds& to, const PixelBuffer& frame,
                    std::uint32_t alpha) {
  const PixelRect area = stretch_area(to).intersect(clip);
  if (area.empty() || alpha == 0) return;
  // Drawn whole pixels replace what was there; pixels at a lower opacity blend over it.
  const auto put = [&](const std::uint32_t* pixels, const PixelRect& from) {
    for (int y = area.y0; y < area.y1; ++y) {
      const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y - from.y0) * from.width() + (area.x0 - from.x0);
      blend::pixels_span(target.row(y) + area.x0, row, area.width(), alpha);
    }
  };
  if (frame.rewritten() != Rewritten::never || !frame.owner()) {
    if (alpha == 255) return stretch(source_rows(frame), to, area, target.row(area.y0) + area.x0, target.stride);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()));
    stretch(source_rows(frame), to, area, pixels.data(), area.width());
    return put(pixels.data(), area);
  }
  KeptStretches& kept = kept_stretches();
  std::shared_ptr<const KeptStretch> stretched = kept.find(frame, to, area);
  if (!stretched) {
    auto made = std::make_shared<KeptStretch>();
    made->owner = frame.owner();
    made->format = frame.format();
    made->width = frame.width();
    made->height = frame.height();
    made->planes = frame.planes();
    made->to = to;
    made->area = area;
    made->pixels = std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(area.width()) *
                                                                   static_cast<std::size_t>(area.height()));
    stretch(source_rows(frame), to, area, made->pixels.get(), area.width());
    kept.keep(made, frame);
    stretched = std::move(made);
  }
  put(stretched->pixels.get(), stretched->area);
}

void log_skipped(std::uint32_t format, const char* why) {
  static std::mutex lock;
  static std::set<std::uint32_t> logged;
  std::lock_guard hold(lock);
  if (!logged.insert(format).second) return;
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<char>((format >> shift) & 0xff);
    name += c >= 0x20 && c < 0x7f ? c : '?';
  }
  log_line(LogLevel::warn, fmt::format("A video frame in the pixel format '{}' is not drawn: {}.", name, why));
}

bool drawable_format(const PixelBuffer& frame) {
  return frame.format() == kPixelFormatBgra || frame.format() == kPixelFormatYCbCr420Full;
}

bool drawable_bounds(const Bounds& bounds) {
  return std::isfinite(bounds.origin.x) && std::isfinite(bounds.origin.y) && bounds.size.width > 0 &&
         bounds.size.height > 0 && std::isfinite(bounds.size.width) && std::isfinite(bounds.size.height);
}

// How far inside the content box the cover keeps: the stretch lands on the pixels whose centres it
// covers, and a box's fill on those its edges round to, so at an edge falling on a pixel's centre the
// stretch leaves out a column the fill would reach. Far larger than any error of the products.
constexpr float kCoverInset = 1.0f / 256;

}  // namespace

std::uint32_t ycbcr_to_rgb(std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
  // R = Y + 1.402 Cr - 0.701, G = Y - 0.3441 Cb - 0.7141 Cr + 0.5291, B = Y + 1.772 Cb - 0.886, on 0..1.
  const std::int64_t luma = static_cast<std::int64_t>(y) << 16;
  const std::int64_t r = luma + fixed(1.402) * cr - fixed(0.701 * 255);
  const std::int64_t g = luma - fixed(0.3441) * cb - fixed(0.7141) * cr + fixed(0.5291 * 255);
  const std::int64_t b = luma + fixed(1.772) * cb - fixed(0.886 * 255);
  return 0xFF000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

bool PixelBuffer::fits() const {
  if (width_ < 1 || height_ < 1 || width_ > kMaxSide || height_ > kMaxSide) return false;
  const auto plane_fits = [&](std::size_t i, std::ptrdiff_t row_bytes) {
    return planes_.size() > i && planes_[i].data != nullptr && planes_[i].stride >= row_bytes;
  };
  if (format_ == kPixelFormatBgra) return plane_fits(0, static_cast<std::ptrdiff_t>(width_) * 4);
  if (format_ == kPixelFormatYCbCr420Full) {
    return plane_fits(0, width_) && plane_fits(1, static_cast<std::ptrdiff_t>((width_ + 1) / 2) * 2);
  }
  return false;
}

const std::vector<std::uint32_t>& PixelBuffer::rgb() const {
  std::call_once(converted_once_, [this] {
    if (format_ != kPixelFormatYCbCr420Full || !fits()) return;
    converted_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* luma = planes_[0].data + static_cast<std::ptrdiff_t>(y) * planes_[0].stride;
      const std::uint8_t* chroma = planes_[1].data + static_cast<std::ptrdiff_t>(y / 2) * planes_[1].stride;
      std::uint32_t* out = converted_.data() + static_cast<std::ptrdiff_t>(y) * width_;
      for (int x = 0; x < width_; ++x) {
        const std::uint8_t* pair = chroma + (x / 2) * 2;
        out[x] = ycbcr_to_rgb(luma[x], pair[0], pair[1]);
      }
    }
  });
  return converted_;
}

bool paint_surface(Painter& painter, const PixelBuffer& frame, const Bounds& bounds) {
  if (!drawable_format(frame)) {
    log_skipped(frame.format(), "only BGRA and full-range 4:2:0 frames are shown");
    return false;
  }
  if (!frame.fits()) {
    log_skipped(frame.format(), "its planes do not hold a picture of its size");
    return false;
  }
  if (!drawable_bounds(bounds)) return false;
  const float scale = painter.scale();
  const Bounds device{{bounds.origin.x * scale, bounds.origin.y * scale},
                      {bounds.size.width * scale, bounds.size.height * scale}};
  // What is painted over later need not be stretched at all.
  if (painter.hidden(stretch_area(device).intersect(painter.clip_pixels()))) return true;
  const std::uint32_t alpha = blend::to_byte(painter.opacity());
  draw_stretched(painter.target(), painter.clip_pixels(), device, frame, alpha);
  return true;
}

NodeId Surface::request_layout(ElementContext& cx, NodeId parent) {
  const InputLayoutScope input(cx, id_, group_, states_.get(), interactivity_, style_);
  const ElementContext::Scope scope(cx, id_, style_.text);
  node_ = cx.tree().add_node(parent, style_);
  return node_;
}

void Surface::prepaint(PrepaintContext& cx) {
  cover_.clear();
  if (!cx.tree().shown(node_)) return;
  const InputPrepaintScope input(cx, node_, style_, interactivity_.get());
  // Every pixel it draws of a frame is opaque, at full opacity; a frame it would skip covers nothing.
  if (!frame_ || !(style_.opacity >= 1) || !drawable_format(*frame_) || !frame_->fits()) return;
  const Bounds content = cx.tree().content_bounds(node_);
  if (!drawable_bounds(content)) return;
  cover_.add(CoverRect{content.origin.x + kCoverInset, content.origin.y + kCoverInset, content.right() - kCoverInset,
                       content.bottom() - kCoverInset});
}

void Surface::paint(PaintContext& cx) {
  const InputPaintScope input(cx, node_, *this, interactivity_.get());
  paint_styled(cx, node_, style_, [&](const Bounds&) {
    if (frame_) (void)paint_surface(cx.painter(), *frame_, cx.tree().content_bounds(node_));
  });
  frame_.reset();
}

}  // namespace corvelin::ui
