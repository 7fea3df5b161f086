#pragma once
// Scales pictures to one fixed size and layout into frames from its own pool, for a sender that must give
// every frame the same size. A picture already of that size is passed on untouched.

#include <cstdint>
#include <memory>

#include "core/result.h"
#include "media/io/facts/media_error.h"
#include "media/io/frames/decoded_frame.h"
#include "media/io/frames/pixel_buffer.h"
#include "media/io/libav/scaler.h"

namespace corvelin::encode {
class PixelPool;
}

namespace corvelin::video_io {

class PixelScaler {
 public:
  static Result<std::unique_ptr<PixelScaler>, MediaError> create(std::int64_t width, std::int64_t height,
                                                                 PixelLayout layout);
  ~PixelScaler();

  std::int64_t width() const { return width_; }
  std::int64_t height() const { return height_; }

  // The same buffer when it already has the scaler's size; otherwise a pool frame of the scaler's size and
  // layout carrying the source's colour tags and time.
  Result<av::platform::SharedPixelBuffer, MediaError> scale(const av::platform::SharedPixelBuffer& buffer);

 private:
  PixelScaler(std::shared_ptr<encode::PixelPool> pool, std::int64_t width, std::int64_t height, PixelLayout layout);

  std::shared_ptr<encode::PixelPool> pool_;
  std::int64_t width_;
  std::int64_t height_;
  PixelLayout layout_;
  av::libav::Scaler scaler_;  // used by one thread
};

}  // namespace corvelin::video_io
