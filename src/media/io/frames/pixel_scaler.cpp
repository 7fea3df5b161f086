/*
 * Brings pictures to one size for their receiver. create() makes the frame pool and fails if the
 * size can't be had. scale() then either returns the buffer it was given or takes a pool frame,
 * copies the source's properties onto it, converts the pixels into it and wraps it with the
 * source's time.
 */
#include "media/io/frames/pixel_scaler.h"

#include <fmt/format.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "media/io/frames/pixel_pool.h"

namespace corvelin::video_io {

PixelScaler::PixelScaler(std::shared_ptr<encode::PixelPool> pool, std::int64_t width, std::int64_t height,
                         PixelLayout layout)
    : pool_(std::move(pool)), width_(width), height_(height), layout_(layout) {}

PixelScaler::~PixelScaler() = default;

Result<std::unique_ptr<PixelScaler>, MediaError> PixelScaler::create(std::int64_t width, std::int64_t height,
                                                                     PixelLayout layout) {
  // The pool refuses sizes that aren't positive or don't fit a frame.
  std::shared_ptr<encode::PixelPool> pool = encode::make_pool(width, height, layout);
  if (!pool) return unexpected(MediaError::failed(fmt::format("Couldn't make a {}x{} frame pool", width, height)));
  return std::unique_ptr<PixelScaler>(new PixelScaler(std::move(pool), width, height, layout));
}

Result<av::platform::SharedPixelBuffer, MediaError> PixelScaler::scale(const av::platform::SharedPixelBuffer& buffer) {
  const AVFrame& source = buffer->frame();
  // Size alone decides: a picture of the right size in another layout is passed on as it is.
  if (source.width == width_ && source.height == height_) return buffer;
  av::libav::Frame out = pool_->frame();
  if (!out) return unexpected(MediaError::failed("Out of video memory"));
  // Kept aside because copying the properties overwrites it with the source's range, which needn't
  // be that of the converted pixels.
  const AVColorRange range = out->color_range;
  // The source's colour tags, side data and time go with the picture; the range is the pool's.
  if (const int status = av_frame_copy_props(out.get(), &source); status < 0)
    return unexpected(MediaError::failed(fmt::format("Scaling a frame failed ({})", status)));
  out->color_range = range;
  // Full range is asked for in every layout but video_range_420, so for BGRA too, although its
  // frames carry no range tag.
  switch (scaler_.convert(source, *out, layout_ != PixelLayout::video_range_420)) {
    case av::libav::Scaler::Outcome::done: break;
    case av::libav::Scaler::Outcome::no_converter:
      return unexpected(MediaError::failed("libswscale couldn't start a scaler"));
    case av::libav::Scaler::Outcome::failed: return unexpected(MediaError::failed("Scaling a frame failed (-1)"));
  }
  // The frame moves into the new buffer, and its bytes return to the pool when the last holder
  // lets go.
  return av::platform::SharedPixelBuffer(
      std::make_shared<const av::platform::PixelBuffer>(std::move(out), buffer->seconds()));
}

}  // namespace corvelin::video_io
