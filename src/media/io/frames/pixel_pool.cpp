/*
 * Hands out frames that each lie in one buffer from a libav buffer pool. Both ways to make a pool
 * end in make_pool_of, which checks the size and works out the bytes one frame needs, and frame()
 * then lays the planes over a buffer of that size. The sizing, the frames and frame_strides share
 * one alignment, so their figures agree.
 */
#include "media/io/frames/pixel_pool.h"

#include <limits>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace corvelin::encode {
namespace {

// Rows start on 64-byte boundaries, as the SIMD converters like them.
constexpr int kAlign = 64;

AVPixelFormat format_of(PixelLayout layout) { return layout == PixelLayout::bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_NV12; }

}  // namespace

std::shared_ptr<PixelPool> make_pool_of(std::int64_t width, std::int64_t height, int format,
                                        std::optional<PixelLayout> layout) {
  // Compared at 64 bits before the casts below: a width of 1 << 32 cut to an int would become 0.
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
    return nullptr;
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  // Also refuses sizes whose bytes don't fit a frame.
  if (av_image_check_size(static_cast<unsigned>(w), static_cast<unsigned>(h), 0, nullptr) < 0) return nullptr;
  // The bytes of all planes together. The alignment must be the one frame() uses, or the planes
  // would run past the buffer. NV12 at 1918x1080 has strides of 1920, so it takes 1920 * (1080 +
  // 540) = 3110400 bytes.
  const int size = av_image_get_buffer_size(static_cast<AVPixelFormat>(format), w, h, kAlign);
  if (size <= 0) return nullptr;
  AVBufferPool* pool = av_buffer_pool_init(static_cast<std::size_t>(size), nullptr);
  if (pool == nullptr) return nullptr;
  return std::shared_ptr<PixelPool>(new PixelPool(pool, w, h, format, layout));
}

// Frames still held stay valid: libav frees the pool itself once the last of its buffers has come
// back.
PixelPool::~PixelPool() { av_buffer_pool_uninit(&pool_); }

av::libav::Frame PixelPool::frame() const {
  av::libav::Frame frame = av::libav::make_frame();
  if (!frame) return nullptr;
  // The frame owns the buffer from here on, so a return further down gives it back to the pool.
  frame->buf[0] = av_buffer_pool_get(pool_);
  if (frame->buf[0] == nullptr) return nullptr;
  frame->format = format_;
  frame->width = width_;
  frame->height = height_;
  if (av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, static_cast<AVPixelFormat>(format_),
                           width_, height_, kAlign) < 0)
    return nullptr;
  // An empty layout also differs from bgra, so a pool made in a libavutil format comes in here and
  // gets video range. BGRA frames keep their range unspecified.
  if (layout_ != PixelLayout::bgra)
    frame->color_range = layout_ == PixelLayout::full_range_420 ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
  return frame;
}

std::shared_ptr<PixelPool> make_pool(std::int64_t width, std::int64_t height, PixelLayout layout) {
  return make_pool_of(width, height, format_of(layout), layout);
}

std::optional<std::array<int, 4>> frame_strides(std::int64_t width, std::int64_t height, PixelLayout layout) {
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
    return std::nullopt;
  // Laid out over no bytes, as the pool's frames are over theirs.
  std::uint8_t* data[4] = {};
  std::array<int, 4> strides{};
  // With no bytes to point at, the call still works out the strides and returns the total size. A
  // width of 1918 gives 1920 for both NV12 planes and 7680 for BGRA, and planes the layout lacks
  // stay 0.
  if (av_image_fill_arrays(data, strides.data(), nullptr, format_of(layout), static_cast<int>(width),
                           static_cast<int>(height), kAlign) <= 0)
    return std::nullopt;
  return strides;
}

std::shared_ptr<PixelPool> make_pool(std::int64_t width, std::int64_t height, int pixel_format) {
  // Any int can be cast to AVPixelFormat, so the number is looked up before libavutil computes
  // sizes with it.
  if (av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixel_format)) == nullptr) return nullptr;
  return make_pool_of(width, height, pixel_format, std::nullopt);
}

}  // namespace corvelin::encode
