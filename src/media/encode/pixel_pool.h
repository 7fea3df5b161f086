#pragma once
// Frames of one size and layout whose bytes come from a shared pool: a frame's bytes go back to the pool when
// its last holder lets go, so a steady run of frames allocates nothing. The pool outlives its frames.

#include <cstdint>
#include <memory>

#include "media/av/libav/format_context.h"
#include "media/decoded_frame.h"

struct AVBufferPool;

namespace corvelin::encode {

class PixelPool {
 public:
  PixelPool(const PixelPool&) = delete;
  PixelPool& operator=(const PixelPool&) = delete;
  ~PixelPool();

  int width() const { return width_; }
  int height() const { return height_; }
  PixelLayout layout() const { return layout_; }

  // A frame of the pool's size and layout, its range tagged by the layout; nothing when out of memory.
  av::libav::Frame frame() const;

 private:
  friend std::shared_ptr<PixelPool> make_pool(std::int64_t width, std::int64_t height, PixelLayout layout);
  PixelPool(AVBufferPool* pool, int width, int height, PixelLayout layout)
      : pool_(pool), width_(width), height_(height), layout_(layout) {}

  AVBufferPool* pool_;
  int width_;
  int height_;
  PixelLayout layout_;
};

// Nothing when the size is not positive, too large for a frame, or the pool can't be made.
std::shared_ptr<PixelPool> make_pool(std::int64_t width, std::int64_t height, PixelLayout layout);

}  // namespace corvelin::encode
