#pragma once
// Reads the decoded pictures of one video track over a window of the movie's timeline, converted to one of
// the layouts the compositor takes. The first picture is the one showing at the window's start; the
// pictures come in presentation order and stop at the window's end.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include "core/time/time.h"
#include "media/io/decode/frame_recovery.h"
#include "media/io/frames/decoded_frame.h"
#include "media/io/frames/pixel_buffer.h"
#include "media/io/libav/format_context.h"
#include "media/io/libav/scaler.h"
#include "media/io/probe/asset_track.h"

namespace corvelin::encode {
class PixelPool;
}

namespace corvelin::av::platform {

using PixelSize = std::pair<std::uint32_t, std::uint32_t>;  // width, height

class AvReader final : public frame_recovery::TrackReader {
 public:
  // Nothing when the file, the stream or its decoder can't be opened.
  static std::unique_ptr<AvReader> open(const AssetTrack& track, PixelLayout layout, Time start, Time duration,
                                        std::optional<PixelSize> size);
  // The same over a file already opened with libav::open_input, for a caller that has read its facts from it.
  static std::unique_ptr<AvReader> open(libav::FormatContext format, int stream_index, PixelLayout layout, Time start,
                                        Time duration, std::optional<PixelSize> size);
  ~AvReader() override;

  // The next picture; nothing at the window's end, after a read failure or once cancelled.
  std::optional<frame_recovery::Sample> next();

  // The next picture as the decoder made it (its own format and size, shared with the decoder), for callers
  // that convert only some of the pictures: the same pictures in the same order as next().
  std::optional<frame_recovery::Sample> next_decoded();
  // A picture from next_decoded() in this reader's layout and size, as next() would have given it.
  std::optional<frame_recovery::Sample> converted(const frame_recovery::Sample& decoded);
  // The same picture as converted(decoded)->buffer->decoded() gives it, converted straight into the frame's own
  // planes: a picture that needs converting is written once, not converted into a pooled picture and copied.
  std::optional<DecodedFrame> decoded_frame(const frame_recovery::Sample& decoded);

  std::optional<frame_recovery::Sample> next_sample() override { return next(); }
  void cancel() override;

 private:
  struct Decoded {
    libav::Frame frame;
    Time presentation;
    Time end;  // the presentation time when the frame states no duration
  };

  AvReader() = default;

  std::optional<Decoded> decode_next();
  // The next decoded frame inside the window.
  std::optional<Decoded> next_in_window();
  std::optional<frame_recovery::Sample> convert(const AVFrame& source, Time presentation);
  // The size pictures are given at.
  PixelSize target_size(const AVFrame& source) const;
  // Whether `source` is already in this reader's layout and size.
  bool as_asked(const AVFrame& source) const;
  // Converts `source` into `out`, whose size, format and planes are set, and tags it as convert() does.
  bool convert_into(const AVFrame& source, AVFrame& out);

  libav::FormatContext format_;
  libav::CodecContext codec_;
  libav::Packet packet_;
  libav::Scaler scaler_;
  std::shared_ptr<encode::PixelPool> pool_;  // the bytes of converted pictures
  int stream_ = 0;
  PixelLayout layout_ = PixelLayout::video_range_420;
  std::optional<PixelSize> size_;
  Time start_;
  Time end_;
  std::optional<Decoded> lead_;     // the latest frame at or before the start, not given yet
  std::optional<Decoded> pending_;  // the frame after the lead, given next
  bool started_ = false;
  bool draining_ = false;
  bool done_ = false;
};

}  // namespace corvelin::av::platform
