#pragma once
// Decodes the video track of one file in order, for jobs that write a matching movie from its frames: the
// frames with their times, and the facts such a movie needs (size, transform, rate, time scale, colour tags
// and a frame count for progress). One thread may read while another cancels.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "core/result.h"
#include "core/time/time.h"
#include "core/time/time_range.h"
#include "media/io/facts/media_error.h"
#include "media/io/frames/decoded_frame.h"
#include "media/io/frames/pixel_buffer.h"
#include "media/io/mux/portable_format.h"
#include "media/io/quicktime/movie.h"

namespace corvelin::av::platform {
class AvReader;
}

namespace corvelin::video_io {

// A decoded picture, shared with whoever else holds it, and its presentation time.
struct VideoFrame {
  av::platform::SharedPixelBuffer buffer;
  Time time;
};

struct VideoTrackShape {
  av::ColorTags color_tags;
  std::int64_t width = 0, height = 0;  // the natural size
  av::quicktime::TrackTransform transform;
  float frame_rate = 0;  // nominal
  std::int32_t time_scale = 0;
  Time end;                       // of the range read
  std::uint64_t frame_count = 0;  // an estimate, for progress
  PixelLayout pixel_format = PixelLayout::video_range_420;
  bool has_alpha = false;
};

class VideoFrameReader {
 public:
  // `range`: the part of the file to read (all of it without); `alpha`: BGRA frames when the movie has alpha.
  static Result<std::unique_ptr<VideoFrameReader>, MediaError> open(const std::filesystem::path& path,
                                                                    std::optional<TimeRange> range, bool alpha);
  ~VideoFrameReader();

  const VideoTrackShape& shape() const { return shape_; }

  // The next frame; nothing at the end and after cancel.
  Result<std::optional<VideoFrame>, MediaError> next();
  // Waits for a running next() to finish its frame.
  void cancel();

 private:
  VideoFrameReader(VideoTrackShape shape, std::unique_ptr<av::platform::AvReader> reader);

  const VideoTrackShape shape_;
  std::mutex mutex_;
  std::unique_ptr<av::platform::AvReader> reader_;
  bool cancelled_ = false;
};

}  // namespace corvelin::video_io
