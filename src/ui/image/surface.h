#pragma once
// Video surfaces: frames in memory drawn stretched over a box, as the viewer shows its picture. A frame
// is 32-bit BGRA (drawn opaque, whatever its alpha says) or bi-planar 4:2:0 YCbCr in full range,
// converted to RGB once per frame. Frames are read where they lie, never copied, and filtered
// bilinearly as a texture sampled linearly is; a frame in any other format, or whose planes do not fit
// its size, is skipped with one log line per format. The stretch of a frame that is never rewritten is
// kept, so a picture shown for many window frames is stretched once per device box.
//
//   surface(frame).absolute().left(14).top(14).w(972).h(546.75)

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "ui/elements/styled_element.h"

namespace corvelin::ui {

constexpr std::uint32_t fourcc(char a, char b, char c, char d) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

// One plane: bytes B, G, R, A per pixel.
inline constexpr std::uint32_t kPixelFormatBgra = fourcc('B', 'G', 'R', 'A');
// Two planes: luma, one byte per pixel; then Cb and Cr interleaved, one pair per two by two pixels
// (half the width and height, rounded up). Full range: 0 to 255 each.
inline constexpr std::uint32_t kPixelFormatYCbCr420Full = fourcc('4', '2', '0', 'f');

struct PixelPlane {
  const std::uint8_t* data = nullptr;
  std::ptrdiff_t stride = 0;  // bytes from one row to the next
};

// Whether the pixels behind a frame's planes may be written again while its owner lives. `never` (a picture
// written once, as a pool's frames are until every hold on them is let go) lets the painter keep the
// stretch it drew of the frame, holding the owner, and draw it again for a frame over the same memory and
// the same device box instead of stretching anew.
enum class Rewritten { maybe, never };

// A frame over memory that `owner` keeps alive for as long as the frame lives.
class PixelBuffer {
 public:
  PixelBuffer(std::uint32_t format, int width, int height, std::vector<PixelPlane> planes,
              std::shared_ptr<const void> owner = nullptr, Rewritten rewritten = Rewritten::maybe)
      : format_(format),
        width_(width),
        height_(height),
        planes_(std::move(planes)),
        owner_(std::move(owner)),
        rewritten_(rewritten) {}

  std::uint32_t format() const { return format_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<PixelPlane>& planes() const { return planes_; }
  const std::shared_ptr<const void>& owner() const { return owner_; }
  Rewritten rewritten() const { return rewritten_; }

  // Whether the planes are there and wide enough for the size in the format.
  bool fits() const;
  // For a 4:2:0 frame, its pixels in RGB (0xFFRRGGBB), made on first use; empty for other formats.
  const std::vector<std::uint32_t>& rgb() const;

 private:
  std::uint32_t format_;
  int width_;
  int height_;
  std::vector<PixelPlane> planes_;
  std::shared_ptr<const void> owner_;
  Rewritten rewritten_;
  mutable std::once_flag converted_once_;
  mutable std::vector<std::uint32_t> converted_;
};

using SharedPixelBuffer = std::shared_ptr<const PixelBuffer>;

// The colour of one 4:2:0 full-range sample as 0xFFRRGGBB.
std::uint32_t ycbcr_to_rgb(std::uint8_t y, std::uint8_t cb, std::uint8_t cr);

// Draws the frame over the bounds; false when it was skipped as one it cannot draw (one the frame paints
// over later counts as drawn).
bool paint_surface(Painter& painter, const PixelBuffer& frame, const Bounds& bounds);

// The frame over the element's content box. The element lets go of the frame once it has painted.
class Surface final : public StyledElement<Surface> {
 public:
  explicit Surface(SharedPixelBuffer frame) : frame_(std::move(frame)) {}

  NodeId request_layout(ElementContext& cx, NodeId parent) override;
  void prepaint(PrepaintContext& cx) override;
  void paint(PaintContext& cx) override;
  // A frame it can draw hides whatever lies beneath its content box.
  const OpaqueCover* opaque_cover() const override { return cover_.empty() ? nullptr : &cover_; }

 private:
  SharedPixelBuffer frame_;
  OpaqueCover cover_;  // in this frame, once prepainted
};

inline Surface surface(SharedPixelBuffer frame) { return Surface(std::move(frame)); }

}  // namespace corvelin::ui
