#pragma once
// Getting the viewer's drawn frames out of the engine: into the BGRA pictures the UI's surface shows, into a
// before/after split, into memory for a saved picture, and into a small sample for the scopes. The engine's
// frames hold their bottom row first; everything that leaves here holds its top row first.
//
// Every operation draws and reads through the process's shared image context, which also starts the idle
// trim. The drawing runs on the context's backend, so a GPU backend later draws these the same way; on the
// processor nothing is left running when a call returns, and read-backs have no row padding.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "media/image/context.h"
#include "media/io/libav/format_context.h"

namespace corvelin::encode {
class PixelPool;
}

namespace corvelin::image {
class Texture;
}

namespace corvelin::playback {

// A frame drawn by the engine: its output texture, rows bottom first, pixels premultiplied.
using FrameTexture = std::shared_ptr<image::Texture>;

// The viewer's surface drawer for frames of one size: pictures of 32-bit BGRA, top row first, alpha forced
// to opaque, from a pool that recycles their bytes.
class SurfaceFrames {
 public:
  // None when the pool or the drawing target can't be made (a side of 0 or beyond what a texture holds).
  static std::optional<SurfaceFrames> create(std::uint32_t width, std::uint32_t height);

  // The frame scaled to the surface's size; none on any failure. The caller owns the picture.
  av::libav::Frame draw(const FrameTexture& frame);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  SurfaceFrames() = default;

  std::shared_ptr<encode::PixelPool> pool_;
  image::Context::Plan pipeline_;
  std::shared_ptr<image::Texture> target_;
  // A same-size frame's bytes, or the target's when the pool's rows are padded; kept between draws.
  std::vector<std::uint8_t> rows_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

// The split drawer: `after` with its left part replaced by `before`. Keeps its last output and reuses it
// for frames of the same size and format.
class BeforeAfter {
 public:
  // `split` is the share of the width (0 … 1; NaN counts as 0) that shows `before`. A `before` of
  // another size than `after` leaves the whole picture showing `after`. None only when `after` is missing
  // or can't be read.
  FrameTexture draw(const FrameTexture& before, const FrameTexture& after, double split);

 private:
  FrameTexture cached_;
  std::vector<std::uint8_t> after_bytes_;
  std::vector<std::uint8_t> before_bytes_;
};

// The shown frame read back into memory as 8-bit pixels for a saved picture.
class CpuFrames {
 public:
  // width × height × 4 bytes, rows top first, each pixel the texture's bytes 2, 1 and 0 followed by 255
  // (for an RGBA frame: blue, green, red, opaque). None for a frame that isn't of four 8-bit channels.
  std::optional<std::vector<std::uint8_t>> read(const FrameTexture& frame);

 private:
  std::vector<std::uint8_t> buffer_;  // kept between reads of frames of one size
};

// The scopes' sampler: a frame shrunk to a fixed size (480 × 270 for the scopes) by bilinear reads of its
// full-size texels, read back as RGBA. A read while another is in progress fails at once; a read that
// takes longer than two seconds fails and its read-back buffer is replaced, so the next read starts
// clean.
class FrameSampler {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::uint32_t kScopesWidth = 480;
  static constexpr std::uint32_t kScopesHeight = 270;
  static constexpr std::chrono::seconds kReadLimit{2};

  // Sides are kept within 1 … the largest texture side. `clock` stands in for the steady clock.
  FrameSampler(std::uint32_t width, std::uint32_t height, Clock clock = {});

  // width × height × 4 bytes, RGBA, rows top first; none when busy, when the draw fails or when it took
  // too long.
  std::optional<std::vector<std::uint8_t>> read(const FrameTexture& frame);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  Clock clock_;
  image::Context::Plan pipeline_;
  std::shared_ptr<image::Texture> target_;
  std::vector<std::uint8_t> buffer_;  // the read-back; only the read that holds `reading_` touches it
  std::atomic<bool> reading_{false};
};

}  // namespace corvelin::playback
