#pragma once
// Frames of one size and layout whose bytes come from a shared pool: a frame's bytes go back to the pool when
// its last holder lets go, so a steady run of frames allocates nothing. The pool outlives its frames.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "media/io/frames/decoded_frame.h"
#include "media/io/libav/format_context.h"

struct AVBufferPool;

namespace corvelin::encode {

class PixelPool {
 public:
  PixelPool(const PixelPool&) = delete;
  PixelPool& operator=(const PixelPool&) = delete;
  ~PixelPool();

  int width() const { return width_; }
  int height() const { return height_; }
  // The layout the pool was made for; none for a pool made in a libavutil pixel format.
  std::optional<PixelLayout> layout() const { return layout_; }
  // Its frames' libavutil pixel format (an AVPixelFormat).
  int pixel_format() const { return format_; }

  // A frame of the pool's size and format, its range tagged by the layout (video range for a pool made in a
  // libavutil pixel format); nothing when out of memory.
  av::libav::Frame frame() const;

 private:
  friend std::shared_ptr<PixelPool> make_pool_of(std::int64_t width, std::int64_t height, int format,
                                                 std::optional<PixelLayout> layout);
  PixelPool(AVBufferPool* pool, int width, int height, int format, std::optional<PixelLayout> layout)
      : pool_(pool), width_(width), height_(height), format_(format), layout_(layout) {}

  AVBufferPool* pool_;
  int width_;
  int height_;
  int format_;
  std::optional<PixelLayout> layout_;
};

// Nothing when the size is not positive, too large for a frame, or the pool can't be made.
std::shared_ptr<PixelPool> make_pool(std::int64_t width, std::int64_t height, PixelLayout layout);

// The bytes per row of each plane of the frames a pool of this size and layout makes; nothing where make_pool
// makes no pool.
std::optional<std::array<int, 4>> frame_strides(std::int64_t width, std::int64_t height, PixelLayout layout);

// Frames in a libavutil pixel format (an AVPixelFormat), as a converter hands them to an encoder. Nothing as for
// make_pool, or when libavutil doesn't know the format.
std::shared_ptr<PixelPool> make_pool(std::int64_t width, std::int64_t height, int pixel_format);

}  // namespace corvelin::encode
